#pragma once
// The report engine's object model: an opened template (Report) with its
// tables and their connection properties, formula fields, record selection,
// sections with their objects, printer and paper settings, printing and PDF
// export. The names follow the operations the form printing and scheduled
// reports call; sizes and positions are in twips (1440 to the inch), printer
// and paper settings in the Windows codes.
//
// Errors of opening, connecting, evaluating, printing and exporting are thrown
// as ReportError; reading or setting an object's property by name answers with
// an invalid value or false instead, so that a caller may skip that one step.
#include "platform/reportengine/Formula.h"
#include "platform/reportengine/ReportError.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPair>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace reportengine {

class Report;
class RowSourceFactory;
class PrintBackend;
class RenderedDocument;

// The named connection properties of one table, in the order they were added.
class ConnectionPropertyList {
public:
  void DeleteAll() { items_.clear(); }
  void Add(const QString &name, const QString &value) { items_.append({name, value}); }
  int Count() const { return int(items_.size()); }
  // The value of the first property of that name (without regard to case); empty when absent.
  QString Item(const QString &name) const;
  const QList<QPair<QString, QString>> &items() const { return items_; }

private:
  QList<QPair<QString, QString>> items_;
};

class Table {
public:
  Table(const QString &name, const QString &location) : name_(name), location_(location) {}
  // The name that formulas use ({Name.Column}).
  QString Name() const { return name_; }
  // The table of the database that is read.
  QString Location() const { return location_; }
  ConnectionPropertyList &ConnectionProperties() { return properties_; }
  const ConnectionPropertyList &ConnectionProperties() const { return properties_; }

private:
  QString name_;
  QString location_;
  ConnectionPropertyList properties_;
};

class ReportDatabase {
public:
  const std::vector<std::unique_ptr<Table>> &Tables() const { return tables_; }
  Table *table(const QString &name) const; // by Name(), without regard to case

private:
  friend class TemplateReader;
  std::vector<std::unique_ptr<Table>> tables_;
};

class FormulaField {
public:
  FormulaField(Report *report, const QString &name, const QString &text)
      : report_(report), name_(name), text_(text) {}
  QString FormulaFieldName() const { return name_; }
  QString Text() const { return text_; }
  void SetText(const QString &text);
  // The value now: while a section is formatted, for the current record and
  // group; otherwise without a record. Throws ReportError for a malformed
  // formula or one that cannot be evaluated.
  QVariant Value() const;

  const Formula &parsed() const;

private:
  Report *report_;
  QString name_;
  QString text_;
  mutable std::unique_ptr<Formula> parsed_;
};

// Kind codes of report objects (the first three are the runtime's own values).
enum ObjectKind : int {
  KindField = 1,
  KindText = 2,
  KindLine = 3,
  KindBox = 4,
  KindPicture = 6,
  KindQrCode = 12,
};

class ReportObject {
public:
  ReportObject(ObjectKind kind, const QString &name) : kind_(kind), name_(name) {}

  // Late-bound access by property name, without regard to case: "Kind",
  // "Name", "Left", "Top", "Width", "Height", "Suppress", "CssClass", "Text",
  // "Source", "CanGrow", "FontName", "FontSize", "Bold", "Italic",
  // "Alignment" ("left", "center", "right"), "Decimals", "DateFormat", "SuppressIf".
  // An unknown name gives an invalid QVariant / false.
  QVariant Property(const QString &name) const;
  bool SetProperty(const QString &name, const QVariant &value);
  // Late-bound method call: "SetText"(text).
  bool Invoke(const QString &method, const QVariantList &arguments);

  int Kind() const { return kind_; }
  QString Name() const { return name_; }
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Suppress() const { return suppress_; }
  QString CssClass() const { return cssClass_; }
  // A text object's text; a field's or QR code's formula source.
  QString Text() const { return kind_ == KindText ? text_ : source_; }
  void SetLeft(int twips) { left_ = twips; }
  void SetTop(int twips) { top_ = twips; }
  void SetWidth(int twips) { width_ = twips; }
  void SetHeight(int twips) { height_ = twips; }
  void SetSuppress(bool suppress) { suppress_ = suppress; }
  void SetCssClass(const QString &cssClass) { cssClass_ = cssClass; }
  // A text object shows the text from now on; a field or QR code shows it
  // instead of its value.
  void SetText(const QString &text);
  // The picture a picture object shows from now on (the designed one when null).
  void SetFormattedPicture(const QImage &picture) { formattedPicture_ = picture; }
  QImage FormattedPicture() const { return formattedPicture_; }

