// A workbook based on an Excel template (.xltx, .xltm): the template's
// package is copied, and its active worksheet is written anew with the
// export's cells merged into the template's rows, streamed through a
// scratch file as the rows arrive. Cells the writer does not write keep
// their content and format; the styles the writer needs are added to the
// template's own. The package is saved as a workbook, not a template, and a
// macro template loses its macros, as Excel does when it saves a .xlsx.
#include "exports/ExcelPackage.h"
#include "exports/ExcelSheet.h"
#include "exports/ExcelTemplate.h"

#include "app/mod35Scheduler.h"
#include "core/Variant.h"
#include "environment/DesktopHooks.h"
#include "environment/clsMDRFileFolders.h"
#include "environment/modMsgBox.h"
#include "exports/ExportRunState.h"

#include <QFileInfo>
#include <QTemporaryFile>
#include <map>
#include <pugixml.hpp>
#include <cstring>
#include <sstream>

namespace mod35ScheduledExports {

void ExcelMessage(const QString &text, bool userStarted) {
  // Nobody waits at the screen of a scheduled run: the log keeps the
  // message, and a box is shown only to a user who started the export and
  // is there to close it.
  QString line = text;
  line.replace(QLatin1String("\r\n"), QLatin1String(" "));
  mod35Scheduler::WriteProcessLog(QStringLiteral("Warning: ") + line, 1, -1,
                                  mod35Scheduler::LogWarning);
  const desktop::DesktopHooks &h = desktop::hooks();
  if (userStarted && !gRunningAsService && !(h.unattendedWork && h.unattendedWork())) {
    modMsgBox::MsgBox(text, modMsgBox::vbExclamation);
  }
}

QString ChooseExcelTemplate(const QString &templateFile, int fileType, bool userStarted) {
  if (templateFile.isEmpty()) {
    return QString();
  }
  const QString path =
      gMDRFileFolders().InstalledRoot() + QStringLiteral("Custom/") + templateFile;
  const QString crlf = QStringLiteral("\r\n");
  const QString empty = QStringLiteral("An empty spreadsheet will be used instead.");
  if (!QFileInfo(path).isFile()) {
    ExcelMessage(QStringLiteral("Unable to find the following Excel template file:") + crlf +
                 path + crlf + empty, userStarted);
    return QString();
  }
  const QString extension = QFileInfo(path).suffix().toLower();
  // What this writer cannot read a template into: the older binary
  // template (.xlt) in any format, and any template for the binary
  // workbook (.xlsb).
  const bool readable = (extension == QLatin1String("xltx") || extension == QLatin1String("xltm")) &&
                        fileType == 5;
  if (extension == QLatin1String("xlt") || extension == QLatin1String("xltx") ||
      extension == QLatin1String("xltm")) {
    if (!readable) {
      ExcelMessage(QStringLiteral("The version of Microsoft Excel installed on this workstation "
                                  "does not support the ") +
                   extension.toUpper() + QStringLiteral(" file template format.") + crlf + empty, userStarted);
      return QString();
    }
    return path;
  }
  ExcelMessage(QStringLiteral("The specified file is not an Excel template file:") + crlf + path +
               crlf + empty, userStarted);
  return QString();
}

namespace {

const char *const kSheetMain =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
const char *const kOfficeDocument =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";

[[noreturn]] void unreadable(const QString &templatePath, const QString &why) {
  throw rt::RuntimeError(
      5, QStringLiteral("The Excel template file \"%1\" cannot be read: %2").arg(templatePath, why));
}

pugi::xml_document parse(const QByteArray &bytes, const QString &templatePath,
                         const QString &part) {
  pugi::xml_document doc;
  const pugi::xml_parse_result r =
      doc.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default, pugi::encoding_auto);
  if (!r) {
    unreadable(templatePath, part + QStringLiteral(": ") + QString::fromUtf8(r.description()));
  }
  return doc;
}

QByteArray print(const pugi::xml_node &node) {
  std::ostringstream out;
  node.print(out, "", pugi::format_raw);
  const std::string s = out.str();
  return QByteArray(s.data(), qsizetype(s.size()));
}

QByteArray save(const pugi::xml_document &doc) {
  std::ostringstream out;
  doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
  const std::string s = out.str();
  return QByteArray(s.data(), qsizetype(s.size()));
}

// The local name of an element (its prefix dropped).
const char *local(const pugi::xml_node &n) {
  const char *name = n.name();
  const char *colon = std::strchr(name, ':');
  return colon ? colon + 1 : name;
}

pugi::xml_node child(const pugi::xml_node &parent, const char *localName) {
  for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_element && std::strcmp(local(n), localName) == 0) {
      return n;
    }
  }
  return {};
}

