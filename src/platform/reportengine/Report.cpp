/*
 * Opens reports, lets callers look up and change their parts by name, and turns them into rendered
 * documents, PDF files or print jobs. OpenReport fills a Report from its template and gives it the
 * application's row source factory and print backend. Each output path then runs renderReport:
 * render returns the document, while PrintOut and ExportToPdf pass a sink that paints each page
 * into a PdfStream as soon as it is laid out. PdfStream writes under a passing name and renames on
 * finish. Paper, orientation and printer must be chosen before printing or exporting, because the
 * page size is fixed when the stream is created.
 */
#include "platform/reportengine/Report.h"

#include "platform/files/DurableFiles.h"
#include "platform/reportengine/Document.h"
#include "platform/reportengine/PaperCodes.h"
#include "platform/reportengine/PrintBackend.h"
#include "platform/reportengine/ReportContext.h"
#include "platform/reportengine/RowSource.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>

namespace reportengine {

void readTemplate(Report &report, const QString &path);

// ---------------------------------------------------------------- small parts

QString ConnectionPropertyList::Item(const QString &name) const {
  // The first match wins, ignoring case. An absent name gives a null string, which isEmpty()
  // cannot tell from an item stored with an empty value.
  for (const auto &p : items_) {
    if (p.first.compare(name, Qt::CaseInsensitive) == 0) {
      return p.second;
    }
  }
  return QString();
}

Table *ReportDatabase::table(const QString &name) const {
  for (const auto &t : tables_) {
    // Only the requested name is trimmed, so " orders " finds a table named "Orders". The database
    // keeps ownership of the table behind the returned pointer.
    if (t->Name().compare(name.trimmed(), Qt::CaseInsensitive) == 0) {
      return t.get();
    }
  }
  return nullptr;
}

void FormulaField::SetText(const QString &text) {
  text_ = text;
  // The cached parse belongs to the old text and must go with it. This also ends the life of any
  // reference that parsed() returned earlier.
  parsed_.reset();
  // The report-wide counter moves on every text change, so results worked out from the older text
  // can be told apart from current ones.
  ++report_->formulaGeneration_;
}

const Formula &FormulaField::parsed() const {
  // Parsing waits until the formula is first needed and is then reused until SetText drops it.
  if (!parsed_) {
    parsed_ = std::make_unique<Formula>(Formula::parse(text_));
  }
  return *parsed_;
}

QVariant FormulaField::Value() const {
  // While a context is active the formula is evaluated there, against that context's state.
  // Otherwise a temporary context is built for this one call, and the result is turned into a
  // QVariant before that context is destroyed.
  FormulaContext *active = report_->activeContext();
  try {
    if (active) {
      return active->formula(name_).toVariant();
    }
    ReportContext idle(*report_);
    return idle.formula(name_).toVariant();
  } catch (const FormulaError &e) {
    // Callers of the report see ReportError only, so a formula failure is passed on with its
    // message under that type.
    throw ReportError(e.message());
  }
}

ReportObject *Section::object(const QString &name) const {
  for (const auto &o : objects_) {
    if (o->Name().compare(name, Qt::CaseInsensitive) == 0) {
      return o.get();
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------- objects by name

void ReportObject::SetText(const QString &text) {
  // A text object owns its wording, so it is replaced outright. Other kinds keep their source
  // untouched and get an override beside it, which setting the "source" property switches off
  // again.
  if (kind_ == KindText) {
    text_ = text;
  } else {
    hasOverride_ = true;
    overrideText_ = text;
  }
}

QVariant ReportObject::Property(const QString &name) const {
  // Names are matched trimmed and in lower case, so " FontSize " reads the same value as
  // "fontsize". SetProperty uses the same form.
  const QString n = name.trimmed().toLower();
  if (n == QLatin1String("kind")) {
    return int(kind_);
  }
  if (n == QLatin1String("name")) {
    return name_;
  }
  if (n == QLatin1String("left")) {
    return left_;
  }
  if (n == QLatin1String("top")) {
    return top_;
  }
  if (n == QLatin1String("width")) {
    return width_;
  }
  if (n == QLatin1String("height")) {
    return height_;
  }
  if (n == QLatin1String("suppress")) {
    return suppress_;
  }
  if (n == QLatin1String("cssclass")) {
    return cssClass_;
  }
  if (n == QLatin1String("text")) {
    return Text();
  }
  if (n == QLatin1String("source")) {
    return source_;
  }
  if (n == QLatin1String("suppressif")) {
    return suppressIf_;
  }
  if (n == QLatin1String("cangrow")) {
    return canGrow_;
  }
  if (n == QLatin1String("fontname")) {
    return fontName_;
  }
  if (n == QLatin1String("fontsize")) {
    return fontSize_;
  }
  if (n == QLatin1String("bold")) {
    return bold_;
  }
  if (n == QLatin1String("italic")) {
    return italic_;
  }
  if (n == QLatin1String("alignment")) {
    return alignment_;
  }
  if (n == QLatin1String("decimals")) {
    return decimals_;
  }
  if (n == QLatin1String("dateformat")) {
    return dateFormat_;
  }
  if (n == QLatin1String("formattedpicture")) {
    return formattedPicture_;
  }
  // An unknown name gives an invalid QVariant, which differs from a known property that happens to
  // be empty.
  return QVariant();
}

static bool twipsOf(const QVariant &v, int *out) {
  bool ok = false;
  const double d = v.toDouble(&ok);
  // The limit of 1e9 lies below the largest int, 2147483647, so a large value is refused here
  // instead of overflowing in qRound.
  if (!ok || d < -1e9 || d > 1e9) {
    return false;
  }
  *out = qRound(d);
  return true;
}

static bool truthOf(const QVariant &v, bool *out) {
  // Strings are handled apart because QVariant::toBool takes nearly all non-empty text as true,
  // even "0.0". Here "0.0" is false, "2" is true, and "True" is matched whatever its case.
  if (v.typeId() == QMetaType::QString) {
    const QString s = v.toString().trimmed().toLower();
    if (s == QLatin1String("true") || s == QLatin1String("false")) {
      *out = s == QLatin1String("true");
      return true;
    }
    bool ok = false;
    const double d = s.toDouble(&ok);
    *out = d != 0.0;
    return ok;
  }
  if (!v.canConvert<bool>()) {
    return false;
  }
  *out = v.toBool();
  return true;
}

bool ReportObject::SetProperty(const QString &name, const QVariant &value) {
  const QString n = name.trimmed().toLower();
  // An invalid value is refused before any field is touched. "kind" and "name" can be read through
  // Property but match no branch here, so setting them returns false.
  if (!value.isValid()) {
    return false;
  }
  // The pointer picks the field to write, so the four measures share one conversion and one range
  // check.
  int *twips = n == QLatin1String("left")     ? &left_
               : n == QLatin1String("top")    ? &top_
               : n == QLatin1String("width")  ? &width_
               : n == QLatin1String("height") ? &height_
                                              : nullptr;
  if (twips) {
    int v = 0;
    // Positions may be negative but sizes may not: -5 is stored for "left" and refused for
    // "width", which keeps its old value.
    if (!twipsOf(value, &v) || (v < 0 && twips != &left_ && twips != &top_)) {
      return false;
    }
    *twips = v;
    return true;
  }
  bool *flag = n == QLatin1String("suppress")  ? &suppress_
               : n == QLatin1String("cangrow") ? &canGrow_
               : n == QLatin1String("bold")    ? &bold_
               : n == QLatin1String("italic")  ? &italic_
                                               : nullptr;
  if (flag) {
    return truthOf(value, flag);
  }
  if (n == QLatin1String("text")) {
    // Going through SetText keeps the distinction between a text object's own wording and an
    // override on other kinds.
    SetText(value.toString());
    return true;
  }
  if (n == QLatin1String("cssclass")) {
    cssClass_ = value.toString();
    return true;
  }
  if (n == QLatin1String("source")) {
    source_ = value.toString();
    // A new source takes effect only if an earlier override no longer hides it.
    hasOverride_ = false;
    return true;
  }
  if (n == QLatin1String("suppressif")) {
    suppressIf_ = value.toString();
    return true;
  }
  if (n == QLatin1String("dateformat")) {
    dateFormat_ = value.toString();
    return true;
  }
  if (n == QLatin1String("fontname")) {
    fontName_ = value.toString();
    return true;
  }
  if (n == QLatin1String("fontsize")) {
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok || !(d > 0 && d <= 1000)) { // NaN fails too
      return false;
    }
    fontSize_ = d;
    return true;
  }
  if (n == QLatin1String("alignment")) {
    const QString a = value.toString().trimmed().toLower();
    // Only these three words are accepted, and the trimmed lower-case form is what gets stored: "
    // Center " becomes "center". Anything else leaves the old alignment in place.
    if (a != QLatin1String("left") && a != QLatin1String("center") && a != QLatin1String("right")) {
      return false;
    }
    alignment_ = a;
    return true;
  }
  if (n == QLatin1String("decimals")) {
    bool ok = false;
    const int d = value.toInt(&ok);
    if (!ok || d > kMaxDecimals) {
      return false;
    }
    decimals_ = d;
    return true;
  }
  if (n == QLatin1String("formattedpicture")) {
    const QImage image = value.value<QImage>();
    // A value that cannot be turned into a QImage arrives as a null image, so this check keeps the
    // existing picture from being wiped.
    if (image.isNull()) {
      return false;
    }
    formattedPicture_ = image;
    return true;
  }
  return false;
}

bool ReportObject::Invoke(const QString &method, const QVariantList &arguments) {
  // SetText with exactly one argument is the only method reachable by name. Any other name or
  // argument count returns false and changes nothing.
  if (method.trimmed().compare(QLatin1String("SetText"), Qt::CaseInsensitive) == 0 &&
      arguments.size() == 1) {
    SetText(arguments.first().toString());
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- Report

Report::Report() = default;
Report::~Report() = default;

FormulaField *Report::formulaField(const QString &name) const {
  // The key must be built exactly as in addFormulaField, trimmed and case-folded, or lookups would
  // miss.
  return formulasByName_.value(name.trimmed().toCaseFolded(), nullptr);
}

void Report::addFormulaField(const QString &name, const QString &text) {
  formulas_.push_back(std::make_unique<FormulaField>(this, name, text));
  const QString key = name.trimmed().toCaseFolded();
  // With duplicate names the first formula stays the one found by name, while later ones are still
  // kept in formulas_. The raw pointer in the index stays valid when the vector grows, because the
  // vector moves only the unique_ptr and not the field.
  if (!formulasByName_.contains(key)) {
    formulasByName_.insert(key, formulas_.back().get());
  }
}

Section *Report::section(const QString &name) const {
  for (const auto &s : sections_) {
    if (s->Name().compare(name, Qt::CaseInsensitive) == 0) {
      return s.get();
    }
  }
  return nullptr;
}

void Report::SelectPrinter(const QString &driverName, const QString &printerName,
                           const QString &portName) {
  driverName_ = driverName;
  printerName_ = printerName;
  portName_ = portName;
}

QString Report::PrinterName() const {
  // A chosen printer wins. Without one the backend is asked on each call and the answer is not
  // stored, so a changed default is picked up; without a backend the result is empty.
  if (!printerName_.isEmpty() || !backend_) {
    return printerName_;
  }
  return backend_->defaultPrinterName();
}

void Report::SetUserPaperSize(int length, int width) {
  // Length comes first, then width. Both count printer dots, which pageSizeTwips converts with the
  // printer's resolution.
  userLength_ = length;
  userWidth_ = width;
}

QSizeF Report::pageSizeTwips() const {
  QSizeF size(page_.widthTwips, page_.heightTwips);
  // User paper falls back to the template's page size when a dimension, the backend or a usable
  // resolution is absent.
  if (paperSize_ == PaperUser) {
    if (userLength_ > 0 && userWidth_ > 0 && backend_) {
      const int dpi = backend_->resolution(PrinterName());
      if (dpi > 0) {
        // Dots become twips at 1440 to the inch: at 600 dpi, a width of 5100 gives 12240 twips
        // (8.5 inches) and a length of 6600 gives 15840 (11 inches).
        size = QSizeF(userWidth_ * 1440.0 / dpi, userLength_ * 1440.0 / dpi);
      }
    }
  } else {
    size = pageSizeForPaperCode(paperSize_).size(QPageSize::Inch) * 1440.0;
  }
  const bool wide = size.width() > size.height();
  // The sides are swapped only when the shape disagrees with the orientation: 12240 by 15840 in
  // landscape becomes 15840 by 12240, while a size that is already wide stays as it is.
  if ((orientation_ == OrientationLandscape) != wide) {
    size.transpose();
  }
  return size;
}

void Report::setRowSourceFactory(std::shared_ptr<RowSourceFactory> factory) {
  rowSources_ = std::move(factory);
}

void Report::setPrintBackend(std::shared_ptr<PrintBackend> backend) {
  backend_ = std::move(backend);
}

std::shared_ptr<RenderedDocument> Report::render() {
  // A report that was given no factory gets the Qt SQL one on first use and keeps it for later
  // runs.
  if (!rowSources_) {
    rowSources_ = makeQtSqlRowSourceFactory();
  }
  return renderReport(*this, *rowSources_);
}

// ---------------------------------------------------------------- PDF

namespace {

// The PDF file being written. QPdfWriter says nothing of a write that fails
// (a full disk): every byte it hands over is counted, and a refused one is
// noted, so that a cut file is known for one.
class PdfFile : public QFile {
public:
  using QFile::QFile;
  // Everything handed over reached the file and the file is closed.
  bool closeWhole() {
    // Clearing errno first stops reason() from reporting a code left by some earlier, unrelated
    // call.
    errno = 0;
    // QFile may hold small writes in its buffer, so a full disk can first show itself in this
    // flush.
    bool whole = !failed_ && flush() && error() == QFile::NoError;
    if (!whole && why_.isEmpty()) {
      why_ = reason();
    }
    errno = 0;
    close();
    // Closing can fail too, and the size on disk must match the count: 10000 bytes handed over but
    // 9000 in the file means it is not whole.
    whole = whole && error() == QFile::NoError && QFileInfo(fileName()).size() == produced_;
    if (!whole && why_.isEmpty()) {
      why_ =
          error() != QFile::NoError ? reason() : QStringLiteral("the file was not written whole");
    }
    return whole;
  }
  QString why() const { return why_; }

protected:
  qint64 writeData(const char *data, qint64 length) override {
    errno = 0;
    const qint64 written = QFile::writeData(data, length);
    // Counts the bytes asked for, not those accepted, so that a short write leaves the count above
    // the file's size.
    produced_ += length;
    // Only the first failure sets the reason, since later ones are usually its consequences.
    if (written != length && !failed_) {
      failed_ = true;
      why_ = reason();
    }
    return written;
  }

private:
  // The system's words where it gave any: a write that the disk took only in
  // part (it became full, or the file reached its size limit) leaves the file
  // with no reason of its own ("Unknown error").
  QString reason() const {
    // Read errno before calling anything else that might overwrite it.
    const int code = errno;
    return code != 0 ? QString::fromLocal8Bit(std::strerror(code)) : errorString();
  }

  qint64 produced_ = 0;
  bool failed_ = false;
  QString why_;
};

// A PDF file written page by page as the layout finishes them, under a
// passing name beside the file (`partial`, or the file's name with
// ".partial"): an existing file is replaced only by a finished one, and a
// failed layout or a file that could not be written whole leaves nothing of
// its own behind.
class PdfStream {
public:
  PdfStream(const QString &path, const QString &title, const QSizeF &pageSizeTwips,
            const QString &partial = QString())
      : path_(path), partial_(partial.isEmpty() ? path + QStringLiteral(".partial") : partial),
        title_(title), size_(pageSizeTwips) {}
  ~PdfStream() {
    // The file has to be closed before it is removed, as Windows does not delete an open one.
    // After a successful finish the passing name is already gone and the removal does nothing.
    restart();
    QFile::remove(partial_);
  }
  PdfStream(const PdfStream &) = delete;
  PdfStream &operator=(const PdfStream &) = delete;

  void page(const RenderedPage &page) {
    // Beginning the painter already starts the first page, so newPage is called from the second
    // page on: three pages take one open and two newPage calls.
    if (!writer_) {
      open();
    } else {
      writer_->newPage();
    }
    RenderedDocument::paint(painter_, page);
  }

  // Ends the file being written (true when it was written whole).
  bool restart() {
    bool ended = true;
    if (painter_.isActive()) {
      // The order matters: ending the painter makes the writer put out the closing part of the
      // PDF, and the writer must be gone before the file it points to.
      ended = painter_.end();
    }
    writer_.reset();
    if (file_) {
      // closeWhole stands first so that it runs even when the painter failed to end; the other way
      // round, the && would skip it.
      ended = file_->closeWhole() && ended;
      why_ = file_->why();
      file_.reset();
    }
    return ended;
  }

  // streamed: the layout handed its pages over already; otherwise they are
  // painted now.
  void finish(const RenderedDocument &document, bool streamed) {
    if (!streamed) {
      for (int i = 0; i < document.pageCount(); ++i) {
        page(document.pages[i]);
      }
    }
    // A report without pages still opens a writer here, which gives a valid PDF with one blank
    // page instead of no file.
    if (!writer_) {
      open();
    }
    if (!restart() || !QFileInfo(partial_).isFile() || QFileInfo(partial_).size() == 0) {
      QFile::remove(partial_);
      fail(why_);
    }
    // The whole file is on disk before it replaces the one of that name (in
    // one step): after a power loss the name holds the old file or the new.
    QString why;
    if (!durable::renameInto(partial_, path_, &why)) {
      QFile::remove(partial_);
      fail(why);
    }
  }

private:
  [[noreturn]] void fail(const QString &why) const {
    const QString file = QDir::toNativeSeparators(path_);
    throw ReportError(why.isEmpty()
                          ? QStringLiteral("Unable to write the PDF file %1.").arg(file)
                          : QStringLiteral("Unable to write the PDF file %1: %2.").arg(file, why));
  }

  void open() {
    QFile::remove(partial_);
    file_ = std::make_unique<PdfFile>(partial_);
    if (!file_->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      // The message is copied before the file object that holds it is released.
      const QString why = file_->errorString();
      file_.reset();
      fail(why);
    }
    writer_ = std::make_unique<QPdfWriter>(file_.get());
    writer_->setResolution(1440); // one device unit is one twip
    writer_->setCreator(QStringLiteral("MDRINet"));
    writer_->setTitle(title_);
    const QSizeF inches = size_ / 1440.0;
    // The size already has its sides in the right order, so Portrait means no further turning.
    // ExactMatch keeps Qt from swapping in a nearby standard size, and the zero margins put the
    // painter's origin at the paper's corner.
    writer_->setPageLayout(
        QPageLayout(QPageSize(inches, QPageSize::Inch, QString(), QPageSize::ExactMatch),
                    QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    if (!painter_.begin(writer_.get())) {
      restart();
      fail(QString());
    }
  }

  QString path_, partial_, title_;
  QSizeF size_;
  std::unique_ptr<PdfFile> file_;
  std::unique_ptr<QPdfWriter> writer_;
  QPainter painter_;
  QString why_; // why the file last ended could not be written whole
};

} // namespace

void Report::PrintOut(bool promptUser, int copies) {
  Q_UNUSED(promptUser) // unattended: never a dialog
  if (copies < 1) {
    throw ReportError(
        QStringLiteral("The number of copies must be 1 or more, not %1.").arg(copies));
  }
  if (!backend_) {
    throw ReportError(QStringLiteral("No printing is set up for reports."));
  }
  if (!rowSources_) {
    rowSources_ = makeQtSqlRowSourceFactory();
  }
  // The pages go into a PDF file as they are laid out, and the file to the
  // printer: a long report is never held whole.
  QTemporaryDir folder(QDir(QDir::tempPath()).filePath(QStringLiteral("mdr-print-XXXXXX")));
  if (!folder.isValid()) {
    throw ReportError(QStringLiteral("Unable to lay out the pages for the printer: %1")
                          .arg(folder.errorString()));
  }
  const QString pdf = folder.filePath(QStringLiteral("job.pdf"));
  std::shared_ptr<RenderedDocument> document;
  {
    // The inner scope ends the stream before the file goes to the backend.
    PdfStream stream(pdf, QFileInfo(filePath_).completeBaseName(), pageSizeTwips());
    // The first callback paints a finished page. The second drops what was written so far, and the
    // next page then opens a fresh file. Both refer to the stream, which must outlive the
    // renderReport call.
    PageSink sink{[&](RenderedPage &&page) { stream.page(page); }, [&] { stream.restart(); }};
    document = renderReport(*this, *rowSources_, &sink);
    stream.finish(*document, true);
  }
  PrintRequest request;
  request.printerName = PrinterName();
  request.driverName = driverName_;
  request.portName = portName_;
  request.paperSource = paperSource_;
  request.paperSize = paperSize_;
  request.orientation = orientation_;
  request.userPaperLength = userLength_;
  request.userPaperWidth = userWidth_;
  request.duplex = duplex_;
  // The PDF holds the pages once; the number of copies is left to the backend.
  request.copies = copies;
  request.documentName = QFileInfo(filePath_).completeBaseName();
  backend_->printPdf(request, *document, pdf);
}

// The pages go into the file as they are laid out, so that a long report
// does not hold all of them at once.
void Report::ExportToPdf(const QString &path, const QString &workPath) {
  if (!rowSources_) {
    rowSources_ = makeQtSqlRowSourceFactory();
  }
  // An empty workPath makes the stream use the target path with ".partial" added.
  PdfStream pdf(path, QFileInfo(filePath_).completeBaseName(), pageSizeTwips(), workPath);
  PageSink sink{[&](RenderedPage &&page) { pdf.page(page); }, [&] { pdf.restart(); }};
  const std::shared_ptr<RenderedDocument> document = renderReport(*this, *rowSources_, &sink);
  pdf.finish(*document, true);
}

void writePdf(const RenderedDocument &document, const QString &path, const QString &title) {
  // The page size comes from the finished document, so later changes to a report's paper do not
  // affect it. Passing false below makes finish paint the stored pages.
  PdfStream pdf(path, title, document.pageSize);
  pdf.finish(document, false);
}

// ---------------------------------------------------------------- Application

Application::Application()
    : rowSources_(makeQtSqlRowSourceFactory()), backend_(makeSystemPrintBackend()) {}

Application::~Application() = default;

std::unique_ptr<Report> Application::OpenReport(const QString &path, int openMethod) {
  Q_UNUSED(openMethod)
  auto report = std::make_unique<Report>();
  report->filePath_ = path;
  // If reading the template throws, the unique_ptr frees the half-filled report and the caller
  // gets none.
  readTemplate(*report, path);
  // Reports opened by the same application share one factory and one backend, and the shared
  // pointers keep both alive even if the application object goes first.
  report->setRowSourceFactory(rowSources_);
  report->setPrintBackend(backend_);
  return report;
}

} // namespace reportengine