  // Design properties set by the template reader.
  QString source() const { return source_; }
  void setSource(const QString &formula) { source_ = formula; }
  QString suppressIf() const { return suppressIf_; }
  void setSuppressIf(const QString &formula) { suppressIf_ = formula; }
  bool canGrow() const { return canGrow_; }
  void setCanGrow(bool on) { canGrow_ = on; }
  QString fontName() const { return fontName_; }
  void setFontName(const QString &family) { fontName_ = family; }
  double fontSize() const { return fontSize_; }
  void setFontSize(double points) { fontSize_ = points; }
  bool bold() const { return bold_; }
  void setBold(bool on) { bold_ = on; }
  bool italic() const { return italic_; }
  void setItalic(bool on) { italic_ = on; }
  QString alignment() const { return alignment_; }
  void setAlignment(const QString &a) { alignment_ = a.toLower(); }
  int decimals() const { return decimals_; }
  void setDecimals(int d) { decimals_ = d; }
  bool thousands() const { return thousands_; }
  void setThousands(bool on) { thousands_ = on; }
  // A date mask ("M/d/yyyy", "dd.MM.yyyy h:mm"): the value is shown as a date;
  // a number is taken as the shop database's day number (days since
  // 30 December 1899, the time as the fraction).
  QString dateFormat() const { return dateFormat_; }
  void setDateFormat(const QString &mask) { dateFormat_ = mask; }
  QImage picture() const { return picture_; }
  void setPicture(const QImage &image) { picture_ = image; }
  bool hasOverrideText() const { return hasOverride_; }
  QString overrideText() const { return overrideText_; }

private:
  ObjectKind kind_;
  QString name_;
  int left_ = 0;
  int top_ = 0;
  int width_ = 1440;
  int height_ = 240;
  bool suppress_ = false;
  QString cssClass_;
  QString text_;
  QString source_;
  QString suppressIf_;
  bool canGrow_ = false;
  QString fontName_ = QStringLiteral("DejaVu Sans");
  double fontSize_ = 10.0;
  bool bold_ = false;
  bool italic_ = false;
  QString alignment_ = QStringLiteral("left");
  int decimals_ = -1;
  bool thousands_ = false;
  QString dateFormat_;
  QImage picture_;
  QImage formattedPicture_;
  bool hasOverride_ = false;
  QString overrideText_;
};

enum class SectionKind {
  ReportHeader,
  PageHeader,
  GroupHeader,
  Details,
  GroupFooter,
  PageFooter,
  ReportFooter
};

class Section : public QObject {
  Q_OBJECT
public:
  Section(SectionKind kind, const QString &name, int groupLevel = 0)
      : kind_(kind), name_(name), groupLevel_(groupLevel) {}

  QString Name() const { return name_; }
  SectionKind kind() const { return kind_; }
  // 1 for the outermost group; 0 for sections that are not group sections.
  int groupLevel() const { return groupLevel_; }
  int Height() const { return height_; }
  void SetHeight(int twips) { height_ = twips; }
  bool Suppress() const { return suppress_; }
  void SetSuppress(bool on) { suppress_ = on; }
  QString suppressIf() const { return suppressIf_; }
  void setSuppressIf(const QString &formula) { suppressIf_ = formula; }

  const std::vector<std::unique_ptr<ReportObject>> &ReportObjects() const { return objects_; }
  ReportObject *object(const QString &name) const; // by name, without regard to case
  void addObject(std::unique_ptr<ReportObject> object) { objects_.push_back(std::move(object)); }

signals:
  // Raised before each instance of the section is laid out, while printing or
  // exporting; a receiver may change the section's objects and pictures.
  void Format(reportengine::Section *section);

private:
  SectionKind kind_;
  QString name_;
  int groupLevel_;
  int height_ = 0;
  bool suppress_ = false;
  QString suppressIf_;
  std::vector<std::unique_ptr<ReportObject>> objects_;
};

// A link from a column of one table to a column of a table read after it.
struct TableLink {
  QString fromTable, fromColumn, toTable, toColumn;
  bool inner = false; // false: rows without a match keep the linked table empty
};

struct SortField {
  QString formula;
  bool descending = false;
};

// Windows codes used by the printer and paper settings.
enum : int { PaperUser = 256, OrientationPortrait = 1, OrientationLandscape = 2 };

class Report {
public:
  Report();
  ~Report();
  Report(const Report &) = delete;
  Report &operator=(const Report &) = delete;

  QString filePath() const { return filePath_; }

  ReportDatabase &Database() { return database_; }
  const std::vector<std::unique_ptr<FormulaField>> &FormulaFields() const { return formulas_; }
  FormulaField *formulaField(const QString &name) const; // trimmed, without regard to case
  QString RecordSelectionFormula() const { return selection_; }
  void SetRecordSelectionFormula(const QString &formula) { selection_ = formula; }
  const std::vector<std::unique_ptr<Section>> &Sections() const { return sections_; }
  Section *section(const QString &name) const;

