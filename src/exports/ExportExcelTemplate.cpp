// Workbooks based on an Excel template (.xltx, .xltm). For a .xlsx
// workbook the template's package is copied, and its active worksheet is written anew with the
// export's cells merged into the template's rows, streamed through a
// scratch file as the rows arrive. Cells the writer does not write keep
// their content and format; the styles the writer needs are added to the
// template's own. The package is saved as a workbook, not a template, and a
// macro template loses its macros, as Excel does when it saves a .xlsx.
// For the binary forms (.xls, .xlsb) the same parts are read into the
// template's cells and formats (ReadTemplateCells), which those writers
// start from.
#include "exports/ExcelPackage.h"
#include "exports/ExcelSheet.h"
#include "exports/ExcelTemplate.h"

#include "app/mod35Scheduler.h"
#include "core/Variant.h"
#include "environment/DesktopHooks.h"
#include "environment/clsMDRFileFolders.h"
#include "environment/modMsgBox.h"
#include "exports/ExportRunState.h"
#include "exports/ExportWriterFrame.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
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
  // Keeps the log entry on one line, while the box below shows the text with its line breaks.
  line.replace(QLatin1String("\r\n"), QLatin1String(" "));
  mod35Scheduler::WriteProcessLog(QStringLiteral("Warning: ") + line, 1, -1,
                                  mod35Scheduler::LogWarning);
  const desktop::DesktopHooks &h = desktop::hooks();
  // The hook may be unset, so it is tested before it is called.
  if (userStarted && !gRunningAsService && !(h.unattendedWork && h.unattendedWork())) {
    modMsgBox::MsgBox(text, modMsgBox::vbExclamation);
  }
}

namespace {

// The template-version message: the template is not used.
void TemplateFormatMessage(const QString &extension, bool userStarted) {
  ExcelMessage(QStringLiteral("The version of Microsoft Excel installed on this workstation "
                              "does not support the ") +
                   extension.toUpper() + QStringLiteral(" file template format.") +
                   QStringLiteral("\r\n") +
                   QStringLiteral("An empty spreadsheet will be used instead."),
               userStarted);
}

} // namespace

// Looks at the name, the existence and the extension only. A template with broken contents passes
// here and fails later, when TemplateSheet or TemplateCellsFor reads it. The extension is compared
// in lower case, so "Report.XLTX" is accepted.
QString ChooseExcelTemplate(const QString &templateFile, int fileType, bool userStarted) {
  if (templateFile.isEmpty()) {
    return QString();
  }
  const QString path =
      gMDRFileFolders().InstalledRoot() + QStringLiteral("Custom/") + templateFile;
  const QString crlf = QStringLiteral("\r\n");
  const QString empty = QStringLiteral("An empty spreadsheet will be used instead.");
  // isFile is also false for a folder of that name.
  if (!QFileInfo(path).isFile()) {
    ExcelMessage(QStringLiteral("Unable to find the following Excel template file:") + crlf +
                 path + crlf + empty, userStarted);
    return QString();
  }
  const QString extension = QFileInfo(path).suffix().toLower();
  // Every template goes into every form; the older binary template (.xlt)
  // when its records can be read (TemplateCellsFor).
  const bool openXml = extension == QLatin1String("xltx") || extension == QLatin1String("xltm");
  const bool readable = fileType >= 3 && fileType <= 5;
  if (extension == QLatin1String("xlt") || openXml) {
    if (!readable) {
      TemplateFormatMessage(extension, userStarted);
      return QString();
    }
    return path;
  }
  ExcelMessage(QStringLiteral("The specified file is not an Excel template file:") + crlf + path +
               crlf + empty, userStarted);
  return QString();
}

namespace {

// The content type of an ordinary workbook's main part. ReadTemplateParts puts it over the
// template's own type, which makes the copied package a workbook.
const char *const kSheetMain =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
// The relationship type by which the package's root points at its workbook part, whatever that
// part is called.
const char *const kOfficeDocument =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";

// Never returns, so callers may use what they checked without a further branch.
[[noreturn]] void unreadable(const QString &templatePath, const QString &why) {
  throw rt::RuntimeError(
      5, QStringLiteral("The Excel template file \"%1\" cannot be read: %2").arg(templatePath, why));
}

// The buffer is copied by the parser, so the document stays valid after the bytes are gone.
// Comments of the part are not loaded with these options, which writeSheetPart builds on with its
// marker.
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

// One element with its content and no XML declaration, fit to be pasted between rows. Raw format
// adds no indentation or line breaks.
QByteArray print(const pugi::xml_node &node) {
  std::ostringstream out;
  node.print(out, "", pugi::format_raw);
  const std::string s = out.str();
  return QByteArray(s.data(), qsizetype(s.size()));
}

// A whole part, with its XML declaration, as it goes into the package.
QByteArray save(const pugi::xml_document &doc) {
  std::ostringstream out;
  doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
  const std::string s = out.str();
  return QByteArray(s.data(), qsizetype(s.size()));
}

// The local name of an element (its prefix dropped).
const char *local(const pugi::xml_node &n) {
  // Points into the node's own name, so it lives no longer than the document. "x:row" gives "row".
  const char *name = n.name();
  const char *colon = std::strchr(name, ':');
  return colon ? colon + 1 : name;
}

// Whether the node is an element of that local name, whatever its prefix.
bool isElement(const pugi::xml_node &n, const char *localName) {
  return n.type() == pugi::node_element && std::strcmp(local(n), localName) == 0;
}

// Gives a null node when there is none, and also for a null parent. pugixml answers questions to a
// null node with empty values, so calls can be chained without checks between them.
pugi::xml_node child(const pugi::xml_node &parent, const char *localName) {
  for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling()) {
    if (isElement(n, localName)) {
      return n;
    }
  }
  return {};
}

QString columnLetters(int col) { // 0-based
  QString letters;
  // Letters count from 1 to 26 with no zero, hence the c - 1 in each step. Column 27 starts with c
  // = 28: 27 % 26 = 1 gives B, then c = 1 gives A, so "AB"; column 25 gives "Z" and stops.
  for (int c = col + 1; c > 0; c = (c - 1) / 26) {
    letters.prepend(QChar(u'A' + (c - 1) % 26));
  }
  return letters;
}

