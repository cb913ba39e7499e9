// Reads the engine's template files (XML; the files keep their .rpt names):
//
// <report version="1">
//   <page paperSize="1" orientation="1" paperSource="15" width="12240" height="15840"
//         marginLeft="720" marginTop="720" marginRight="720" marginBottom="720"/>
//   <printer name="" driver="" port=""/>
//   <tables><table name="RepairOrders" location="RepairOrders"/>...</tables>
//   <links><link from="RepairOrders.ROCustKey" to="Customers.CustKey" join="inner"/></links>
//   <formulas><formula name="CoName">'Shop'</formula>...</formulas>
//   <selection>{RepairOrders.RONo} > 0</selection>
//   <groups><group>{RepairOrders.ROCustKey}</group>...</groups>   (outermost first)
//   <sort><by order="descending">{RepairOrders.RONo}</by>...</sort>
//   <sections>
//     <section kind="reportHeader|pageHeader|groupHeader|details|groupFooter|pageFooter|
//                    reportFooter" name="..." height="..." group="1" suppress="true"
//              suppressIf="formula">
//       <text|field|picture|qrcode|line|box name="..." left top width height
//             suppress suppressIf cssClass font size bold italic align canGrow
//             source="formula" decimals thousands dateFormat="M/d/yyyy"
//             file="picture file">content</...>
//     </section>
//   </sections>
// </report>
//
// The first table is the report's main table; each further table is joined
// through a link to a table before it (rows without a match keep it empty
// unless join="inner"), or to every row when it has no link. A text object's
// content is its text; a picture's content, when it has no file, is the
// picture as base64.
#include "platform/reportengine/Report.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

namespace reportengine {

// Fills a Report from a template file in one forward pass over its XML. The static read() loads
// the file, makes one reader on the stack and calls readReport(), which hands each child element
// to the method for it; sections in turn build their objects. All of them share one stream, and
// each method must leave it at the end tag of its own element, or the caller's loop would go
// wrong. Checks within one element happen as it is read, while those between elements wait for
// validate(), after the whole report is in. Any failure leaves as a ReportError.
class TemplateReader {
public:
  static void read(Report &report, const QString &path);

private:
  TemplateReader(Report &report, const QString &path, QXmlStreamReader &xml)
      : r_(report), path_(path), xml_(xml) {}

  Report &r_;
  // Needed for the error messages, and as the base for picture files named relative to the
  // template.
  QString path_;
  // The same stream object that read() made, so a syntax error met in any method is still there
  // for read() to find afterwards.
  QXmlStreamReader &xml_;

  // The line number is where the stream stands at the call, so checks belong before the stream
  // moves past the faulty element. From validate() it is the place where reading ended, not the
  // line of the link or section named. Being noreturn lets boolAttr() end with this call.
  [[noreturn]] void fail(const QString &what) {
    throw ReportError(QStringLiteral("The report template %1 is not valid (line %2): %3")
                          .arg(QDir::toNativeSeparators(path_))
                          .arg(xml_.lineNumber())
                          .arg(what));
  }

  // A missing attribute and an empty one both give an empty string. The attributes belong to the
  // current start tag and are gone once the stream moves, so they have to be read before
  // readElementText(), skipElement() or the next child.
  QString attr(const char *name) const {
    return xml_.attributes().value(QLatin1String(name)).toString();
  }

  // The fallback serves only a missing or empty attribute. Text that is there must be a whole
  // number within int: " 720 " gives 720, while "7.5" or a lone blank is an error.
  int intAttr(const char *name, int fallback) {
    const QString s = attr(name);
    if (s.isEmpty()) {
      return fallback;
    }
    bool ok = false;
    const int v = s.trimmed().toInt(&ok);
    if (!ok) {
      fail(QStringLiteral("%1=\"%2\" is not a whole number").arg(QLatin1String(name), s));
    }
    return v;
  }