  // Printer and paper, in the Windows codes.
  void SelectPrinter(const QString &driverName, const QString &printerName,
                     const QString &portName);
  // The selected printer; the print backend's default printer when none was selected.
  QString PrinterName() const;
  QString DriverName() const { return driverName_; }
  QString PortName() const { return portName_; }
  int PaperSource() const { return paperSource_; }
  void SetPaperSource(int code) { paperSource_ = code; }
  int PaperSize() const { return paperSize_; }
  void SetPaperSize(int code) { paperSize_ = code; }
  int PaperOrientation() const { return orientation_; }
  void SetPaperOrientation(int code) { orientation_ = code; }
  // Length and width of the user-defined paper (paper size 256) in pixels of the selected printer.
  void SetUserPaperSize(int length, int width);
  int UserPaperLength() const { return userLength_; }
  int UserPaperWidth() const { return userWidth_; }
  // Duplex printing in the Windows codes: 1 single-sided, 2 long edge, 3 short edge.
  int PrinterDuplex() const { return duplex_; }
  void SetPrinterDuplex(int code) { duplex_ = code; }

  // Prints on the selected printer without a dialog (a print dialog is never
  // shown: the program runs unattended) and returns when the job was handed on.
  void PrintOut(bool promptUser = false, int copies = 1);
  // Writes the report as a PDF file. It is written under `workPath` (by
  // default the file's name with ".partial") and takes its name only once
  // it was written whole; a failed layout or write leaves neither file.
  void ExportToPdf(const QString &path, const QString &workPath = QString());
  // Lays the report out (Format events included) without printing it.
  std::shared_ptr<RenderedDocument> render();

  void setRowSourceFactory(std::shared_ptr<RowSourceFactory> factory);
  void setPrintBackend(std::shared_ptr<PrintBackend> backend);
  std::shared_ptr<PrintBackend> printBackend() const { return backend_; }

  // Design settings read from the template.
  struct PageSetup {
    int widthTwips = 12240; // used for the user-defined paper size without printer pixels
    int heightTwips = 15840;
    int marginLeft = 720, marginTop = 720, marginRight = 720, marginBottom = 720;
  };
  const PageSetup &pageSetup() const { return page_; }
  const QList<TableLink> &links() const { return links_; }
  const QList<QString> &groupFormulas() const { return groups_; }
  const QList<SortField> &sortFields() const { return sorts_; }
  // The page size in twips for the current paper size and orientation.
  QSizeF pageSizeTwips() const;

  // The evaluation context of the layout under way (null outside of it).
  FormulaContext *activeContext() const { return active_; }
  void setActiveContext(FormulaContext *context) { active_ = context; }
  // Counts the changes of formula field texts: a value worked out before a
  // change is not used after it.
  quint64 formulaGeneration() const { return formulaGeneration_; }

private:
  friend class TemplateReader;
  friend class Application;
  friend class FormulaField;
  quint64 formulaGeneration_ = 0;
  QString filePath_;
  ReportDatabase database_;
  std::vector<std::unique_ptr<FormulaField>> formulas_;
  // The formula fields by their trimmed, case-folded names (the first of
  // two with one name); a report's formulas refer to each other by name at
  // every evaluation.
  QHash<QString, FormulaField *> formulasByName_;
  void addFormulaField(const QString &name, const QString &text);
  QString selection_;
  std::vector<std::unique_ptr<Section>> sections_;
  QList<TableLink> links_;
  QList<QString> groups_;
  QList<SortField> sorts_;
  PageSetup page_;
  QString driverName_, printerName_, portName_;
  int paperSource_ = 15;
  int paperSize_ = 1;
  int orientation_ = OrientationPortrait;
  int userLength_ = 0;
  int userWidth_ = 0;
  int duplex_ = 1;
  std::shared_ptr<RowSourceFactory> rowSources_;
  std::shared_ptr<PrintBackend> backend_;
  FormulaContext *active_ = nullptr;
};

// Opens report templates; gives each report the data access and print
// backend it was set up with.
class Application {
public:
  Application();
  ~Application();

  // Fails (ReportError) when the file is missing or is not a template of this
  // engine (an old binary template, say). The open method is accepted for the
  // callers' sake; every value opens the file in the same way.
  std::unique_ptr<Report> OpenReport(const QString &path, int openMethod = 1);

  void setRowSourceFactory(std::shared_ptr<RowSourceFactory> factory) {
    rowSources_ = std::move(factory);
  }
  void setPrintBackend(std::shared_ptr<PrintBackend> backend) { backend_ = std::move(backend); }
  std::shared_ptr<PrintBackend> printBackend() const { return backend_; }

private:
  std::shared_ptr<RowSourceFactory> rowSources_;
  std::shared_ptr<PrintBackend> backend_;
};

} // namespace reportengine