// The 0-based column of a cell reference ("AB12" gives 27); -1 when none.
int columnOf(const char *ref) {
  // Reads capital letters up to the first other character: for "AB12" A makes 1, B makes 1 * 26 +
  // 2 = 28, less 1 is 27. A reference that starts with anything else, "$A$1" for example, gives
  // -1.
  int col = 0;
  bool any = false;
  for (; *ref >= 'A' && *ref <= 'Z'; ++ref) {
    col = col * 26 + (*ref - 'A' + 1);
    any = true;
  }
  return any ? col - 1 : -1;
}

// Serves element text and attribute values alike, which is why the quotation mark is escaped too.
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
      // A bare CR would be read back as LF, since XML parsers normalise line ends; the character
      // reference survives.
      out += "&#13;";
    } else {
      out += QString(c).toUtf8();
    }
  }
  return out;
}

// The parts of a template package its workbooks are made from: the
// package's content types and the workbook's relationships (macro parts
// and the calculation chain taken out, the main part a workbook's), the
// active worksheet and the styles.
struct TemplateParts {
  pugi::xml_document types, workbookRels, sheet, styles;
  QString workbook, workbookRelsPart, sheetPart, stylesPart, sharedStringsPart, themePart;
  QString sheetName;
  // Names without a leading slash, as ResolvePartName and names() give them. TemplateSheet::close
  // takes these parts out of the copied package.
  QStringList removedParts;
};

// Follows the package's own links: root relationships to the workbook, its relationships to the
// worksheet, styles, shared strings and theme. The types and relationships are changed in memory
// only; the template file itself is just read. Shared strings and theme may be missing and then
// leave their names empty, while a missing workbook, worksheet or styles part throws.
void ReadTemplateParts(ExcelPackage &t, const QString &templatePath, TemplateParts &p) {
  p.types = parse(t.read(QStringLiteral("[Content_Types].xml")), templatePath,
                 QStringLiteral("[Content_Types].xml"));
  const pugi::xml_document rootRels =
      parse(t.read(QStringLiteral("_rels/.rels")), templatePath, QStringLiteral("_rels/.rels"));
  QString workbook;
  for (pugi::xml_node r : rootRels.document_element().children()) {
    if (std::strcmp(r.attribute("Type").value(), kOfficeDocument) == 0) {
      workbook = ResolvePartName(QString(), QString::fromUtf8(r.attribute("Target").value()));
    }
  }
  if (workbook.isEmpty()) {
    unreadable(templatePath, QStringLiteral("no workbook part"));
  }
  const pugi::xml_document book = parse(t.read(workbook), templatePath, workbook);
  p.workbook = workbook;
  p.workbookRelsPart = RelationshipsPartOf(workbook);
  p.workbookRels = parse(t.read(p.workbookRelsPart), templatePath, p.workbookRelsPart);
  // The active sheet: the workbook view's active tab among the sheets.
  const pugi::xml_node root = book.document_element();
  // Without a workbookView or an activeTab this is 0, the first sheet.
  const int active = child(child(root, "bookViews"), "workbookView").attribute("activeTab").as_int();
  QByteArray sheetId;
  int index = 0;
  for (pugi::xml_node s : child(root, "sheets").children()) {
    if (s.type() != pugi::node_element) {
      continue;
    }
    // The first sheet is taken at once and replaced when the active one comes by. An activeTab of
    // 5 in a book of three sheets therefore falls back to the first.
    if (index++ == active || sheetId.isEmpty()) {
      p.sheetName = QString::fromUtf8(s.attribute("name").value());
      for (pugi::xml_attribute a : s.attributes()) {
        // The relationship id carries a namespace prefix that can vary, so only the ending is
        // compared; the colon keeps the sheetId attribute out.
        if (QByteArray(a.name()).endsWith(":id")) {
          sheetId = a.value();
        }
      }
    }
  }
  for (pugi::xml_node r = p.workbookRels.document_element().first_child(); r;) {
    // Fetched before the node may be removed, as a removed node has no next sibling to ask.
    pugi::xml_node next = r.next_sibling();
    const QByteArray type = r.attribute("Type").value();
    const QString target =
        ResolvePartName(workbook, QString::fromUtf8(r.attribute("Target").value()));
    if (r.attribute("Id").value() == sheetId) {
      p.sheetPart = target;
    } else if (type.endsWith("/styles")) {
      p.stylesPart = target;
    } else if (type.endsWith("/sharedStrings")) {
      p.sharedStringsPart = target;
    } else if (type.endsWith("/theme")) {
      p.themePart = target;
    } else if (type.endsWith("/vbaProject") || type.endsWith("/calcChain")) {
      // Macros are not kept in a workbook without macros; the chain of
      // calculations is rebuilt by Excel for the cells written over.
      p.removedParts << target << RelationshipsPartOf(target);
      p.workbookRels.document_element().remove_child(r);
    }
    r = next;
  }
  if (p.sheetPart.isEmpty()) {
    unreadable(templatePath, QStringLiteral("no worksheet"));
  }
  p.sheet = parse(t.read(p.sheetPart), templatePath, p.sheetPart);
  if (p.stylesPart.isEmpty()) {
    unreadable(templatePath, QStringLiteral("no styles part"));
  }
  p.styles = parse(t.read(p.stylesPart), templatePath, p.stylesPart);
  // Macro parts that are not related to the workbook directly, such as a signature linked from the
  // macro project, are found by name.
  for (const QString &name : t.names()) {
    if (name.startsWith(QLatin1String("xl/vbaProject")) && !p.removedParts.contains(name)) {
      p.removedParts << name;
    }
  }
  // Saved as a workbook: the main part's type, and no macro parts.
  for (pugi::xml_node o = p.types.document_element().first_child(); o;) {
    pugi::xml_node next = o.next_sibling();
    // Part names start with a slash here and without one elsewhere: "/xl/workbook.xml" becomes
    // "xl/workbook.xml". Default entries have no PartName, give an empty name and are kept.
    const QString part = QString::fromUtf8(o.attribute("PartName").value()).mid(1);
    if (part == workbook) {
      o.attribute("ContentType").set_value(kSheetMain);
    } else if (p.removedParts.contains(part)) {
      p.types.document_element().remove_child(o);
    }
    o = next;
  }
}

// A cell of the held row, waiting in cells_ until endRow merges it. The column counts from 0, and
// number also carries a Boolean, as 1 or 0.
struct Written {
  int col;
  enum Kind { Text, Number, Boolean } kind;
  QString text;
  double number;
  int style; // the writer's style, or -1 to keep the template's
};