QString columnLetters(int col) { // 0-based
  QString letters;
  for (int c = col + 1; c > 0; c = (c - 1) / 26) {
    letters.prepend(QChar(u'A' + (c - 1) % 26));
  }
  return letters;
}

// The 0-based column of a cell reference ("AB12" gives 27); -1 when none.
int columnOf(const char *ref) {
  int col = 0;
  bool any = false;
  for (; *ref >= 'A' && *ref <= 'Z'; ++ref) {
    col = col * 26 + (*ref - 'A' + 1);
    any = true;
  }
  return any ? col - 1 : -1;
}

QByteArray escaped(const QString &text) {
  QByteArray out;
  out.reserve(text.size() + 8);
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (u == '&') {
      out += "&amp;";
    } else if (u == '<') {
      out += "&lt;";
    } else if (u == '>') {
      out += "&gt;";
    } else if (u == '"') {
      out += "&quot;";
    } else if (u < 0x20 && u != '\t' && u != '\n' && u != '\r') {
      // Not allowed in XML: written as the workbook's own escape.
      out += QStringLiteral("_x%1_").arg(int(u), 4, 16, QLatin1Char('0')).toUpper().toLatin1();
    } else if (u == '\r') {
      out += "&#13;";
    } else {
      out += QString(c).toUtf8();
    }
  }
  return out;
}

struct Written {
  int col;
  enum Kind { Text, Number, Boolean } kind;
  QString text;
  double number;
  int style; // the writer's style, or -1 to keep the template's
};

class TemplateSheet : public ExcelSheet {
public:
  TemplateSheet(const QString &templatePath, const QString &path, const QString &tempFolder)
      : templatePath_(templatePath), path_(path),
        body_(tempFolder + QStringLiteral("/xltx-body-XXXXXX")),
        sheetFile_(tempFolder + QStringLiteral("/xltx-sheet-XXXXXX")) {
    {
      ExcelPackage t(templatePath, ExcelPackage::Read);
      readPackage(t);
    }
    if (!body_.open()) {
      throw rt::RuntimeError(75, QStringLiteral("Path/File access error: ") + body_.fileTemplate());
    }
    const char *rootName = sheet_.document_element().name();
    prefix_ = QByteArray(rootName).left(qsizetype(std::strlen(rootName)) - 9); // "worksheet"
    prepareStyles();
    // The template's rows, by number, to be merged with the written rows.
    pugi::xml_node data = child(sheet_.document_element(), "sheetData");
    if (!data) {
      data = sheet_.document_element().append_child(
          (prefix_ + QByteArray("sheetData")).constData());
    }
    sheetData_ = data;
    int next = 1;
    for (pugi::xml_node r = data.first_child(); r; r = r.next_sibling()) {
      if (r.type() != pugi::node_element) {
        continue;
      }
      const int number = r.attribute("r") ? r.attribute("r").as_int() : next;
      next = number + 1;
      templateRows_.push_back({number - 1, r});
    }
  }

  void close() override {
    endRow();
    flushTemplateRows(kMaxRows);
    flush();
    if (!body_.flush()) {
      throw rt::RuntimeError(57, QStringLiteral("Device I/O error writing ") + body_.fileName());
    }
    writeSheetPart();
    QFile::remove(path_);
    if (!QFile::copy(templatePath_, path_)) {
      throw rt::RuntimeError(75, QStringLiteral("Path/File access error: ") + path_);
    }
    QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner);
    try {
      ExcelPackage package(path_, ExcelPackage::Modify);
      package.putFile(sheetPart_, sheetFile_.fileName());
      package.put(stylesPart_, save(styles_));
      for (const QString &part : removedParts_) {
        package.remove(part);
      }
      package.put(QStringLiteral("[Content_Types].xml"), save(types_));
      package.put(workbookRelsPart_, save(workbookRels_));
      package.close();
    } catch (...) {
      // No copy of the template is left looking like the workbook.
      QFile::remove(path_);
      throw;
    }
  }