  double doubleAttr(const char *name, double fallback) {
    const QString s = attr(name);
    if (s.isEmpty()) {
      return fallback;
    }
    bool ok = false;
    const double v = s.trimmed().toDouble(&ok);
    if (!ok) {
      fail(QStringLiteral("%1=\"%2\" is not a number").arg(QLatin1String(name), s));
    }
    return v;
  }

  // Trims before the empty test, so a blank value takes the fallback here, unlike in the number
  // readers. Case does not matter.
  bool boolAttr(const char *name, bool fallback) {
    const QString s = attr(name).trimmed().toLower();
    if (s.isEmpty()) {
      return fallback;
    }
    if (s == QLatin1String("true") || s == QLatin1String("1")) {
      return true;
    }
    if (s == QLatin1String("false") || s == QLatin1String("0")) {
      return false;
    }
    fail(QStringLiteral("%1=\"%2\" is not true or false").arg(QLatin1String(name), s));
  }

  // Moves to the end tag of the current element, passing over any children. Elements read only for
  // their attributes need it so that the next readNextStartElement() finds their sibling.
  void skipElement() { xml_.skipCurrentElement(); }

  void readReport();
  void readPage();
  void readTables();
  void readLinks();
  void readFormulas();
  void readGroups();
  void readSort();
  void readSections();
  void readSection(int index);
  std::unique_ptr<ReportObject> readObject();
  void validate();
};

void TemplateReader::read(Report &report, const QString &path) {
  QFile file(path);
  // Also turns away a directory, which exists but cannot be read as a template.
  if (!QFileInfo(path).isFile()) {
    throw ReportError(QStringLiteral("The report template %1 does not exist.")
                          .arg(QDir::toNativeSeparators(path)));
  }
  if (!file.open(QIODevice::ReadOnly)) {
    throw ReportError(QStringLiteral("Unable to open the report template %1: %2")
                          .arg(QDir::toNativeSeparators(path), file.errorString()));
  }
  const QByteArray data = file.readAll();
  // Tested before the XML parser sees the data, so that such a file gets advice on converting it
  // instead of a syntax error.
  static const QByteArray oleSignature = QByteArray::fromHex("D0CF11E0A1B11AE1");
  if (data.startsWith(oleSignature)) {
    throw ReportError(QStringLiteral("The file %1 is a template of the old binary format, which "
                                     "this report engine does not read; convert it to the XML "
                                     "template format.")
                          .arg(QDir::toNativeSeparators(path)));
  }
  QXmlStreamReader xml(data);
  TemplateReader reader(report, path, xml);
  // Runs at most once, for the root element. Without any root element the body is skipped and the
  // checks below report the failure.
  while (xml.readNextStartElement()) {
    if (xml.name() != QLatin1String("report")) {
      throw ReportError(QStringLiteral("The file %1 is not a report template.")
                            .arg(QDir::toNativeSeparators(path)));
    }
    reader.readReport();
    break;
  }
  // readNextStartElement() answers false at an end tag and on a syntax error alike, so the loops
  // of the read methods simply stop on broken XML. This check tells the two apart and must come
  // before the report is taken as complete.
  if (xml.hasError()) {
    // With neither a table nor a section read, the file was probably never a template. Otherwise
    // it is a damaged one, and fail() adds the line to look at.
    if (report.sections_.empty() && report.database_.tables_.empty()) {
      throw ReportError(QStringLiteral("The file %1 is not a report template (%2).")
                            .arg(QDir::toNativeSeparators(path), xml.errorString()));
    }
    reader.fail(xml.errorString());
  }
  if (report.sections_.empty()) {
    throw ReportError(QStringLiteral("The file %1 is not a report template.")
                          .arg(QDir::toNativeSeparators(path)));
  }
  reader.validate();
}

// The elements may come in any order. Repeated lists such as groups add up, while a second
// selection or printer replaces the first. An unknown element is an error, so a misspelt one
// cannot drop part of the report unnoticed.
void TemplateReader::readReport() {
  while (xml_.readNextStartElement()) {
    // A view into the parser's own data, good only until the stream moves; the comparisons are
    // done before a branch reads on.
    const auto name = xml_.name();
    if (name == QLatin1String("page")) {
      readPage();
    } else if (name == QLatin1String("printer")) {
      r_.printerName_ = attr("name");
      r_.driverName_ = attr("driver");
      r_.portName_ = attr("port");
      skipElement();
    } else if (name == QLatin1String("tables")) {
      readTables();
    } else if (name == QLatin1String("links")) {
      readLinks();
    } else if (name == QLatin1String("formulas")) {
      readFormulas();
    } else if (name == QLatin1String("selection")) {
      // readElementText() stops at the end tag of the element, so no skipElement() follows; a
      // second skip would run past it.
      r_.selection_ = xml_.readElementText();
    } else if (name == QLatin1String("groups")) {
      readGroups();
    } else if (name == QLatin1String("sort")) {
      readSort();
    } else if (name == QLatin1String("sections")) {
      readSections();
    } else {
      fail(QStringLiteral("unknown element <%1>").arg(name.toString()));
    }
  }
}

// Each missing attribute keeps the value the report already has, so a template need only state
// what differs.
void TemplateReader::readPage() {
  r_.paperSize_ = intAttr("paperSize", r_.paperSize_);
  r_.orientation_ = intAttr("orientation", r_.orientation_);
  r_.paperSource_ = intAttr("paperSource", r_.paperSource_);
  auto &p = r_.page_;
  p.widthTwips = intAttr("width", p.widthTwips);
  p.heightTwips = intAttr("height", p.heightTwips);
  p.marginLeft = intAttr("marginLeft", p.marginLeft);
  p.marginTop = intAttr("marginTop", p.marginTop);
  p.marginRight = intAttr("marginRight", p.marginRight);
  p.marginBottom = intAttr("marginBottom", p.marginBottom);
  // 200 inches is the largest page a PDF holds.
  constexpr int kMaxPageTwips = 200 * 1440;
  // The limit comes to 288000 twips a side; a page of 12240 by 15840, which is 8.5 by 11 inches,
  // passes.
  if (p.widthTwips <= 0 || p.heightTwips <= 0 || p.widthTwips > kMaxPageTwips ||
      p.heightTwips > kMaxPageTwips) {
    fail(QStringLiteral("a page of %1 by %2 twips cannot be printed (up to %3 twips a side)")
             .arg(p.widthTwips)
             .arg(p.heightTwips)
             .arg(kMaxPageTwips));
  }
  // The sums are made in 64 bits because two large margins could overflow an int and slip through
  // as a negative number. Margins that exactly use up the page are refused too: on a width of
  // 12240, 720 and 720 leave 10800, but 6120 and 6120 leave nothing.
  if (p.marginLeft < 0 || p.marginTop < 0 || p.marginRight < 0 || p.marginBottom < 0 ||
      qint64(p.marginLeft) + p.marginRight >= p.widthTwips ||
      qint64(p.marginTop) + p.marginBottom >= p.heightTwips) {
    fail(QStringLiteral("the margins leave nothing of the page to print on"));
  }
  skipElement();
}

void TemplateReader::readTables() {
  while (xml_.readNextStartElement()) {
    if (xml_.name() != QLatin1String("table")) {
      fail(QStringLiteral("unknown element <%1> in <tables>").arg(xml_.name().toString()));
    }
    const QString name = attr("name").trimmed();
    if (name.isEmpty()) {
      fail(QStringLiteral("a table without a name"));
    }
    // Links find their tables by name, so two tables of one name could not be told apart.
    if (r_.database_.table(name)) {
      fail(QStringLiteral("the table %1 is declared twice").arg(name));
    }
    QString location = attr("location").trimmed();
    if (location.isEmpty()) {
      location = name;
    }
    // The position in this list carries meaning: validate() compares positions to decide whether a
    // link is allowed.
    r_.database_.tables_.push_back(std::make_unique<Table>(name, location));
    skipElement();
  }
}

void TemplateReader::readLinks() {
  while (xml_.readNextStartElement()) {
    if (xml_.name() != QLatin1String("link")) {
      fail(QStringLiteral("unknown element <%1> in <links>").arg(xml_.name().toString()));
    }
    const QString from = attr("from").trimmed();
    const QString to = attr("to").trimmed();
    // The first dot divides table from column. In "RepairOrders.ROCustKey" it is at 12, giving
    // "RepairOrders" and "ROCustKey"; later dots stay in the column. A result of -1 means no dot
    // and 0 means no table name, and both are refused.
    const int fd = int(from.indexOf(QLatin1Char('.')));
    const int td = int(to.indexOf(QLatin1Char('.')));
    if (fd <= 0 || td <= 0) {
      fail(QStringLiteral("a link needs from=\"Table.Column\" and to=\"Table.Column\""));
    }
    TableLink link;
    link.fromTable = from.left(fd);
    link.fromColumn = from.mid(fd + 1);
    link.toTable = to.left(td);
    link.toColumn = to.mid(td + 1);
    const QString join = attr("join").trimmed().toLower();
    // The spelling is checked because the line below treats everything except "inner" as an outer
    // join, including a missing attribute.
    if (!join.isEmpty() && join != QLatin1String("inner") && join != QLatin1String("leftouter")) {
      fail(QStringLiteral("join=\"%1\" is neither inner nor leftouter").arg(join));
    }
    link.inner = join == QLatin1String("inner");
    r_.links_.append(link);
    skipElement();
  }
}

void TemplateReader::readFormulas() {
  while (xml_.readNextStartElement()) {
    if (xml_.name() != QLatin1String("formula")) {
      fail(QStringLiteral("unknown element <%1> in <formulas>").arg(xml_.name().toString()));
    }
    // Taken before the text, since readElementText() leaves the start tag. The name is only tested
    // trimmed; it is passed on as written.
    const QString name = attr("name");
    if (name.trimmed().isEmpty()) {
      fail(QStringLiteral("a formula without a name"));
    }
    const QString text = xml_.readElementText();
    r_.addFormulaField(name, text);
  }
}

void TemplateReader::readGroups() {
  while (xml_.readNextStartElement()) {
    if (xml_.name() != QLatin1String("group")) {
      fail(QStringLiteral("unknown element <%1> in <groups>").arg(xml_.name().toString()));
    }
    // The number of groups gathered here is the highest level a section may name, which validate()
    // checks.
    const QString text = xml_.readElementText().trimmed();
    if (text.isEmpty()) {
      fail(QStringLiteral("a group without a formula"));
    }
    r_.groups_.append(text);
  }
}

void TemplateReader::readSort() {
  while (xml_.readNextStartElement()) {
    if (xml_.name() != QLatin1String("by")) {
      fail(QStringLiteral("unknown element <%1> in <sort>").arg(xml_.name().toString()));
    }
    SortField s;
    // Has to precede the reading of the formula text, which ends access to the attribute.
    s.descending =
        attr("order").trimmed().compare(QLatin1String("descending"), Qt::CaseInsensitive) == 0;
    s.formula = xml_.readElementText().trimmed();
    r_.sorts_.append(s);
  }
}

void TemplateReader::readSections() {
  int index = 0;
  while (xml_.readNextStartElement()) {
    if (xml_.name() != QLatin1String("section")) {
      fail(QStringLiteral("unknown element <%1> in <sections>").arg(xml_.name().toString()));
    }
    // Counts from 1 over all sections, named or not, so an unnamed third section becomes
    // "Section3".
    readSection(++index);
  }
}

void TemplateReader::readSection(int index) {
  // The keys are in lower case because the kind is lowered before comparing; "pageHeader" and
  // "PAGEHEADER" both match.
  static const QList<QPair<QString, SectionKind>> kinds = {
      {QStringLiteral("reportheader"), SectionKind::ReportHeader},
      {QStringLiteral("pageheader"), SectionKind::PageHeader},
      {QStringLiteral("groupheader"), SectionKind::GroupHeader},
      {QStringLiteral("details"), SectionKind::Details},
      {QStringLiteral("groupfooter"), SectionKind::GroupFooter},
      {QStringLiteral("pagefooter"), SectionKind::PageFooter},
      {QStringLiteral("reportfooter"), SectionKind::ReportFooter}};
  const QString kindText = attr("kind").trimmed();
  SectionKind kind = SectionKind::Details;
  bool found = false;
  for (const auto &k : kinds) {
    if (k.first == kindText.toLower()) {
      kind = k.second;
      found = true;
    }
  }
  if (!found) {
    fail(QStringLiteral("a section of the unknown kind \"%1\"").arg(kindText));
  }
  // Stays 0 for a section outside the groups, whose group attribute is not looked at. The upper
  // bound is left to validate(), as <groups> may follow <sections>.
  int level = 0;
  if (kind == SectionKind::GroupHeader || kind == SectionKind::GroupFooter) {
    level = intAttr("group", 1);
  }
  QString name = attr("name").trimmed();
  if (name.isEmpty()) {
    name = QStringLiteral("Section%1").arg(index);
  }
  auto section = std::make_unique<Section>(kind, name, level);
  section->SetHeight(intAttr("height", 0));
  section->SetSuppress(boolAttr("suppress", false));
  section->setSuppressIf(attr("suppressIf"));
  // Each child element is one report object. The section's own attributes are all read above,
  // because this loop moves the stream off its start tag.
  while (xml_.readNextStartElement()) {
    section->addObject(readObject());
  }
  r_.sections_.push_back(std::move(section));
}

// Reads one object and leaves the stream at its end tag for the loop in readSection(). Element
// names are compared as written, so <qrcode> is known and <QRCode> is not.
std::unique_ptr<ReportObject> TemplateReader::readObject() {
  static const QList<QPair<QString, ObjectKind>> kinds = {
      {QStringLiteral("field"), KindField},     {QStringLiteral("text"), KindText},
      {QStringLiteral("line"), KindLine},       {QStringLiteral("box"), KindBox},
      {QStringLiteral("picture"), KindPicture}, {QStringLiteral("qrcode"), KindQrCode}};
  const QString element = xml_.name().toString();
  ObjectKind kind = KindText;
  bool found = false;
  for (const auto &k : kinds) {
    if (k.first == element) {
      kind = k.second;
      found = true;
    }
  }
  if (!found) {
    fail(QStringLiteral("unknown report object <%1>").arg(element));
  }
  auto o = std::make_unique<ReportObject>(kind, attr("name").trimmed());
  o->SetLeft(intAttr("left", 0));
  o->SetTop(intAttr("top", 0));
  // Without the attribute the size the object was constructed with stays; height and font size
  // work the same way.
  o->SetWidth(intAttr("width", o->Width()));
  o->SetHeight(intAttr("height", o->Height()));
  o->SetSuppress(boolAttr("suppress", false));
  o->setSuppressIf(attr("suppressIf"));
  o->SetCssClass(attr("cssClass"));
  if (!attr("font").isEmpty()) {
    o->setFontName(attr("font"));
  }
  o->setFontSize(doubleAttr("size", o->fontSize()));
  // NaN fails both tests.
  if (!(o->fontSize() > 0 && o->fontSize() <= 1000)) {
    fail(QStringLiteral("the font size of %1 must be above 0 and at most 1000 points")
             .arg(o->Name()));
  }
  o->setBold(boolAttr("bold", false));
  o->setItalic(boolAttr("italic", false));
  const QString align = attr("align").trimmed().toLower();
  if (!align.isEmpty()) {
    if (align != QLatin1String("left") && align != QLatin1String("center") &&
        align != QLatin1String("right")) {
      fail(QStringLiteral("align=\"%1\" is not left, center or right").arg(align));
    }
    o->setAlignment(align);
  }
  o->setCanGrow(boolAttr("canGrow", false));
  o->setSource(attr("source"));
  // Below 0 is the default; above what a number can show, the most it can.
  o->setDecimals(qBound(-1, intAttr("decimals", -1), kMaxDecimals));
  o->setThousands(boolAttr("thousands", false));
  o->setDateFormat(attr("dateFormat"));
  const QString file = attr("file");
  // Every attribute must be read above this line. It runs for all kinds, as it also moves the
  // stream to the end tag. A child element inside an object makes the parser raise an error, which
  // read() reports.
  const QString content = xml_.readElementText();
  if (kind == KindText) {
    o->SetText(content);
  } else if (kind == KindPicture) {
    QImage image;
    if (!file.isEmpty()) {
      // Relative names start from the template's folder, not the working directory, so a template
      // and its pictures can move together. An absolute name is used unchanged.
      const QString full = QDir(QFileInfo(path_).absolutePath()).filePath(file);
      if (!image.load(full)) {
        fail(QStringLiteral("the picture file %1 of %2 cannot be read")
                 .arg(QDir::toNativeSeparators(full), o->Name()));
      }
    } else if (!content.trimmed().isEmpty()) {
      // Reached only without a file attribute. fromBase64() passes over characters outside its
      // alphabet, so the content may be broken into lines.
      if (!image.loadFromData(QByteArray::fromBase64(content.trimmed().toLatin1()))) {
        fail(QStringLiteral("the picture of %1 cannot be read").arg(o->Name()));
      }
    }
    o->setPicture(image);
  } else if ((kind == KindField || kind == KindQrCode) && o->source().isEmpty()) {
    o->setSource(content.trimmed());
  }
  return o;
}

void TemplateReader::validate() {
  auto &tables = r_.database_.tables_;
  // Gives a table's position in declaration order, ignoring case, or -1 when there is none.
  auto indexOf = [&](const QString &name) {
    for (size_t i = 0; i < tables.size(); ++i) {
      if (tables[i]->Name().compare(name, Qt::CaseInsensitive) == 0) {
        return int(i);
      }
    }
    return -1;
  };
  for (const TableLink &l : r_.links_) {
    const int from = indexOf(l.fromTable);
    const int to = indexOf(l.toTable);
    if (from < 0 || to < 0) {
      fail(QStringLiteral("the link %1.%2 to %3.%4 names a table the report does not have")
               .arg(l.fromTable, l.fromColumn, l.toTable, l.toColumn));
    }
    // Keeps every link pointing forward, so links cannot form a circle and the main table at
    // position 0 is never a target. With RepairOrders at 0 and Customers at 1, a link from
    // RepairOrders to Customers passes; the reverse, or a table linked to itself, is refused.
    if (from >= to) {
      fail(QStringLiteral("the link to %1 must come from a table declared before it")
               .arg(l.toTable));
    }
  }
  // Level 0 means no group and is refused for group headers and footers. With two groups, levels 1
  // and 2 pass and 3 fails; with none, any group header or footer fails.
  for (const auto &s : r_.sections_) {
    if (s->groupLevel() < 0 || s->groupLevel() > r_.groups_.size() ||
        ((s->kind() == SectionKind::GroupHeader || s->kind() == SectionKind::GroupFooter) &&
         s->groupLevel() == 0)) {
      fail(QStringLiteral("the section %1 belongs to group %2, which the report does not have")
               .arg(s->Name())
               .arg(s->groupLevel()));
    }
  }
}

// Called by Application::OpenReport.
void readTemplate(Report &report, const QString &path) {
  // When this throws, the report may already hold the parts read before the failure.
  TemplateReader::read(report, path);
}

} // namespace reportengine