// The template's bytes as a new file at path: the workbook gets the mode
// every delivered file gets under the program's umask (the service's group
// reads it), not the template's own, which may be read-only.
void copyAsNewFile(const QString &from, const QString &path) {
  QFile in(from);
  QFile out(path);
  // NewOnly refuses an existing file, so close() removes the old workbook before it calls this.
  if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    throw rt::RuntimeError(75, QStringLiteral("Path/File access error: ") + path);
  }
  QByteArray block;
  qint64 copied = 0;
  // Removes the partial copy before reporting. The block in hand is added to the byte count, as it
  // was needed but not fully written.
  auto failed = [&](int error, const QString &words) {
    out.close();
    QFile::remove(path);
    writerframe::FileNotWritten(QStringLiteral("The workbook"), path, error, words,
                                copied + block.size());
  };
  // Cleared so that a value found after a failure comes from this copy and not from an earlier
  // call.
  errno = 0;
  while (!(block = in.read(1 << 16)).isEmpty()) {
    if (out.write(block) != block.size()) {
      failed(errno, out.errorString());
    }
    copied += block.size();
  }
  // An empty block ends the loop at the end of the file and on a read error alike, so the two are
  // told apart here.
  if (in.error() != QFileDevice::NoError) {
    failed(0, in.errorString());
  }
  errno = 0;
  // QFile buffers its writes, so a full disk may show only now.
  if (!out.flush()) {
    failed(errno, out.errorString());
  }
}

// Merges the export's cells into the template's worksheet in a single pass. The put methods
// collect one row in cells_, endRow joins it with the template's row of that number, and the XML
// goes through out_ into the scratch file body_. close() builds the worksheet part around those
// rows and puts it into a copy of the template. Rows must come in rising order, and columns in
// rising order within a row, because template rows and cells that have been passed are already
// written.
class TemplateSheet : public ExcelSheet {
public:
  TemplateSheet(const QString &templatePath, const QString &path, const QString &tempFolder)
      : templatePath_(templatePath), path_(path),
        body_(tempFolder + QStringLiteral("/xltx-body-XXXXXX")),
        sheetFile_(tempFolder + QStringLiteral("/xltx-sheet-XXXXXX")) {
    {
      ExcelPackage t(templatePath, ExcelPackage::Read);
      ReadTemplateParts(t, templatePath, parts_);
    }
    // Opened now, so an unusable work folder is reported before any row is exported.
    if (!body_.open()) {
      throw rt::RuntimeError(75, QStringLiteral("Path/File access error: ") + body_.fileTemplate());
    }
    const char *rootName = parts_.sheet.document_element().name();
    // Keeps whatever stands before the nine letters of "worksheet": "x:worksheet" gives "x:", and
    // a plain "worksheet" gives nothing. Every element added to the sheet gets this prefix, so
    // that it falls in the same namespace.
    prefix_ = QByteArray(rootName).left(qsizetype(std::strlen(rootName)) - 9); // "worksheet"
    prepareStyles();
    // The template's rows, by number, to be merged with the written rows.
    pugi::xml_node data = child(parts_.sheet.document_element(), "sheetData");
    if (!data) {
      data = parts_.sheet.document_element().append_child(
          (prefix_ + QByteArray("sheetData")).constData());
    }
    sheetData_ = data;
    int next = 1;
    for (pugi::xml_node r = data.first_child(); r; r = r.next_sibling()) {
      if (r.type() != pugi::node_element) {
        continue;
      }
      // A row without a number follows the one before it. Numbers are stored from 0 next to nodes
      // that still belong to parts_.sheet, so the sheet's rows must stay in place until the last
      // of them is flushed.
      const int number = r.attribute("r") ? r.attribute("r").as_int() : next;
      next = number + 1;
      templateRows_.push_back({number - 1, r});
    }
  }