protected:
  void putText(int row, int col, const QString &value, Style style) override {
    add(row, {col, Written::Text, value, 0, style == Plain ? -1 : int(style)});
  }
  void putNumber(int row, int col, double value, Style style) override {
    add(row, {col, Written::Number, QString(), value, style == Plain ? -1 : int(style)});
  }
  void putBoolean(int row, int col, bool value) override {
    add(row, {col, Written::Boolean, QString(), value ? 1.0 : 0.0, -1});
  }

private:
  void readPackage(ExcelPackage &t) {
    types_ = parse(t.read(QStringLiteral("[Content_Types].xml")), templatePath_,
                   QStringLiteral("[Content_Types].xml"));
    const pugi::xml_document rootRels =
        parse(t.read(QStringLiteral("_rels/.rels")), templatePath_, QStringLiteral("_rels/.rels"));
    QString workbook;
    for (pugi::xml_node r : rootRels.document_element().children()) {
      if (std::strcmp(r.attribute("Type").value(), kOfficeDocument) == 0) {
        workbook = ResolvePartName(QString(), QString::fromUtf8(r.attribute("Target").value()));
      }
    }
    if (workbook.isEmpty()) {
      unreadable(templatePath_, QStringLiteral("no workbook part"));
    }
    const pugi::xml_document book = parse(t.read(workbook), templatePath_, workbook);
    workbookRelsPart_ = RelationshipsPartOf(workbook);
    workbookRels_ = parse(t.read(workbookRelsPart_), templatePath_, workbookRelsPart_);
    // The active sheet: the workbook view's active tab among the sheets.
    const pugi::xml_node root = book.document_element();
    const int active = child(child(root, "bookViews"), "workbookView").attribute("activeTab").as_int();
    QByteArray sheetId;
    int index = 0;
    for (pugi::xml_node s : child(root, "sheets").children()) {
      if (s.type() != pugi::node_element) {
        continue;
      }
      if (index++ == active || sheetId.isEmpty()) {
        for (pugi::xml_attribute a : s.attributes()) {
          if (QByteArray(a.name()).endsWith(":id")) {
            sheetId = a.value();
          }
        }
      }
    }
    for (pugi::xml_node r = workbookRels_.document_element().first_child(); r;) {
      pugi::xml_node next = r.next_sibling();
      const QByteArray type = r.attribute("Type").value();
      const QString target =
          ResolvePartName(workbook, QString::fromUtf8(r.attribute("Target").value()));
      if (r.attribute("Id").value() == sheetId) {
        sheetPart_ = target;
      } else if (type.endsWith("/styles")) {
        stylesPart_ = target;
      } else if (type.endsWith("/vbaProject") || type.endsWith("/calcChain")) {
        // Macros are not kept in a workbook without macros; the chain of
        // calculations is rebuilt by Excel for the cells written over.
        removedParts_ << target << RelationshipsPartOf(target);
        workbookRels_.document_element().remove_child(r);
      }
      r = next;
    }
    if (sheetPart_.isEmpty()) {
      unreadable(templatePath_, QStringLiteral("no worksheet"));
    }
    sheet_ = parse(t.read(sheetPart_), templatePath_, sheetPart_);
    if (stylesPart_.isEmpty()) {
      unreadable(templatePath_, QStringLiteral("no styles part"));
    }
    styles_ = parse(t.read(stylesPart_), templatePath_, stylesPart_);
    for (const QString &name : t.names()) {
      if (name.startsWith(QLatin1String("xl/vbaProject")) && !removedParts_.contains(name)) {
        removedParts_ << name;
      }
    }
    // Saved as a workbook: the main part's type, and no macro parts.
    for (pugi::xml_node o = types_.document_element().first_child(); o;) {
      pugi::xml_node next = o.next_sibling();
      const QString part = QString::fromUtf8(o.attribute("PartName").value()).mid(1);
      if (part == workbook) {
        o.attribute("ContentType").set_value(kSheetMain);
      } else if (removedParts_.contains(part)) {
        types_.document_element().remove_child(o);
      }
      o = next;
    }
  }

  // The writer's styles appended to the template's: a bold font and one
  // cell format per style.
  void prepareStyles() {
    pugi::xml_node root = styles_.document_element();
    const QByteArray p = QByteArray(root.name()).left(qsizetype(std::strlen(root.name()) - 10));
    auto element = [&p](pugi::xml_node parent, const char *name) {
      return parent.append_child((p + name).constData());
    };
    pugi::xml_node fonts = child(root, "fonts");
    pugi::xml_node xfs = child(root, "cellXfs");
    if (!fonts || !xfs) {
      unreadable(templatePath_, QStringLiteral("no fonts or cell formats"));
    }
    int fontCount = 0;
    pugi::xml_node firstFont;
    for (pugi::xml_node f : fonts.children()) {
      if (f.type() == pugi::node_element) {
        firstFont = fontCount++ ? firstFont : f;
      }
    }
    pugi::xml_node bold = fonts.append_copy(firstFont);
    if (!child(bold, "b")) {
      bold.prepend_child((p + "b").constData());
    }
    fonts.attribute("count").set_value(fontCount + 1);
    boldFont_ = fontCount;
    xfs_ = xfs;
    for (pugi::xml_node x : xfs.children()) {
      if (x.type() == pugi::node_element) {
        xfCount_++;
      }
    }
    struct Format {
      int numberFormat, font;
    };
    const Format formats[StyleCount] = {{0, 0}, {0, 1}, {49, 0}, {49, 1}, {14, 0}, {22, 0}};
    for (int st = Bold; st < StyleCount; ++st) {
      pugi::xml_node x = element(xfs, "xf");
      x.append_attribute("numFmtId") = formats[st].numberFormat;
      x.append_attribute("fontId") = formats[st].font ? boldFont_ : 0;
      x.append_attribute("fillId") = 0;
      x.append_attribute("borderId") = 0;
      x.append_attribute("xfId") = 0;
      if (formats[st].numberFormat) {
        x.append_attribute("applyNumberFormat") = 1;
      }
      if (formats[st].font) {
        x.append_attribute("applyFont") = 1;
      }
      styleXf_[st] = xfCount_++;
    }
    xfs.attribute("count").set_value(xfCount_);
  }

  // Under General a template cell's format gets a copy with the number
  // format General.
  int generalXf(int xf) {
    if (!general || xf <= 0) {
      return xf;
    }
    auto it = generalXfs_.find(xf);
    if (it != generalXfs_.end()) {
      return it->second;
    }
    int i = 0;
    pugi::xml_node original;
    for (pugi::xml_node x : xfs_.children()) {
      if (x.type() == pugi::node_element && i++ == xf) {
        original = x;
        break;
      }
    }
    if (!original || original.attribute("numFmtId").as_int() == 0) {
      return generalXfs_[xf] = xf;
    }
    pugi::xml_node copy = xfs_.append_copy(original);
    copy.attribute("numFmtId").set_value(0);
    xfs_.attribute("count").set_value(xfCount_ + 1);
    return generalXfs_[xf] = xfCount_++;
  }

  void add(int row, Written w) {
    if (row != row_) {
      endRow();
      row_ = row;
    }
    cells_.push_back(std::move(w));
  }

  void extent(int row, int col) {
    minRow_ = qMin(minRow_, row);
    maxRow_ = qMax(maxRow_, row);
    minCol_ = qMin(minCol_, col);
    maxCol_ = qMax(maxCol_, col);
  }

  // A template cell, with its format made General where that is asked.
  void templateCell(pugi::xml_node c, int row) {
    extent(row, columnOf(c.attribute("r").value()));
    if (general && c.attribute("s")) {
      c.attribute("s").set_value(generalXf(c.attribute("s").as_int()));
    }
    out_ += print(c);
  }

  void writtenCell(const Written &w, int row, int templateXf) {
    extent(row, w.col);
    const int xf = w.style >= 0 ? styleXf_[w.style] : generalXf(templateXf);
    out_ += '<' + prefix_ + "c r=\"" + columnLetters(w.col).toLatin1() + QByteArray::number(row + 1) +
            '"';
    if (xf > 0) {
      out_ += " s=\"" + QByteArray::number(xf) + '"';
    }
    switch (w.kind) {
    case Written::Text:
      if (w.text.isEmpty()) {
        out_ += "/>";
      } else {
        out_ += " t=\"inlineStr\"><" + prefix_ + "is><" + prefix_ + "t xml:space=\"preserve\">" +
                escaped(w.text) + "</" + prefix_ + "t></" + prefix_ + "is></" + prefix_ + "c>";
      }
      break;
    case Written::Number:
      out_ += "><" + prefix_ + "v>" + QByteArray::number(w.number, 'g', 17) + "</" + prefix_ +
              "v></" + prefix_ + "c>";
      break;
    case Written::Boolean:
      out_ += " t=\"b\"><" + prefix_ + "v>" + (w.number != 0 ? "1" : "0") + "</" + prefix_ +
              "v></" + prefix_ + "c>";
      break;
    }
  }

  // The template's rows above a row, as they are.
  void flushTemplateRows(int below) {
    while (nextTemplateRow_ < templateRows_.size() &&
           templateRows_[nextTemplateRow_].first < below) {
      const auto &[number, node] = templateRows_[nextTemplateRow_++];
      pugi::xml_node r = node;
      r.remove_attribute("spans");
      if (!r.attribute("r")) {
        r.append_attribute("r") = number + 1;
      }
      out_ += '<' + prefix_ + "row";
      for (pugi::xml_attribute a : r.attributes()) {
        out_ += ' ' + QByteArray(a.name()) + "=\"" + escaped(QString::fromUtf8(a.value())) + '"';
      }
      out_ += '>';
      int next = 0;
      for (pugi::xml_node c : r.children()) {
        if (c.type() != pugi::node_element) {
          continue;
        }
        if (!c.attribute("r")) {
          c.append_attribute("r") =
              (columnLetters(next) + QString::number(number + 1)).toLatin1().constData();
        }
        next = columnOf(c.attribute("r").value()) + 1;
        templateCell(c, number);
      }
      out_ += "</" + prefix_ + "row>";
      if (out_.size() > (1 << 16)) {
        flush();
      }
    }
  }

  // The held row: the template's cells of that row with the written ones
  // in their places.
  void endRow() {
    if (row_ < 0) {
      return;
    }
    flushTemplateRows(row_);
    pugi::xml_node templ;
    if (nextTemplateRow_ < templateRows_.size() && templateRows_[nextTemplateRow_].first == row_) {
      templ = templateRows_[nextTemplateRow_++].second;
    }
    out_ += '<' + prefix_ + "row r=\"" + QByteArray::number(row_ + 1) + '"';
    if (templ) {
      for (pugi::xml_attribute a : templ.attributes()) {
        if (std::strcmp(a.name(), "r") != 0 && std::strcmp(a.name(), "spans") != 0) {
          out_ += ' ' + QByteArray(a.name()) + "=\"" + escaped(QString::fromUtf8(a.value())) + '"';
        }
      }
    }
    out_ += '>';
    std::vector<pugi::xml_node> olds;
    int next = 0;
    for (pugi::xml_node c : templ.children()) {
      if (c.type() == pugi::node_element) {
        if (!c.attribute("r")) {
          c.append_attribute("r") =
              (columnLetters(next) + QString::number(row_ + 1)).toLatin1().constData();
        }
        next = columnOf(c.attribute("r").value()) + 1;
        olds.push_back(c);
      }
    }
    size_t o = 0;
    for (const Written &w : cells_) {
      while (o < olds.size() && columnOf(olds[o].attribute("r").value()) < w.col) {
        templateCell(olds[o++], row_);
      }
      int templateXf = 0;
      if (o < olds.size() && columnOf(olds[o].attribute("r").value()) == w.col) {
        templateXf = olds[o++].attribute("s").as_int();
      }
      writtenCell(w, row_, templateXf);
    }
    while (o < olds.size()) {
      templateCell(olds[o++], row_);
    }
    out_ += "</" + prefix_ + "row>";
    cells_.clear();
    row_ = -1;
    if (out_.size() > (1 << 16)) {
      flush();
    }
  }

  void flush() {
    if (!out_.isEmpty() && body_.write(out_) != out_.size()) {
      throw rt::RuntimeError(57, QStringLiteral("Device I/O error writing ") + body_.fileName());
    }
    out_.clear();
  }

  // The widths of the written columns over the template's own.
  void mergeColumns() {
    pugi::xml_node root = sheet_.document_element();
    pugi::xml_node cols = child(root, "cols");
    std::map<int, std::vector<std::pair<std::string, std::string>>> columns;
    if (cols) {
      for (pugi::xml_node c : cols.children()) {
        if (c.type() != pugi::node_element) {
          continue;
        }
        std::vector<std::pair<std::string, std::string>> attrs;
        for (pugi::xml_attribute a : c.attributes()) {
          if (std::strcmp(a.name(), "min") != 0 && std::strcmp(a.name(), "max") != 0) {
            attrs.emplace_back(a.name(), a.value());
          }
        }
        const int last = qMin(c.attribute("max").as_int(), kMaxColumns);
        for (int i = c.attribute("min").as_int(); i >= 1 && i <= last; ++i) {
          columns[i] = attrs;
        }
      }
    }
    bool any = false;
    for (int c = 0; c < fittedColumns(); ++c) {
      const double width = fittedWidth(c);
      if (width <= 0) {
        continue;
      }
      any = true;
      auto &attrs = columns[c + 1];
      std::erase_if(attrs, [](const auto &a) {
        return a.first == "width" || a.first == "customWidth" || a.first == "bestFit";
      });
      attrs.emplace_back("width", QByteArray::number(width, 'g', 15).toStdString());
      attrs.emplace_back("customWidth", "1");
    }
    if (!any) {
      return;
    }
    if (cols) {
      while (cols.first_child()) {
        cols.remove_child(cols.first_child());
      }
    } else {
      cols = root.insert_child_before((prefix_ + "cols").constData(), sheetData_);
    }
    for (auto it = columns.begin(); it != columns.end();) {
      auto end = std::next(it);
      int last = it->first;
      while (end != columns.end() && end->first == last + 1 && end->second == it->second) {
        last = end->first;
        ++end;
      }
      pugi::xml_node col = cols.append_child((prefix_ + "col").constData());
      col.append_attribute("min") = it->first;
      col.append_attribute("max") = last;
      for (const auto &[name, value] : it->second) {
        col.append_attribute(name.c_str()) = value.c_str();
      }
      it = end;
    }
  }

  void writeSheetPart() {
    mergeColumns();
    pugi::xml_node root = sheet_.document_element();
    if (pugi::xml_node dim = child(root, "dimension")) {
      dim.attribute("ref").set_value(
          maxRow_ < 0 ? "A1"
                      : (columnLetters(minCol_) + QString::number(minRow_ + 1) + QLatin1Char(':') +
                         columnLetters(maxCol_) + QString::number(maxRow_ + 1))
                            .toLatin1()
                            .constData());
    }
    while (sheetData_.first_child()) {
      sheetData_.remove_child(sheetData_.first_child());
    }
    const char *marker = "MDR-SHEET-ROWS";
    sheetData_.append_child(pugi::node_comment).set_value(marker);
    const QByteArray whole = save(sheet_);
    const QByteArray comment = QByteArray("<!--") + marker + "-->";
    const qsizetype at = whole.indexOf(comment);
    if (!sheetFile_.open() || at < 0) {
      throw rt::RuntimeError(75, QStringLiteral("Path/File access error: ") +
                                     sheetFile_.fileTemplate());
    }
    bool ok = sheetFile_.write(whole.left(at)) == at;
    body_.seek(0);
    while (ok && !body_.atEnd()) {
      const QByteArray chunk = body_.read(1 << 20);
      ok = !chunk.isEmpty() && sheetFile_.write(chunk) == chunk.size();
    }
    const QByteArray tail = whole.mid(at + comment.size());
    ok = ok && sheetFile_.write(tail) == tail.size() && sheetFile_.flush();
    body_.close();
    body_.remove();
    if (!ok) {
      throw rt::RuntimeError(57, QStringLiteral("Device I/O error writing ") +
                                     sheetFile_.fileName());
    }
    sheetFile_.close();
  }

  QString templatePath_, path_;
  QTemporaryFile body_, sheetFile_;
  pugi::xml_document types_, workbookRels_, sheet_, styles_;
  QString sheetPart_, stylesPart_, workbookRelsPart_;
  QStringList removedParts_;
  pugi::xml_node sheetData_, xfs_;
  QByteArray prefix_;
  int boldFont_ = 0, xfCount_ = 0;
  int styleXf_[StyleCount] = {};
  std::map<int, int> generalXfs_;
  std::vector<std::pair<int, pugi::xml_node>> templateRows_;
  size_t nextTemplateRow_ = 0;
  std::vector<Written> cells_;
  int row_ = -1;
  int minRow_ = kMaxRows, maxRow_ = -1, minCol_ = kMaxColumns, maxCol_ = -1;
  QByteArray out_;
};

} // namespace

std::unique_ptr<ExcelSheet> OpenTemplateSheet(const QString &templatePath, const QString &path,
                                              const QString &tempFolder) {
  return std::make_unique<TemplateSheet>(templatePath, path, tempFolder);
}

} // namespace mod35ScheduledExports