  // The order matters: the held row first, then the template's rows below it, then the sheet part
  // made from the finished scratch file. Only after that is an existing file at path_ replaced, so
  // a failure while merging leaves it alone.
  void close() override {
    endRow();
    // With the row limit as the bound, all template rows still waiting are written.
    flushTemplateRows(kMaxRows);
    flush();
    errno = 0;
    if (!body_.flush()) {
      bodyFailed(errno);
    }
    writeSheetPart();
    QFile::remove(path_);
    copyAsNewFile(templatePath_, path_);
    try {
      ExcelPackage package(path_, ExcelPackage::Modify);
      package.putFile(parts_.sheetPart, sheetFile_.fileName());
      package.put(parts_.stylesPart, save(parts_.styles));
      for (const QString &part : parts_.removedParts) {
        package.remove(part);
      }
      package.put(QStringLiteral("[Content_Types].xml"), save(parts_.types));
      package.put(parts_.workbookRelsPart, save(parts_.workbookRels));
      package.close();
    } catch (...) {
      // No copy of the template is left looking like the workbook.
      QFile::remove(path_);
      throw;
    }
  }

protected:
  // Plain becomes -1, which lets the template's format for that cell show; any other style
  // replaces it.
  void putText(int row, int col, const QString &value, Style style, int) override {
    add(row, {col, Written::Text, value, 0, style == Plain ? -1 : int(style)});
  }
  void putNumber(int row, int col, double value, Style style, int) override {
    add(row, {col, Written::Number, QString(), value, style == Plain ? -1 : int(style)});
  }
  void putBoolean(int row, int col, bool value, int) override {
    add(row, {col, Written::Boolean, QString(), value ? 1.0 : 0.0, -1});
  }

private:
  // The writer's styles appended to the template's: a bold font and one
  // cell format per style.
  void prepareStyles() {
    pugi::xml_node root = parts_.styles.document_element();
    // "styleSheet" has ten letters. The styles part can use another prefix than the worksheet, so
    // it is worked out separately.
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
        // Keeps the first font while counting them all.
        firstFont = fontCount++ ? firstFont : f;
      }
    }
    // Bold text gets a copy of the template's first font, so it keeps that font's face and size.
    pugi::xml_node bold = fonts.append_copy(firstFont);
    if (!child(bold, "b")) {
      bold.prepend_child((p + "b").constData());
    }
    fonts.attribute("count").set_value(fontCount + 1);
    // Fonts are numbered from 0, so with four fonts the added one is number 4 and the count
    // becomes 5.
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
    // Number format and bold flag by Style value. The entries must follow the order of that
    // enumeration, since st indexes them.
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
      // Appending leaves the template's own format numbers valid. With ten cell formats, 0 to 9,
      // the first added style gets number 10 and the next 11.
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
    // Each template format is looked up once and its answer kept, so many cells of one format
    // share a single copy.
    auto it = generalXfs_.find(xf);
    if (it != generalXfs_.end()) {
      return it->second;
    }
    int i = 0;
    pugi::xml_node original;
    // Counts elements only, because a cell's style number is the position among them.
    for (pugi::xml_node x : xfs_.children()) {
      if (x.type() == pugi::node_element && i++ == xf) {
        original = x;
        break;
      }
    }
    // A number beyond the list, or a format that is General already, stands for itself.
    if (!original || original.attribute("numFmtId").as_int() == 0) {
      return generalXfs_[xf] = xf;
    }
    pugi::xml_node copy = xfs_.append_copy(original);
    copy.attribute("numFmtId").set_value(0);
    // The count is one ahead here because xfCount_ rises on the next line. With 15 formats the
    // copy becomes number 15 and the count 16. Formats may be added until the last row is merged,
    // as close() saves the styles after that.
    xfs_.attribute("count").set_value(xfCount_ + 1);
    return generalXfs_[xf] = xfCount_++;
  }

  // A change of row number is the only sign that a row is complete, so the last row stays held
  // until close().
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
    // The cell is printed whole, formula and value included. Its shared string number still holds,
    // because that part is copied unchanged.
    extent(row, columnOf(c.attribute("r").value()));
    if (general && c.attribute("s")) {
      c.attribute("s").set_value(generalXf(c.attribute("s").as_int()));
    }
    out_ += print(c);
  }

  void writtenCell(const Written &w, int row, int templateXf) {
    extent(row, w.col);
    // An explicit style wins; otherwise the format of the replaced template cell is used, or 0
    // when there was none.
    const int xf = w.style >= 0 ? styleXf_[w.style] : generalXf(templateXf);
    out_ += '<' + prefix_ + "c r=\"" + columnLetters(w.col).toLatin1() + QByteArray::number(row + 1) +
            '"';
    if (xf > 0) {
      out_ += " s=\"" + QByteArray::number(xf) + '"';
    }
    switch (w.kind) {
    case Written::Text:
      // An empty text becomes a cell with a format but no content.
      if (w.text.isEmpty()) {
        out_ += "/>";
      } else {
        // The text is written inline, so the template's shared strings need no change. The space
        // attribute keeps leading and trailing blanks.
        out_ += " t=\"inlineStr\"><" + prefix_ + "is><" + prefix_ + "t xml:space=\"preserve\">" +
                escaped(w.text) + "</" + prefix_ + "t></" + prefix_ + "is></" + prefix_ + "c>";
      }
      break;
    case Written::Number:
      // 17 significant digits bring back exactly the same double when the file is read.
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
    // templateRows_ is used up from the front, so each row leaves once, either here or merged in
    // endRow.
    while (nextTemplateRow_ < templateRows_.size() &&
           templateRows_[nextTemplateRow_].first < below) {
      const auto &[number, node] = templateRows_[nextTemplateRow_++];
      pugi::xml_node r = node;
      r.remove_attribute("spans");
      // A row without a number takes its place from the row before it, and written rows may now
      // come between them, so the number is made explicit.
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
      // Hands the text over once it exceeds 65536 bytes, so memory does not grow with the number
      // of rows.
      if (out_.size() > (1 << 16)) {
        flush();
      }
    }
  }

  // The held row: the template's cells of that row with the written ones
  // in their places.
  void endRow() {
    // No row is held, as on the first call to add or in the close() of an export without cells.
    if (row_ < 0) {
      return;
    }
    // Rows above the held one must be in the scratch file first, since the part lists its rows in
    // order.
    flushTemplateRows(row_);
    pugi::xml_node templ;
    if (nextTemplateRow_ < templateRows_.size() && templateRows_[nextTemplateRow_].first == row_) {
      templ = templateRows_[nextTemplateRow_++].second;
    }
    out_ += '<' + prefix_ + "row r=\"" + QByteArray::number(row_ + 1) + '"';
    if (templ) {
      for (pugi::xml_attribute a : templ.attributes()) {
        // The number is already written, and spans may no longer fit once cells are added. Other
        // attributes, the height for example, are kept.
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
    // Both lists run by rising column. With template cells A, C and E and written cells B and C,
    // the row becomes A from the template, B and C written, then E from the template.
    for (const Written &w : cells_) {
      while (o < olds.size() && columnOf(olds[o].attribute("r").value()) < w.col) {
        templateCell(olds[o++], row_);
      }
      int templateXf = 0;
      if (o < olds.size() && columnOf(olds[o].attribute("r").value()) == w.col) {
        // The replaced cell's content is dropped, but its format goes on to the written cell.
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
    errno = 0;
    if (!out_.isEmpty() && body_.write(out_) != out_.size()) {
      bodyFailed(errno);
    }
    // Kept for the messages, which report how many bytes were needed.
    bodyBytes_ += out_.size();
    out_.clear();
  }
  // The rows' scratch file (in the work folder) refused a write.
  [[noreturn]] void bodyFailed(int error) {
    // Names the workbook the user knows, but passes on the folder of the scratch file, where the
    // write failed.
    writerframe::FileNotWritten(QStringLiteral("The workbook"), path_, error, body_.errorString(),
                                bodyBytes_ + out_.size(),
                                QFileInfo(body_.fileName()).absolutePath());
  }

  // The widths of the written columns over the template's own, a range of
  // columns kept as one.
  void mergeColumns() {
    pugi::xml_node root = parts_.sheet.document_element();
    pugi::xml_node cols = child(root, "cols");
    using Attributes = std::vector<std::pair<std::string, std::string>>;
    ColumnSpans<Attributes> columns; // columns from 1, as the part counts them
    if (cols) {
      for (pugi::xml_node c : cols.children()) {
        if (!isElement(c, "col")) {
          continue;
        }
        Attributes attrs;
        for (pugi::xml_attribute a : c.attributes()) {
          if (std::strcmp(a.name(), "min") != 0 && std::strcmp(a.name(), "max") != 0) {
            attrs.emplace_back(a.name(), a.value());
          }
        }
        // Bounds the range to columns that exist, counted from 1.
        columns.set(qMax(c.attribute("min").as_int(), 1),
                    qMin(c.attribute("max").as_int(), kMaxColumns), attrs);
      }
    }
    bool any = false;
    for (int c = 0; c < fittedColumns(); ++c) {
      const double width = fittedWidth(c);
      if (width <= 0) {
        continue;
      }
      any = true;
      const Attributes *under = columns.at(c + 1);
      // A copy, taken before set changes the spans under the pointer. If the template gives
      // columns 1 to 5 one width and style, and column 2 is fitted, column 2 keeps the style with
      // the new width and the others stay as they were.
      Attributes attrs = under ? *under : Attributes();
      // The old width attributes must go, because an attribute may stand only once in an element.
      std::erase_if(attrs, [](const auto &a) {
        return a.first == "width" || a.first == "customWidth" || a.first == "bestFit";
      });
      attrs.emplace_back("width", QByteArray::number(width, 'g', 15).toStdString());
      attrs.emplace_back("customWidth", "1");
      columns.set(c + 1, c + 1, attrs);
    }
    // With no fitted column the template's own cols element is left untouched.
    if (!any) {
      return;
    }
    if (cols) {
      // The attributes were copied into strings above, so the old elements can be dropped.
      while (cols.first_child()) {
        cols.remove_child(cols.first_child());
      }
    } else {
      // The worksheet schema wants cols before sheetData.
      cols = root.insert_child_before((prefix_ + "cols").constData(), sheetData_);
    }
    columns.forEachRun([&](int first, int last, const Attributes &attributes) {
      pugi::xml_node col = cols.append_child((prefix_ + "col").constData());
      col.append_attribute("min") = first;
      col.append_attribute("max") = last;
      for (const auto &[name, value] : attributes) {
        col.append_attribute(name.c_str()) = value.c_str();
      }
    });
  }

  void writeSheetPart() {
    mergeColumns();
    pugi::xml_node root = parts_.sheet.document_element();
    // The used range over template and written cells: rows 0 to 9 and columns 0 to 3 give
    // "A1:D10". A sheet without cells gets "A1".
    if (pugi::xml_node dim = child(root, "dimension")) {
      dim.attribute("ref").set_value(
          maxRow_ < 0 ? "A1"
                      : (columnLetters(minCol_) + QString::number(minRow_ + 1) + QLatin1Char(':') +
                         columnLetters(maxCol_) + QString::number(maxRow_ + 1))
                            .toLatin1()
                            .constData());
    }
    // The template's row nodes end here, so templateRows_ must not be used any more.
    while (sheetData_.first_child()) {
      sheetData_.remove_child(sheetData_.first_child());
    }
    const char *marker = "MDR-SHEET-ROWS";
    // Marks where the rows belong. The saved document is split at this comment, and the scratch
    // file is copied between the halves, so the rows are never held in memory together.
    sheetData_.append_child(pugi::node_comment).set_value(marker);
    const QByteArray whole = save(parts_.sheet);
    const QByteArray comment = QByteArray("<!--") + marker + "-->";
    const qsizetype at = whole.indexOf(comment);
    if (!sheetFile_.open() || at < 0) {
      throw rt::RuntimeError(75, QStringLiteral("Path/File access error: ") +
                                     sheetFile_.fileTemplate());
    }
    errno = 0;
    bool ok = sheetFile_.write(whole.left(at)) == at;
    // The file stands at its end after writing, so reading starts with a return to the beginning.
    body_.seek(0);
    while (ok && !body_.atEnd()) {
      const QByteArray chunk = body_.read(1 << 20);
      // An empty piece before the end is a read error and ends the copy as a failure.
      ok = !chunk.isEmpty() && sheetFile_.write(chunk) == chunk.size();
    }
    const QByteArray tail = whole.mid(at + comment.size());
    ok = ok && sheetFile_.write(tail) == tail.size() && sheetFile_.flush();
    // Saved before closing and removing the scratch file can change it.
    const int error = errno;
    body_.close();
    body_.remove();
    if (!ok) {
      writerframe::FileNotWritten(QStringLiteral("The workbook"), path_, error,
                                  sheetFile_.errorString(), bodyBytes_ + whole.size(),
                                  QFileInfo(sheetFile_.fileName()).absolutePath());
    }
    // The temporary file keeps its name and content after closing, so close() can hand it to the
    // package by name.
    sheetFile_.close();
  }

  QString templatePath_, path_;
  QTemporaryFile body_, sheetFile_;
  qint64 bodyBytes_ = 0; // written to body_
  // Owns the documents that sheetData_, xfs_ and the nodes of templateRows_ point into.
  TemplateParts parts_;
  pugi::xml_node sheetData_, xfs_;
  QByteArray prefix_;
  int boldFont_ = 0, xfCount_ = 0;
  // The cell format number in the template's styles for each writer style.
  int styleXf_[StyleCount] = {};
  std::map<int, int> generalXfs_;
  std::vector<std::pair<int, pugi::xml_node>> templateRows_;
  size_t nextTemplateRow_ = 0;
  std::vector<Written> cells_;
  // The row held in cells_, or -1 for none.
  int row_ = -1;
  // The limits start reversed, so the first cell sets them all; maxRow_ stays -1 as long as there
  // is no cell.
  int minRow_ = kMaxRows, maxRow_ = -1, minCol_ = kMaxColumns, maxCol_ = -1;
  QByteArray out_;
};

// The template's own number formats, fonts, fills, borders and cell
// formats as the binary workbook forms carry them.
class TemplateStyles {
public:
  TemplateStyles(const pugi::xml_node &styles, const pugi::xml_node &theme) {
    // Comes first because fonts are converted here and may use theme colours. Fills, borders and
    // cell formats stay nodes until formats() is called, so the styles document must outlive this
    // object.
    readTheme(theme);
    for (pugi::xml_node n : child(styles, "numFmts").children()) {
      if (n.type() == pugi::node_element) {
        numberFormats_[n.attribute("numFmtId").as_int()] =
            QString::fromUtf8(n.attribute("formatCode").value());
      }
    }
    for (pugi::xml_node f : elements(child(styles, "fonts"))) {
      fonts_.push_back(font(f));
    }
    for (pugi::xml_node f : elements(child(styles, "fills"))) {
      fills_.push_back(f);
    }
    for (pugi::xml_node b : elements(child(styles, "borders"))) {
      borders_.push_back(b);
    }
    xfs_ = elements(child(styles, "cellXfs"));
  }

  // One result per cell format in the template's order, so a cell's style number can index the
  // list directly.
  std::vector<mdr::excel::CellFormat> formats() const {
    std::vector<mdr::excel::CellFormat> out;
    for (const pugi::xml_node &x : xfs_) {
      mdr::excel::CellFormat f;
      if (const int font = x.attribute("fontId").as_int(); font >= 0 && size_t(font) < fonts_.size()) {
        // Replaces the whole format, so it has to come before the other settings.
        f = fonts_[size_t(font)];
      }
      const int id = x.attribute("numFmtId").as_int();
      if (const auto it = numberFormats_.find(id); it != numberFormats_.end()) {
        f.numberFormatId = id;
        f.numberFormat = it->second;
      } else {
        // Numbers below 164 are built in and need no format code. A number from 164 up that the
        // template does not define becomes 0.
        f.numberFormatId = id < 164 ? id : 0;
      }
      if (const int i = x.attribute("fillId").as_int(); i >= 0 && size_t(i) < fills_.size()) {
        const pugi::xml_node pattern = child(fills_[size_t(i)], "patternFill");
        f.pattern = patternCode(pattern.attribute("patternType").value());
        f.patternColor = color(child(pattern, "fgColor"));
        f.backgroundColor = color(child(pattern, "bgColor"));
      }
      if (const int i = x.attribute("borderId").as_int(); i >= 0 && size_t(i) < borders_.size()) {
        const pugi::xml_node b = borders_[size_t(i)];
        // Some files name the sides start and end instead of left and right.
        f.left = border(child(b, "left") ? child(b, "left") : child(b, "start"));
        f.right = border(child(b, "right") ? child(b, "right") : child(b, "end"));
        f.top = border(child(b, "top"));
        f.bottom = border(child(b, "bottom"));
      }
      if (const pugi::xml_node a = child(x, "alignment")) {
        f.horizontal = code(a.attribute("horizontal").value(),
                            {"general", "left", "center", "right", "fill", "justify",
                             "centerContinuous", "distributed"},
                            0);
        // A missing attribute gives 2, the place of "bottom" in the list, which is the format's
        // default.
        f.vertical = code(a.attribute("vertical").value(),
                          {"top", "center", "bottom", "justify", "distributed"}, 2);
        f.wrap = a.attribute("wrapText").as_bool();
        f.indent = quint8(qBound(0, a.attribute("indent").as_int(), 15));
        f.rotation = quint8(qBound(0, a.attribute("textRotation").as_int(), 255));
      }
      out.push_back(mdr::excel::Bounded(f));
    }
    return out;
  }

private:
  static std::vector<pugi::xml_node> elements(const pugi::xml_node &parent) {
    std::vector<pugi::xml_node> out;
    for (pugi::xml_node n : parent.children()) {
      if (n.type() == pugi::node_element) {
        out.push_back(n);
      }
    }
    return out;
  }

  // The position in the list is the number stored, so the order of the names must not change. In
  // the vertical alignments "center" gives 1; an unknown or missing name gives none.
  static quint8 code(const char *name, std::initializer_list<const char *> names, quint8 none) {
    quint8 i = 0;
    for (const char *n : names) {
      if (std::strcmp(name, n) == 0) {
        return i;
      }
      ++i;
    }
    return none;
  }

  static quint8 patternCode(const char *name) {
    return code(name,
                {"none", "solid", "mediumGray", "darkGray", "lightGray", "darkHorizontal",
                 "darkVertical", "darkDown", "darkUp", "darkGrid", "darkTrellis", "lightHorizontal",
                 "lightVertical", "lightDown", "lightUp", "lightGrid", "lightTrellis", "gray125",
                 "gray0625"},
                0);
  }

  // The theme's colours in the order the cells' theme numbers count them:
  // light 1, dark 1, light 2, dark 2, the accents and the links.
  void readTheme(const pugi::xml_node &theme) {
    // Searched at any depth, as the scheme lies below the theme's root. Without a theme part
    // nothing is found and theme_ stays empty.
    const pugi::xml_node scheme = theme.find_node(
        [](const pugi::xml_node &n) { return std::strcmp(local(n), "clrScheme") == 0; });
    std::vector<quint32> colors;
    for (pugi::xml_node c : elements(scheme)) {
      for (pugi::xml_node v : elements(c)) {
        // A system colour's val is a name, so its last known RGB value is read instead.
        const char *value = std::strcmp(local(v), "sysClr") == 0 ? v.attribute("lastClr").value()
                                                                  : v.attribute("val").value();
        colors.push_back(quint32(QByteArray(value).toUInt(nullptr, 16)));
        break;
      }
    }
    if (colors.size() >= 4) {
      // The scheme lists dark before light in both pairs, while theme numbers count light first.
      std::swap(colors[0], colors[1]);
      std::swap(colors[2], colors[3]);
    }
    theme_ = colors;
  }

  mdr::excel::CellColor color(const pugi::xml_node &c) const {
    mdr::excel::CellColor out;
    // No element, or one marked auto, keeps the automatic colour.
    if (!c || c.attribute("auto").as_bool()) {
      return out;
    }
    if (const pugi::xml_attribute rgb = c.attribute("rgb")) {
      out.automatic = false;
      // Drops the leading alpha byte: "FFFF0000" gives FF0000.
      out.rgb = quint32(QByteArray(rgb.value()).toUInt(nullptr, 16)) & 0xFFFFFF;
    } else if (const pugi::xml_attribute indexed = c.attribute("indexed")) {
      const int i = indexed.as_int();
      if (i >= 0 && i < 64) {
        out.automatic = false;
        // The numbers 0 to 7 repeat 8 to 15, and the palette starts with the latter: 2 and 10 both
        // read entry 2. From 64 up the colour stays automatic.
        out.rgb = mdr::excel::DefaultPalette()[i < 8 ? i : i - 8];
      }
    } else if (const pugi::xml_attribute theme = c.attribute("theme")) {
      const int i = theme.as_int();
      if (i >= 0 && size_t(i) < theme_.size()) {
        out.automatic = false;
        out.rgb = theme_[size_t(i)];
      }
    }
    // A tint lightens towards white or darkens towards black.
    if (const double tint = c.attribute("tint").as_double(); !out.automatic && tint != 0) {
      quint32 tinted = 0;
      for (int shift : {16, 8, 0}) {
        const double v = double((out.rgb >> shift) & 0xFF);
        // Works on each of red, green and blue alone. A value of 128 with tint 0.5 gives 128 + 127
        // * 0.5 = 191.5, rounded to 192; with tint -0.5 it gives 64.
        const double t = tint < 0 ? v * (1 + tint) : v + (255 - v) * tint;
        tinted |= quint32(qBound(0L, std::lround(t), 255L)) << shift;
      }
      out.rgb = tinted;
    }
    return out;
  }

  mdr::excel::CellFormat font(const pugi::xml_node &f) const {
    mdr::excel::CellFormat out;
    auto on = [&f](const char *name) {
      const pugi::xml_node n = child(f, name);
      // The bare element switches the property on; only a val that reads as false switches it off.
      return n && (!n.attribute("val") || n.attribute("val").as_bool());
    };
    out.bold = on("b");
    out.italic = on("i");
    out.strike = on("strike");
    if (const pugi::xml_node u = child(f, "u")) {
      // An underline element without val means a single line.
      const char *v = u.attribute("val") ? u.attribute("val").value() : "single";
      out.underline = std::strcmp(v, "single") == 0             ? 1
                      : std::strcmp(v, "double") == 0           ? 2
                      : std::strcmp(v, "singleAccounting") == 0 ? 0x21
                      : std::strcmp(v, "doubleAccounting") == 0 ? 0x22
                                                                : 0;
    }
    if (const pugi::xml_node sz = child(f, "sz")) {
      out.fontSize = qBound(1.0, sz.attribute("val").as_double(11), 409.0);
    }
    // An empty name is passed over, leaving the default of CellFormat.
    if (const pugi::xml_node name = child(f, "name"); name && *name.attribute("val").value()) {
      out.fontName = QString::fromUtf8(name.attribute("val").value());
    }
    out.fontColor = color(child(f, "color"));
    return out;
  }

  mdr::excel::CellBorder border(const pugi::xml_node &side) const {
    mdr::excel::CellBorder out;
    out.style = code(side.attribute("style").value(),
                     {"none", "thin", "medium", "dashed", "dotted", "thick", "double", "hair",
                      "mediumDashed", "dashDot", "mediumDashDot", "dashDotDot",
                      "mediumDashDotDot", "slantDashDot"},
                     0);
    out.color = color(child(side, "color"));
    return out;
  }

  std::map<int, QString> numberFormats_;
  std::vector<mdr::excel::CellFormat> fonts_;
  std::vector<pugi::xml_node> fills_, borders_, xfs_;
  std::vector<quint32> theme_;
};

// The row (from 0) of a cell reference ("AB12" gives 11); -1 when none.
int rowOf(const char *ref) {
  while (*ref >= 'A' && *ref <= 'Z') {
    ++ref;
  }
  // Skips the capital letters and turns the rest into a number from 0. A reference without digits,
  // such as "AB", gives -1.
  return *ref ? std::atoi(ref) - 1 : -1;
}

// All the texts of a string item, its phonetic guide left out.
QString itemText(const pugi::xml_node &item) {
  // Joins the plain text and the formatted runs in order. Phonetic runs have another element name
  // and so fall out.
  QString text;
  for (pugi::xml_node n : item.children()) {
    if (n.type() != pugi::node_element) {
      continue;
    }
    if (std::strcmp(local(n), "t") == 0) {
      text += QString::fromUtf8(n.text().get());
    } else if (std::strcmp(local(n), "r") == 0) {
      text += QString::fromUtf8(child(n, "t").text().get());
    }
  }
  // Characters XML cannot hold, written as _xHHHH_.
  static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
  if (text.contains(QLatin1String("_x"))) {
    QString out;
    qsizetype at = 0;
    for (auto it = escape.globalMatch(text); it.hasNext();) {
      const QRegularExpressionMatch m = it.next();
      out += text.mid(at, m.capturedStart() - at);
      // "_x000D_" becomes a carriage return.
      out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
      at = m.capturedEnd();
    }
    text = out + text.mid(at);
  }
  return text;
}

quint8 errorCode(const QString &text) {
  static const std::pair<const char *, quint8> codes[] = {
      {"#NULL!", 0x00}, {"#DIV/0!", 0x07}, {"#VALUE!", 0x0F}, {"#REF!", 0x17},
      {"#NAME?", 0x1D}, {"#NUM!", 0x24},   {"#N/A", 0x2A}};
  for (const auto &[name, code] : codes) {
    if (text == QLatin1String(name)) {
      return code;
    }
  }
  // An unknown error text is given the code of "#N/A".
  return 0x2A;
}

} // namespace

std::shared_ptr<const TemplateCells> ReadTemplateCells(const QString &templatePath) {
  TemplateParts parts;
  pugi::xml_document strings, theme;
  {
    ExcelPackage t(templatePath, ExcelPackage::Read);
    ReadTemplateParts(t, templatePath, parts);
    // A template without texts may lack this part. The list then stays empty, and a cell that
    // refers to it gets an empty text.
    if (!parts.sharedStringsPart.isEmpty() && t.contains(parts.sharedStringsPart)) {
      strings = parse(t.read(parts.sharedStringsPart), templatePath, parts.sharedStringsPart);
    }
    if (!parts.themePart.isEmpty() && t.contains(parts.themePart)) {
      theme = parse(t.read(parts.themePart), templatePath, parts.themePart);
    }
  }
  auto out = std::make_shared<TemplateCells>();
  out->sheetName = mdr::excel::BoundedSheetName(parts.sheetName);
  out->formats = TemplateStyles(parts.styles.document_element(), theme).formats();
  std::vector<QString> shared;
  for (pugi::xml_node si : strings.document_element().children()) {
    if (si.type() == pugi::node_element) {
      shared.push_back(itemText(si));
    }
  }
  const pugi::xml_node sheet = parts.sheet.document_element();
  const int formatCount = int(out->formats.size());
  int nextRow = 0;
  for (pugi::xml_node r : child(sheet, "sheetData").children()) {
    if (r.type() != pugi::node_element) {
      continue;
    }
    // Rows and cells without a reference follow the one before them, as in TemplateSheet.
    const int row = r.attribute("r") ? r.attribute("r").as_int() - 1 : nextRow;
    nextRow = row + 1;
    if (row < 0 || row >= ExcelSheet::kMaxRows) {
      continue;
    }
    // Only heights set by hand are taken over; others are left out.
    if (r.attribute("customHeight").as_bool() && r.attribute("ht")) {
      if (const auto height = mdr::excel::BoundedRowHeight(r.attribute("ht").as_double())) {
        out->rowHeights[row] = *height;
      }
    }
    int nextCol = 0;
    for (pugi::xml_node c : r.children()) {
      if (c.type() != pugi::node_element) {
        continue;
      }
      const char *ref = c.attribute("r").value();
      const int col = *ref ? columnOf(ref) : nextCol;
      nextCol = col + 1;
      if (col < 0 || col >= ExcelSheet::kMaxColumns) {
        continue;
      }
      const int format = c.attribute("s").as_int();
      // A style number outside the list falls back to format 0, so cell.format can index formats
      // as long as there is one.
      TemplateCell cell{row, col, TemplateCell::Blank, 0, QString(),
                        format >= 0 && format < formatCount ? format : 0};
      const pugi::xml_node v = child(c, "v");
      const QString type = QString::fromUtf8(c.attribute("t").value());
      const QString value = QString::fromUtf8(v.text().get());
      // Tested before the missing value, because an inline text has its content in "is" and no
      // "v".
      if (type == QLatin1String("inlineStr")) {
        cell.kind = TemplateCell::Text;
        cell.text = itemText(child(c, "is"));
      } else if (!v) {
        // Empty: kept for its format only.
      } else if (type == QLatin1String("s")) {
        const int i = value.toInt();
        cell.kind = TemplateCell::Text;
        cell.text = i >= 0 && size_t(i) < shared.size() ? shared[size_t(i)] : QString();
      } else if (type == QLatin1String("str") || type == QLatin1String("d")) {
        cell.kind = TemplateCell::Text;
        cell.text = value;
      } else if (type == QLatin1String("b")) {
        cell.kind = TemplateCell::Boolean;
        cell.number = value.trimmed() == QLatin1String("1") ? 1 : 0;
      } else if (type == QLatin1String("e")) {
        cell.kind = TemplateCell::Error;
        cell.number = errorCode(value);
      } else {
        bool ok = false;
        cell.number = value.toDouble(&ok);
        // A value that does not read as a number leaves a blank cell, kept only if it has a
        // format.
        cell.kind = ok ? TemplateCell::Number : TemplateCell::Blank;
      }
      // Neither content nor a format of its own, so nothing would be lost.
      if (cell.kind == TemplateCell::Blank && cell.format == 0) {
        continue;
      }
      cell.text.truncate(ExcelSheet::kMaxTextLength);
      out->cells.push_back(std::move(cell));
    }
  }
  // Stable, so that two cells at one place keep the order of the file, on which the next loop
  // relies.
  std::stable_sort(out->cells.begin(), out->cells.end(),
                   [](const TemplateCell &a, const TemplateCell &b) {
                     return a.row != b.row ? a.row < b.row : a.col < b.col;
                   });
  // A cell given twice: the last holds.
  for (size_t i = 1; i < out->cells.size();) {
    TemplateCell &a = out->cells[i - 1];
    if (a.row == out->cells[i].row && a.col == out->cells[i].col) {
      // Drops the earlier of the two and leaves i as it is, so the survivor is compared with the
      // cell after it. Three entries for A1 shrink to the third.
      out->cells.erase(out->cells.begin() + qsizetype(i) - 1);
    } else {
      ++i;
    }
  }
  // A hidden column without a width of its own has the sheet's default.
  const pugi::xml_node sheetFormat = child(sheet, "sheetFormatPr");
  const double defaultWidth = sheetFormat.attribute("defaultColWidth").as_double(8.43);
  for (pugi::xml_node c : child(sheet, "cols").children()) {
    const bool hidden = c.attribute("hidden").as_bool();
    if (isElement(c, "col") && (c.attribute("width") || hidden)) {
      const int first = c.attribute("min").as_int() - 1;
      // The part counts columns from 1 and includes both ends: min 2 and max 4 become 1 to 3.
      const int last = qMin(c.attribute("max").as_int(), ExcelSheet::kMaxColumns) - 1;
      const auto width =
          mdr::excel::BoundedColumnWidth(c.attribute("width").as_double(defaultWidth));
      if (first >= 0 && first <= last && width) {
        out->columns.push_back({first, last, *width, hidden});
      }
    }
  }
  for (pugi::xml_node m : child(sheet, "mergeCells").children()) {
    if (m.type() != pugi::node_element) {
      continue;
    }
    const QByteArray ref = m.attribute("ref").value();
    const QList<QByteArray> ends = ref.split(':');
    if (ends.size() == 2) {
      TemplateCells::Range range{rowOf(ends[0].constData()), columnOf(ends[0].constData()),
                                 rowOf(ends[1].constData()), columnOf(ends[1].constData())};
      // "B2:D4" gives rows 1 to 3 and columns 1 to 3. A reversed range, one without letters or
      // digits, or one beyond the sheet is left out.
      if (range.firstRow >= 0 && range.firstCol >= 0 && range.lastRow >= range.firstRow &&
          range.lastCol >= range.firstCol && range.lastRow < ExcelSheet::kMaxRows &&
          range.lastCol < ExcelSheet::kMaxColumns) {
        out->merged.push_back(range);
      }
    }
  }
  return out;
}

// A null result asks the caller for an empty workbook and is possible only for .xlt. An unreadable
// template of the other kinds throws from ReadTemplateCells instead.
std::shared_ptr<const TemplateCells> TemplateCellsFor(const QString &templatePath,
                                                      bool userStarted) {
  const QString extension = QFileInfo(templatePath).suffix().toLower();
  if (extension != QLatin1String("xlt")) {
    return ReadTemplateCells(templatePath);
  }
  QString why;
  std::shared_ptr<const TemplateCells> cells = ReadXltCells(templatePath, why);
  if (!cells) {
    // As an Excel that cannot open the template: an empty workbook.
    TemplateFormatMessage(extension, userStarted);
  }
  return cells;
}

// The constructor reads the template, so an unreadable one throws here. Nothing is written at path
// until close().
std::unique_ptr<ExcelSheet> OpenTemplateSheet(const QString &templatePath, const QString &path,
                                              const QString &tempFolder) {
  return std::make_unique<TemplateSheet>(templatePath, path, tempFolder);
}

} // namespace mod35ScheduledExports
