/*
 * Publishes the shop's repair orders as script files that look-up pages can search without
 * reaching the database. ProcessWebSiteRepairStatus reads the settings into a WebSiteRun and the
 * gWeb globals, prepares the logo and shop facts, has the pages and scripts written to a work
 * folder, and hands them to DistributeWebFiles. An order or customer account becomes a text
 * record, sealed under keys derived from identifiers its owner knows. Settings come first, since
 * the salt and the extended look-up shape what follows. BeginWebFile lists a file before it is
 * written, so that a failed run can delete what it made.
 */
#include "website/mod35ProcessWebSiteRepairStatus.h"

#include "app/AppGlobals.h"
#include "app/ProcessQueue.h"
#include "app/QueueRunner.h"
#include "app/mod35Scheduler.h"
#include "core/clsMath.h"
#include "database/Ado.h"
#include "database/AdoError.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "environment/Paths.h"
#include "environment/clsEncryptionLegacy.h"
#include "environment/clsMDRFileFolders.h"
#include "environment/mod35General.h"
#include "shopenv/mod35Language.h"
#include "shopenv/mod35Security.h"
#include "website/WebDistribution.h"
#include "website/WebLineWriter.h"
#include "website/WebLogo.h"
#include "website/WebPages.h"
#include "website/WebPhrases.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <iterator>
#include <map>

namespace mod35ProcessWebSiteRepairStatus {

// These globals outlive a run, unlike the WebSiteRun. readSettings, prepareLogo and shopFacts set
// them anew, so those three must run before anything that reads them.
int gWebDestinationType = 0;
QString gWebUpdateInterval;
int gWebUpdateMinutes = 60;
QString gWebLogoFileName;
int gWebLogoWidth = 0;
QString gWebAddressBlock;
QString gWebContactLabels;
QString gWebContactValues;

namespace {

// Makes three empty arrays. It has to stay the first line of a data script, ahead of the
// parameters and the entries.
const QString kDataScriptHead = QStringLiteral("r=new Array(); n=new Array(); d=new Array();");

void log(const QString &message, int level = 2) {
  mod35Scheduler::WriteProcessLog(message, level, -1, mod35Scheduler::LogInformation, 0, QString());
}

QString quoted(const QString &text) {
  return QLatin1Char('"') + text + QLatin1Char('"');
}

// Null and Empty both become an empty string, so that callers need only test isEmpty().
QString textOf(const rt::Variant &v) {
  return v.isNull() || v.isEmpty() ? QString() : rt::TextOf(v);
}

rt::Variant option(const char *name, const rt::Variant &def) {
  const rt::Variant v =
      mod35Scheduler::GetQueueProcessOption(mdrapp::ptWebSite, QString::fromLatin1(name), def);
  // A stored Null reads as the default rather than ending the run.
  return v.isNull() ? def : v;
}

// Takes the number by way of ToNumber, because the option may be stored as text; the default goes
// the same way.
int wholeOption(const char *name, int def) {
  return rt::CLng(rt::Variant(gMath().ToNumber(option(name, rt::Variant(def)))));
}

// Null and Empty count as false and never reach ToBoolean.
bool boolOf(const rt::Variant &v) {
  return !v.isNull() && !v.isEmpty() && gMath().ToBoolean(v);
}

// Notes the statement before opening it, so that failRun can log the query when opening it raises.
ado::Recordset lookUp(WebSiteRun &run, const QString &sql) {
  run.CurrentSQL = sql;
  return gShopReadConnection.OpenReadOnly(sql);
}

// Logs at level 1 as a data error and returns: the run goes on, unlike with failRun.
void dataError(const QString &text) {
  mod35Scheduler::WriteProcessLog(QStringLiteral("DATA ERROR: ") + text, 1, -1,
                                  mod35Scheduler::LogDataError, 0, QString());
}

QString base32(double number) {
  return gEncryptionLegacy().EncryptNumber(number);
}

// The index of each field a loop reads, found once; reading an index the
// recordset lacks raises as reading the name did.
int columnOf(const ado::Recordset &rs, const char *name) {
  return rs.FieldIndex(QString::fromLatin1(name));
}

// An amount in whole hundredths, cut toward zero; a missing amount is 0 and
// added to the order's problems, which the log names rather than ending the
// publication of every order.
QString hundredths(const rt::Variant &v, const char *column, QStringList *problems) {
  // A missing amount still fills its place with "0", because the figures are told apart by
  // position alone.
  if (v.isNull() || v.isEmpty()) {
    *problems << QStringLiteral("no %1 (published as 0)").arg(QLatin1String(column));
    return QStringLiteral("0");
  }
  // The currency value counts ten-thousandths, so dividing by 100 leaves hundredths: 12.3456 is
  // 123456, which gives 1234. Integer division cuts toward zero, so -0.0199 (-199) gives -1 and
  // not -2.
  const qint64 scaled = rt::CCur(v).scaled; // ten-thousandths
  return base32(double(scaled / 100));
}

// Appends the field's text cleaned for a record (mod35General::CleanWebText).
void appendCleaned(QString *out, const rt::Variant &v, bool lettersAndDigits) {
  if (!v.isNull() && !v.isEmpty()) {
    mod35General::AppendCleanWebText(out, rt::TextOf(v), lettersAndDigits);
  }
}

// Empties the buffer first, so that a Null field leaves it empty and not holding the previous
// order's text. The caller's string is reused from order to order.
void cleanedInto(QString *out, const rt::Variant &v, bool lettersAndDigits) {
  out->resize(0);
  appendCleaned(out, v, lettersAndDigits);
}

// A published line holds no line break: each one inside a field (CR LF, or
// a lone CR or LF) becomes one blank, so that the words it parted stay apart.
// Only the text from `from` on is the field's.
void dropLineBreaks(QString *text, qsizetype from = 0) {
  // `from` must not lie beyond the end of the text, as sliced() requires. Most fields hold no
  // break and leave here without a copy.
  const QStringView field = QStringView(*text).sliced(from);
  if (!field.contains(u'\r') && !field.contains(u'\n')) {
    return;
  }
  // Copied out before truncate() and append() change the string that the view points into.
  QString dropped = field.toString();
  // The pair goes first: were CR and LF replaced singly, "a\r\nb" would get two blanks in place of
  // one.
  dropped.replace(QLatin1String("\r\n"), QLatin1String(" "));
  dropped.replace(QLatin1Char('\r'), QLatin1Char(' '));
  dropped.replace(QLatin1Char('\n'), QLatin1Char(' '));
  text->truncate(from);
  text->append(dropped);
}

// Appends a field of the accounts script's lines: cleaned, without line breaks.
void appendAccountField(QString *line, const rt::Variant &v) {
  // The length before appending marks where the field begins, so that the part of the line already
  // built is not searched again.
  const qsizetype from = line->size();
  appendCleaned(line, v, false);
  dropLineBreaks(line, from);
}

// A date of the list of a customer's repairs in the one form the result
// pages show dates in (mdrf.js): two digits, "/", two digits, "/", the
// year, day and month in the order the data scripts carry them; empty for
// none.
QString PageDateText(const rt::Variant &v) {
  // Text of nothing but blanks counts as no date and does not reach CDate.
  if (v.isNull() || v.isEmpty() || (v.isString() && v.stringValue().trimmed().isEmpty())) {
    return QString();
  }
  // 5 March 2024 gives "03/05/2024" when the month comes first and "05/03/2024" otherwise.
  // DatesMonthFirst decides, so the list agrees with the dates in the data scripts.
  const double d = rt::CDate(v);
  const bool monthFirst = gEncryptionLegacy().DatesMonthFirst();
  return QStringLiteral("%1/%2/%3")
      .arg(monthFirst ? rt::Month(d) : rt::Day(d), 2, 10, QLatin1Char('0'))
      .arg(monthFirst ? rt::Day(d) : rt::Month(d), 2, 10, QLatin1Char('0'))
      .arg(rt::Year(d), 4, 10, QLatin1Char('0'));
}

// Pads a single letter with a blank and cuts longer text: "A" gives "A " and "ABC" gives "AB". The
// order number or the first detail follows directly, with no separator.
QString statusCode(const rt::Variant &letter) {
  return (textOf(letter) + QLatin1Char(' ')).left(2);
}

// *out: the text as UTF-8; ASCII, nearly every record, without the codec.
void utf8Into(QStringView text, QByteArray *out) {
  // Sized for one byte a character, which holds for ASCII only. The first character from 0x80 up
  // drops what was written and converts the whole text again.
  out->resize(text.size());
  char *p = out->data();
  for (const QChar c : text) {
    if (c.unicode() >= 0x80) {
      *out = text.toUtf8();
      return;
    }
    *p++ = char(c.unicode());
  }
}

// A whole number as the identifier texts write it, in *buffer.
QByteArrayView decimal(int n, char (&buffer)[16]) {
  // The view points into the caller's buffer and has no closing zero, so it is good only while
  // that buffer lives unchanged. The longest int, -2147483648, takes 11 of the 16 characters.
  return QByteArrayView(buffer, std::to_chars(buffer, buffer + sizeof buffer, n).ptr - buffer);
}

// Writes one script: array line, salt and iteration count, then the entries. The count must be the
// one the entries were sealed with, since it is published for deriving the same keys. An empty
// list still gives a file, so the set of file names does not depend on the data.
void writeDataScript(WebSiteRun &run, const QString &name, const webpublish::EntryList &entries,
                     int iterations) {
  const QString path = BeginWebFile(run, name);
  OpenCurrentWebFile(path, WebFileKind::Unicode);
  WriteWebLine(kDataScriptHead);
  WriteWebLine(webpublish::ParametersLine(run.SiteSalt, iterations));
  entries.forEachLine([](QByteArrayView line) { WriteWebAsciiLine(line); });
  CloseCurrentWebFile();
  WebYield();
}

// Seals the record under the identifier set into the file, unless a member
// of the set is empty.
void seal(webpublish::EntryList &into, webpublish::KeyDeriver &keys,
          std::initializer_list<webpublish::IdentifierBytes> set, const QByteArray &record,
          int iterations, QByteArray *text) {
  // `text` is only a working buffer, passed in so that its memory is reused over many records. A
  // set with an empty member adds no entry.
  if (webpublish::IdentifierUtf8(set, text)) {
    into.seal(keys.deriveBytes(*text, iterations), record);
  }
}

// The courier code of each shipping method, looked up once per run.
int courierOf(WebSiteRun &run, QHash<QString, int> &couriers, const QString &shipVia) {
  // A method without a courier is remembered as 0, so it too is queried only once.
  auto it = couriers.constFind(shipVia);
  if (it != couriers.constEnd()) {
    return it.value();
  }
  ado::Recordset rs =
      lookUp(run, QStringLiteral("SELECT ShipTracking FROM Shipping ") + gNoLockHint +
                      QStringLiteral("WHERE (ShipVia='") + mod35General::QuoteSQLText(shipVia) +
                      QStringLiteral("') AND (ShipTracking>0)"));
  const int code = rs.Eof() ? 0 : rt::CLng(rs.value(0));
  couriers.insert(shipVia, code);
  return code;
}

// Only what follows the first "~~~~~" of the private notes is published, in capitals and escaped
// for HTML: "call first~~~~~ready" gives "READY". Without the marker nothing is published, which
// keeps the rest of the notes inside the shop.
QString publishedNote(const QString &notes) {
  const QString marker = QStringLiteral("~~~~~");
  const int at = notes.indexOf(marker);
  if (at < 0) {
    return QString();
  }
  return mod35General::EscapeHTML(notes.mid(at + marker.size()).toUpper());
}

} // namespace

// --- Pure parts.

void DeleteWebFile(const QString &path) {
  // A file that is not there is no error, so callers can clear a name without asking first.
  if (!QFileInfo::exists(path)) {
    return;
  }
  // A read-only file cannot be removed on Windows, so the owner's write permission is added before
  // the attempt.
  QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
  if (!QFile::remove(path)) {
    throw rt::RuntimeError(75, QStringLiteral("Unable to delete the file ") + quoted(path));
  }
}

// Words to follow "every": 60 gives "hour", 120 "2 hours", 1 "minute" and 90 "90 minutes", since
// only full hours are written as hours.
QString UpdateIntervalText(int minutes) {
  if (minutes % 60 == 0) {
    const int hours = minutes / 60;
    return hours == 1 ? QStringLiteral("hour") : QString::number(hours) + QStringLiteral(" hours");
  }
  return minutes == 1 ? QStringLiteral("minute")
                      : QString::number(minutes) + QStringLiteral(" minutes");
}

// Drops the folder and the characters that are awkward in a page's link: "My Logo (2).png" becomes
// "My_Logo_2.png". Two different source names can therefore end as the same published name.
QString LogoFileName(const QString &path) {
  QString name = QFileInfo(mdrpath::toInternal(path)).fileName();
  name.replace(QLatin1Char(' '), QLatin1Char('_'));
  for (const char c : {'(', ')', '{', '}'}) {
    name.remove(QLatin1Char(c));
  }
  return name;
}

// The part that must exist before any folder is made: "//server/share/web" gives "//server/share"
// and "/srv/www" gives "/". A relative path, a lone "/" or a share without both names gives an
// empty text, which the caller takes as invalid.
QString DrivePart(const QString &folder) {
  const QString f = mdrpath::toInternal(folder);
  if (f.startsWith(QLatin1String("//"))) {
    const QStringList parts = f.mid(2).split(QLatin1Char('/'));
    if (parts.size() >= 2 && !parts[0].isEmpty() && !parts[1].isEmpty()) {
      return QStringLiteral("//") + parts[0] + QLatin1Char('/') + parts[1];
    }
    return QString();
  }
  if (f.startsWith(QLatin1Char('/')) && f.size() > 1) {
    return QStringLiteral("/");
  }
  return QString();
}

QString WebSiteLink(const QString &address) {
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
  return scheme.match(address).hasMatch() ? address : QStringLiteral("http://") + address;
}

// Uses the last character's code, not its digit value: "7" is code 55 and gives 5, "0" is 48 and
// gives 8, and "A" is 65 and also gives 5. Whatever looks up a reference must choose the file by
// the same sum. An empty reference gives -1, meaning no file.
int ReferenceFileNumber(const QString &cleanedReference) {
  return cleanedReference.isEmpty() ? -1 : cleanedReference.back().unicode() % 10;
}

QString BeginWebFile(WebSiteRun &run, const QString &name) {
  const QString path = run.WebWorkFolder + name;
  // Listed before the file exists, so that cleanUp also finds one left half written.
  run.WebFileList << path;
  ++run.WebFileNumber;
  log(QStringLiteral("Creating web file %1 of %2: ").arg(run.WebFileNumber).arg(run.WebFileTotal) +
      quoted(path));
  mod35Scheduler::ShowProcessProgress(run.WebFileNumber, run.WebFileTotal, true);
  // Clears what an earlier run may have left under this name. The file is not opened here; the
  // caller does that with the returned path.
  DeleteWebFile(path);
  return path;
}

// --- Selections.

QString PublicationCondition(int additionalDays) {
  // An order is published when one of five tests holds: its status is still open by StaEquivalent,
  // its total differs from the amount paid, or its approval, completion or payment lies fewer than
  // the additional days back. Both order queries use this text, so the data scripts and the
  // customers' lists choose by the same rule. The outer brackets are needed, because callers join
  // further conditions with AND.
  const QString n = QString::number(additionalDays);
  return QStringLiteral("(((StaEquivalent<>20) AND (StaEquivalent<>24) AND (StaEquivalent<28)) "
                        "OR (ROGrandTotal<>ROAmountPaid) OR (") +
         mod35General::SQLDaysSince(QStringLiteral("RODateEstimateApproved")) +
         QStringLiteral("<") + n + QStringLiteral(") OR (") +
         mod35General::SQLDaysSince(QStringLiteral("RODateRepairCompleted")) + QStringLiteral("<") +
         n + QStringLiteral(") OR (") + mod35General::SQLDaysSince(QStringLiteral("RODatePaid")) +
         QStringLiteral("<") + n + QStringLiteral("))");
}

// The private notes are selected only for the extended look-up, so the reader must not ask for
// that column otherwise. The inner join to CustInternet leaves out orders whose customer has no
// row there, as well as customers excluded from the web site.
QString OrderDataQuery(bool extendedReferenceLookup, int additionalDays) {
  return QStringLiteral("SELECT RONo,ROReference1,ROReference2,ROReference3,ROSerialNo,"
                        "ROUnderWarranty,ROParts,ROLabor,ROShipping,ROHandling,ROTravel,"
                        "RODiscount,RODate,RODateEstimateCompleted,RODateEstimateApproved,"
                        "RODateEstimatedCompletion,RODateRepairCompleted,ROTax1,ROTax2,ROTax3,"
                        "ROTracking,ROShipVia,StaLetter,ROCustName,ROMake,ROModel") +
         (extendedReferenceLookup ? QStringLiteral(",ROPrivateNotes ") : QStringLiteral(" ")) +
         QStringLiteral("FROM RepairOrders") + gNoLockHint + QStringLiteral(",Statuses") +
         gNoLockHint + QStringLiteral(",CustInternet ") + gNoLockHint +
         QStringLiteral("WHERE (ROStatus=StaNumber) AND ") + PublicationCondition(additionalDays) +
         QStringLiteral(" AND (ROCustNo=CustNo) AND (CustNoAutoWebSiteRepairStatus=0) "
                        "ORDER BY RepairOrders.RONo");
}

// Customers with a password but no row in Customers drop out of this join; WriteAccountsScript
// picks them up from their orders.
QString AccountsQuery() {
  return QStringLiteral("SELECT CustInternet.CustNo, CustName, CustPassword FROM CustInternet") +
         gNoLockHint + QStringLiteral(",Customers ") + gNoLockHint +
         QStringLiteral("WHERE (CustInternet.CustNo=Customers.CustNo) AND (CustPassword<>'') AND "
                        "(CustNoAutoWebSiteRepairStatus=0) ORDER BY CustInternet.CustNo");
}

// One query for two roles: the customer of the order, or the one billed for it. The billing form
// leaves out orders where both are the same, or such an order would be listed twice in one
// account.
QString AccountOrdersQuery(bool billing, int additionalDays) {
  return QStringLiteral("SELECT RepairOrders.RONo, ROReference1, ROReference2, ROSerialNo, "
                        "ROMake, ROModel, ROCustNo, ROBillingNo, ROCustName, RODateRequestedFor, "
                        "RODateRepairCompleted, StaLetter, CustPassword FROM RepairOrders") +
         gNoLockHint + QStringLiteral(",Statuses") + gNoLockHint +
         QStringLiteral(",CustInternet ") + gNoLockHint +
         QStringLiteral("WHERE (ROStatus=StaNumber) AND ") + PublicationCondition(additionalDays) +
         (billing ? QStringLiteral(" AND (ROBillingNo=CustNo) AND (CustPassword<>'') AND "
                                   "(ROBillingNo<>ROCustNo)")
                  : QStringLiteral(" AND (ROCustNo=CustNo) AND (CustPassword<>'')")) +
         QStringLiteral(" AND (CustNoAutoWebSiteRepairStatus=0) "
                        "ORDER BY RepairOrders.ROReference1, RepairOrders.RONo");
}

// --- Order data scripts.

void WriteOrderDataScripts(WebSiteRun &run, webpublish::KeyDeriver &keys) {
  // Reads the orders once, builds a text record for each, seals it under several sets of
  // identifiers into lists held in memory, and writes the scripts after the last order. The files
  // cannot be written as the orders come, since consecutive orders belong to different ones.
  const bool extended = run.ExtendedReferenceLookup;
  // Ten lists by the last digit of the order number. Of the reference lists, 0 to 9 go by
  // ROReference1 and 10 to 19 by ROReference3, the latter filled only for the extended look-up.
  webpublish::EntryList numberFiles[10];
  webpublish::EntryList referenceFiles[20];
  QHash<QString, int> couriers;
  const int it = webpublish::kLookupIterations;

  ado::Recordset rs = lookUp(run, OrderDataQuery(extended, run.AdditionalDays));
  const auto at = [&rs](const char *name) { return columnOf(rs, name); };
  const int orderColumn = at("RONo");
  const int ref1Column = at("ROReference1");
  const int serialColumn = at("ROSerialNo");
  const int ref3Column = at("ROReference3");
  const int warrantyColumn = at("ROUnderWarranty");
  const char *const amountNames[] = {"ROParts",    "ROLabor",  "ROShipping",
                                     "ROHandling", "ROTravel", "RODiscount"};
  const char *const dateNames[] = {"RODate", "RODateEstimateCompleted", "RODateEstimateApproved",
                                   "RODateEstimatedCompletion", "RODateRepairCompleted"};
  const char *const taxNames[] = {"ROTax1", "ROTax2", "ROTax3"};
  int amountColumns[6];
  int dateColumns[5];
  int taxColumns[3];
  std::transform(std::begin(amountNames), std::end(amountNames), amountColumns, at);
  std::transform(std::begin(dateNames), std::end(dateNames), dateColumns, at);
  std::transform(std::begin(taxNames), std::end(taxNames), taxColumns, at);
  const int trackingColumn = at("ROTracking");
  const int shipViaColumn = at("ROShipVia");
  const int statusColumn = at("StaLetter");
  const int detailColumns[] = {at("ROReference2"), at("ROCustName"), at("ROMake"), at("ROModel")};
  // The query lacks this column unless the look-up is extended, and asking for it would raise. The
  // -1 is never used to read, as the notes are read only when extended is set.
  const int notesColumn = extended ? at("ROPrivateNotes") : -1;

  // The texts of one order, their buffers kept from order to order.
  QString ref1, serial, ref3, key, figures, details, stored, record;
  QByteArray ref1Bytes, serialBytes, ref3Bytes, text, numberRecord, referenceRecord;
  const auto ascii = [](const QString &from, QByteArray *to) {
    utf8Into(from, to); // letters and digits only
  };
  // What is wrong with the data of one order: one log line an order names
  // the order and each field.
  QStringList problems;
  for (; !rs.Eof(); rs.MoveNext()) {
    const int orderNo = rt::CLng(rs.value(orderColumn));
    problems.clear();
    cleanedInto(&ref1, rs.value(ref1Column), true);
    cleanedInto(&serial, rs.value(serialColumn), true);
    cleanedInto(&ref3, rs.value(ref3Column), true);

    // Figures: six amounts, five dates, the active taxes.
    const bool warranty = boolOf(rs.value(warrantyColumn));
    // The figures are separated by "Z": each amount ends with one, the dates have one between
    // them, and each tax begins with one. With one active tax that makes 6 + 5 + 1 = 12 figures
    // and 11 separators.
    figures.resize(0);
    for (int k = 0; k < 6; ++k) {
      // A warranty order publishes zeros in place of its amounts and taxes. hundredths is then not
      // called, so missing amounts are not reported for it either.
      figures += warranty ? QStringLiteral("0")
                          : hundredths(rs.value(amountColumns[k]), amountNames[k], &problems);
      figures += QLatin1Char('Z');
    }
    for (int k = 0; k < 5; ++k) {
      if (k > 0) {
        figures += QLatin1Char('Z');
      }
      figures += gEncryptionLegacy().EncryptDate(rs.value(dateColumns[k]));
    }
    for (int k = 0; k < 3; ++k) {
      // An inactive tax leaves no place behind: with only the second tax active, its amount is the
      // twelfth figure. A reader of the record must know which taxes are active.
      if (run.TaxActive[k]) {
        figures += QLatin1Char('Z') +
                   (warranty ? QStringLiteral("0")
                             : hundredths(rs.value(taxColumns[k]), taxNames[k], &problems));
      }
    }

    // Tracking: the courier letter and the tracking number.
    QString tracking;
    const QString trackingNo = textOf(rs.value(trackingColumn));
    if (!trackingNo.isEmpty()) {
      const rt::Variant shipVia = rs.value(shipViaColumn);
      // A tracking number without a shipping method is a data problem worth a log line, but the
      // order is still published, with the tracking field empty.
      if (shipVia.isNull() || textOf(shipVia).isEmpty()) {
        problems << QStringLiteral("a tracking number but no shipping method (ROShipVia; "
                                   "published without a courier)");
      } else {
        const int courier = courierOf(run, couriers, textOf(shipVia));
        if (courier > 0) {
          // The courier code becomes a letter counted from "A": 1 gives 64 + 1 = 65, "A", and 3
          // gives "C". A method without a courier code leaves the field empty, number included.
          tracking = QChar(ushort(64 + courier)) + mod35General::CleanWebText(trackingNo, false);
        }
      }
    }

    if (!problems.isEmpty()) {
      dataError(QStringLiteral("Repair order %1 has ").arg(orderNo) +
                problems.join(QStringLiteral("; ")));
    }

    // The two-character status runs straight into ROReference2; after that, each field ends with a
    // bar: reference 2, customer name, make, model and tracking.
    details = statusCode(rs.value(statusColumn));
    for (const int column : detailColumns) {
      appendCleaned(&details, rs.value(column), false);
      details += QLatin1Char('|');
    }
    details += tracking + QLatin1Char('|');
    key = base32(orderNo) + QLatin1Char('-') + ref1 + QLatin1Char('-') + serial;
    // The record uses line feeds to part key, figures and details, so a break left inside a field
    // would shift the parts after it.
    dropLineBreaks(&key);
    dropLineBreaks(&figures);
    dropLineBreaks(&details);
    // The reference and the serial number as the shop stored them, as the
    // list of a customer's repairs has them, for the result page to show;
    // after the notes' place, which the look-up by order number leaves
    // empty. Where a record lacks them, the page shows the cleaned ones of
    // the key.
    stored.resize(0);
    appendAccountField(&stored, rs.value(ref1Column));
    stored += QLatin1Char('|');
    appendAccountField(&stored, rs.value(serialColumn));
    stored += QLatin1Char('|');
    // Three lines: key, figures, details. The details already end with a bar, so the extra one
    // here makes the empty notes field; the stored reference and serial number then stand in the
    // same places as in the extended record.
    record =
        key + QLatin1Char('\n') + figures + QLatin1Char('\n') + details + QLatin1Char('|') + stored;
    utf8Into(record, &numberRecord);
    if (extended) {
      QString note = publishedNote(textOf(rs.value(notesColumn))) + QLatin1Char('|');
      dropLineBreaks(&note);
      // The extended record differs in two places: the key has the cleaned third reference at its
      // end, and the notes field is filled. It has to be built after numberRecord was encoded,
      // because it overwrites the shared `record` buffer.
      record = key + QLatin1Char('-') + ref3 + QLatin1Char('\n') + figures + QLatin1Char('\n') +
               details + note + stored;
      utf8Into(record, &referenceRecord);
    }
    // Without the extended look-up the reference files carry the same record as the number files,
    // and referenceRecord stays empty.
    const QByteArray &referenceOrNumber = extended ? referenceRecord : numberRecord;

    char number[16];
    const QByteArrayView o = decimal(orderNo, number);
    ascii(ref1, &ref1Bytes);
    ascii(serial, &serialBytes);
    ascii(ref3, &ref3Bytes);
    // The remainder of a negative number is negative in C++: -3 % 10 is -3, and adding 10 brings
    // it to 7. The index thus stays within 0 to 9 for any order number.
    auto &numberFile = numberFiles[((orderNo % 10) + 10) % 10];
    // An order number alone never opens a record: it is paired with the reference or with the
    // serial number. An order that has both gets two entries here, and one that has neither gets
    // none, since seal skips a set with an empty member.
    seal(numberFile, keys, {{'O', o}, {'R', ref1Bytes}}, numberRecord, it, &text);
    seal(numberFile, keys, {{'O', o}, {'S', serialBytes}}, numberRecord, it, &text);
    if (extended) {
      // Only the extended look-up accepts the reference by itself.
      seal(numberFile, keys, {{'R', ref1Bytes}}, numberRecord, it, &text);
    }
    const int refFile = ReferenceFileNumber(ref1);
    if (refFile >= 0) {
      seal(referenceFiles[refFile], keys, {{'R', ref1Bytes}, {'S', serialBytes}}, referenceOrNumber,
           it, &text);
      if (extended) {
        seal(referenceFiles[refFile], keys, {{'R', ref1Bytes}}, referenceOrNumber, it, &text);
      }
    }
    const int ref3File = ReferenceFileNumber(ref3);
    // The third reference has its own ten files, hence the offset: a reference ending in "7" goes
    // to list 10 + 5 = 15.
    if (extended && ref3File >= 0) {
      seal(referenceFiles[10 + ref3File], keys, {{'T', ref3Bytes}}, referenceOrNumber, it, &text);
    }
    WebYield();
  }
  rs.Close();

  // Written even where a list is empty, so that a look-up for any last digit finds its script.
  for (int k = 0; k < 10; ++k) {
    writeDataScript(run, QStringLiteral("mdrd%1.js").arg(k), numberFiles[k], it);
  }
  // Must agree with the lists filled above: mdrx10.js to mdrx19.js exist only for the extended
  // look-up.
  const int referenceCount = extended ? 20 : 10;
  for (int k = 0; k < referenceCount; ++k) {
    writeDataScript(run, QStringLiteral("mdrx%1.js").arg(k), referenceFiles[k], it);
  }
}

// --- Customer accounts script.

void WriteAccountsScript(WebSiteRun &run, webpublish::KeyDeriver &keys) {
  // The first line describes the account and the later ones are its orders. All of them are sealed
  // together as one record, so a customer's list opens as a whole or not at all.
  struct Account {
    QString password;
    QStringList lines;
  };
  // Ordered by customer number, so the entries are sealed in the same order from run to run
  // whatever order the queries found the accounts in.
  std::map<int, Account> accounts;
  ado::Recordset rs = lookUp(run, AccountsQuery());
  const int custColumn = columnOf(rs, "CustNo");
  const int passwordColumn = columnOf(rs, "CustPassword");
  const int nameColumn = columnOf(rs, "CustName");
  for (; !rs.Eof(); rs.MoveNext()) {
    const int custNo = rt::CLng(rs.value(custColumn));
    const QString password = gEncryptionLegacy().DecryptPassword(textOf(rs.value(passwordColumn)));
    // A password that cannot be read publishes nothing of the customer: no
    // one can log in with it, and an entry for an empty password could be
    // opened by anyone.
    if (password.isEmpty()) {
      continue;
    }
    Account &a = accounts[custNo];
    a.password = password;
    // The name comes after the fourth bar, the place where an order line carries ROCustName, so
    // both kinds of line can be split alike. "**" stands where an order has its status.
    QString line = QStringLiteral("**0||||");
    appendAccountField(&line, rs.value(nameColumn));
    a.lines << line + QStringLiteral("|||");
    WebYield();
  }
  rs.Close();

  // Own orders first, then those the customer is only billed for. Each pass is sorted by
  // reference, so the billed ones follow as a second sorted group and are not mixed in.
  for (const bool billing : {false, true}) {
    ado::Recordset orders = lookUp(run, AccountOrdersQuery(billing, run.AdditionalDays));
    const int custColumn = columnOf(orders, billing ? "ROBillingNo" : "ROCustNo");
    const int passwordColumn = columnOf(orders, "CustPassword");
    const int statusColumn = columnOf(orders, "StaLetter");
    const int orderColumn = columnOf(orders, "RONo");
    int textColumns[8];
    int k = 0;
    for (const char *column : {"ROReference1", "ROSerialNo", "ROReference2", "ROCustName", "ROMake",
                               "ROModel", "RODateRequestedFor", "RODateRepairCompleted"}) {
      textColumns[k++] = columnOf(orders, column);
    }
    for (; !orders.Eof(); orders.MoveNext()) {
      const int custNo = rt::CLng(orders.value(custColumn));
      auto found = accounts.find(custNo);
      if (found == accounts.end()) {
        // A customer with a password but no customer row: its orders are
        // still listed, under an account line without a name.
        const QString password =
            gEncryptionLegacy().DecryptPassword(textOf(orders.value(passwordColumn)));
        // Accounts skipped above for an unreadable password arrive here too, as they are not in
        // the map; this second test keeps them out.
        if (password.isEmpty()) {
          continue;
        }
        found = accounts.emplace(custNo, Account{password, {QStringLiteral("**0|||||||")}}).first;
      }
      // Status and order number share the first field: two characters of status, then the encoded
      // number.
      QString line =
          statusCode(orders.value(statusColumn)) + base32(rt::CLng(orders.value(orderColumn)));
      for (int k = 0; k < 8; ++k) {
        line += QLatin1Char('|');
        // The two dates (the last columns) as the result pages show theirs.
        if (k >= 6) {
          line += PageDateText(orders.value(textColumns[k]));
        } else {
          appendAccountField(&line, orders.value(textColumns[k]));
        }
      }
      line += QLatin1Char('|');
      found->second.lines << line;
      WebYield();
    }
    orders.Close();
  }

  webpublish::EntryList entries;
  QByteArray text, password, record;
  // The entry opens with customer number and password together. Its iteration count is that of the
  // accounts, not of the orders, and the same constant must go to writeDataScript below.
  for (const auto &[custNo, account] : accounts) {
    char number[16];
    utf8Into(account.password, &password);
    utf8Into(account.lines.join(QLatin1Char('\n')), &record);
    seal(entries, keys, {{'C', decimal(custNo, number)}, {'P', password}}, record,
         webpublish::kAccountIterations, &text);
  }
  writeDataScript(run, QStringLiteral("mdrm.js"), entries, webpublish::kAccountIterations);
}

// --- The run.

namespace {

// Runs before all other steps: the destination, the number of files, the selections and the keys
// depend on what it stores. Options never saved take the defaults given here, such as 90
// additional days and an interval of 60 minutes.
void readSettings(WebSiteRun &run) {
  for (int k = 0; k < 3; ++k) {
    run.TaxActive[k] = boolOf(mod35Security::GetGlobalSetting(
        QStringLiteral("TaxActive%1").arg(k + 1), rt::Variant(false)));
  }
  run.AdditionalDays = wholeOption("AdditionalDays", 90);
  gWebDestinationType = wholeOption("DestinationType", 0);
  run.DestinationFTPServer = textOf(option("DestinationFTPServer", rt::Variant(QString())));
  run.RepairStatusInstructions = mod35Scheduler::GetQueueProcessMemo(
      mdrapp::ptWebSite, QStringLiteral("RepairStatusInstructions"), rt::Variant(QString()));
  run.UpdateIntervalMinutes = wholeOption("TriggerEveryXMinutesInterval", 60);
  gWebUpdateInterval = UpdateIntervalText(run.UpdateIntervalMinutes);
  gWebUpdateMinutes = run.UpdateIntervalMinutes;
  run.ExtendedReferenceLookup = boolOf(option("ExtendedReferenceLookup", rt::Variant(false)));

  // The site's salt is made once and kept: the derived keys of unchanged
  // records then stay the same from run to run.
  run.SiteSalt = textOf(option("PublishSalt", rt::Variant(QString())));
  // A stored value that is no valid salt is replaced as well as a missing one, and saved at once
  // so that the next run finds it. A new salt changes the derived keys, and with them the entries
  // of every data script.
  if (!webpublish::IsSiteSalt(run.SiteSalt)) {
    run.SiteSalt = webpublish::NewSiteSalt();
    mod35Scheduler::SaveQueueProcessOption(mdrapp::ptWebSite, QStringLiteral("PublishSalt"),
                                           rt::Variant(run.SiteSalt));
  }
}

// False (with its critical line logged) when the destination folder cannot
// serve.
bool testDestinationFolder(WebSiteRun &run) {
  QString folder =
      mdrpath::toInternal(textOf(option("DestinationDiskFolder", rt::Variant(QString()))));
  folder = mdrpath::withEndSlash(folder);
  log(QStringLiteral("Verifying local network folder ") + quoted(folder));
  const QString drive = DrivePart(folder);
  // Tested before any folder is made: on a missing share, creating the path could only fail later
  // and with a less telling message.
  if (drive.isEmpty() || !QFileInfo(drive).isDir()) {
    log(QStringLiteral("Critical Error:Invalid configured drive ") + quoted(drive), 0);
    return false;
  }
  // The folders the run makes on the way are the web server's to read.
  QStringList made;
  // Climbs from the target to the first folder that exists, parents put in front: with only /srv
  // present, /srv/www/status gives /srv/www and /srv/www/status. This must happen before
  // CreateFolderPath, after which none would be missing.
  for (QString f = QDir::cleanPath(folder); !f.isEmpty() && !QFileInfo::exists(f);
       f = QFileInfo(f).path()) {
    made.prepend(f);
    // The top of a path is its own parent; without this stop the climb would never end where even
    // the top does not exist.
    if (QFileInfo(f).path() == f) {
      break;
    }
  }
  mod35General::CreateFolderPath(folder);
  // Only folders this run made get the published permissions; those that were there keep what the
  // shop set.
  for (const QString &f : made) {
    QFile::setPermissions(f, kPublishedFolder);
  }
  // Looks at the result and not at the call, which also catches a plain file standing where the
  // folder should be.
  if (!QFileInfo(folder).isDir()) {
    log(QStringLiteral("Critical Error:Destination folder ") + quoted(folder) +
            QStringLiteral(" is not valid"),
        0);
    return false;
  }
  run.DestinationFolder = folder;
  return true;
}

void prepareLogo(WebSiteRun &run) {
  // Cleared first, because every early return below means "no logo" and the globals may still hold
  // that of the previous run.
  gWebLogoFileName.clear();
  gWebLogoWidth = 0;
  const QString path =
      mdrpath::toInternal(textOf(option("RepairStatusLogoPath", rt::Variant(QString()))));
  // No logo configured is a normal choice and gives no warning, unlike a configured file that is
  // missing.
  if (path.isEmpty()) {
    return;
  }
  if (!QFileInfo(path).isFile()) {
    log(QStringLiteral("Warning: Unable to find the logo file ") + quoted(path), 1);
    return;
  }
  // A file the setup dialog would refuse (no picture, or too large) is
  // never published; the warning's details say why.
  const LogoCheck check = CheckLogoFile(path);
  if (!check.ok) {
    mod35Scheduler::WriteProcessLog(QStringLiteral("Warning: Unable to load the logo file ") +
                                        quoted(path),
                                    1, -1, mod35Scheduler::LogInformation, 0, check.problem);
    return;
  }
  const QString name = LogoFileName(path);
  const QString target = run.WebWorkFolder + name;
  log(QStringLiteral("Copying logo file from ") + quoted(path) + QStringLiteral(" to ") +
      quoted(target));
  // QFile::copy does not overwrite, so a logo left by an earlier run would make the copy fail.
  DeleteWebFile(target);
  if (!QFile::copy(path, target)) {
    throw rt::RuntimeError(75, QStringLiteral("Unable to copy the logo file to ") + quoted(target));
  }
  // The logo does not pass through BeginWebFile, so it is listed here by hand, and it is not
  // counted in the "file n of total" progress.
  run.WebFileList << target;
  gWebLogoFileName = name;
  gWebLogoWidth = check.pixels.width();
}

// The reply address of the e-mail method in use comes first, then the location's own, then the
// registered one; each is tried only when the one before is empty. If all are empty, the address
// stays empty.
void replyAddress(WebSiteRun &run) {
  QString address;
  if (gEmailMethod == 1) {
    address = gEmailMAPIReplyEmail;
  } else if (gEmailMethod >= 2 && gEmailMethod <= 4) {
    address = gEmailSMTPReplyEmail;
  }
  if (address.isEmpty()) {
    address = gLocationEmail;
  }
  if (address.isEmpty()) {
    address = gRegistryReplyEmail;
  }
  run.ReplyEmailAddress = address;
}

void shopFacts(WebSiteRun &run) {
  // The row of this location sorts first ('A' before 'B'). If there is none, the descending key
  // puts the row with the highest CoKey first, and only the first row is read.
  ado::Recordset rs =
      lookUp(run, QStringLiteral("SELECT CoKey,CoAddress1,CoAddress2,CoCity,CoProvince,"
                                 "CoPostalCode,CoCountry,CoPhoneBusiness,CoPhoneTollFree,CoFax,"
                                 "CoEmail,CoWebSite FROM Company ") +
                      gNoLockHint + QStringLiteral("ORDER BY ") +
                      mod35General::SQLIf(QStringLiteral("CoKey=") + QString::number(gLocationKey),
                                          QStringLiteral("'A'"), QStringLiteral("'B'")) +
                      QStringLiteral(",CoKey DESC"));
  if (rs.Eof()) {
    throw rt::RuntimeError(3021, QStringLiteral("The Company table holds no business location"));
  }
  auto field = [&](const char *name) {
    return CleanWebText(textOf(rs.value(QString::fromLatin1(name))));
  };
  // The address lines the shop has, each part with its separator only when
  // it is there: a shop without an address shows none, never a lone ",".
  QString town = field("CoCity");
  const QString province = field("CoProvince");
  if (!province.isEmpty()) {
    town += (town.isEmpty() ? QString() : QStringLiteral(", ")) + province;
  }
  const QString postal = field("CoPostalCode");
  if (!postal.isEmpty()) {
    town += (town.isEmpty() ? QString() : QStringLiteral("&nbsp;&nbsp;")) + postal;
  }
  QStringList lines;
  for (const QString &part : {field("CoAddress1"), field("CoAddress2"), town, field("CoCountry")}) {
    if (!part.isEmpty()) {
      lines << part;
    }
  }
  gWebAddressBlock = lines.join(QStringLiteral("<br>"));
  // Labels and values are two texts with one <br> before each item, so that the third label stands
  // beside the third value. An item must be added to both or to neither, which is why an empty
  // value is skipped before either grows.
  gWebContactLabels.clear();
  gWebContactValues.clear();
  const struct {
    const char *column;
    WebPhrase label;
  } contacts[] = {{"CoPhoneBusiness", WebPhrase::Phone},
                  {"CoPhoneTollFree", WebPhrase::TollFree},
                  {"CoFax", WebPhrase::Fax},
                  {"CoEmail", WebPhrase::Email},
                  {"CoWebSite", WebPhrase::WebSite}};
  for (const auto &c : contacts) {
    const QString value = field(c.column);
    if (value.isEmpty()) {
      continue;
    }
    gWebContactLabels += QStringLiteral("<br>") +
                         mod35Language::TranslateHTMLPhrase(PhraseText(c.label)) + QLatin1Char(':');
    const QString column = QString::fromLatin1(c.column);
    if (column == QLatin1String("CoEmail")) {
      gWebContactValues += QStringLiteral("<br><a href=\"mailto:") + value + QStringLiteral("\">") +
                           value + QStringLiteral("</a>");
    } else if (column == QLatin1String("CoWebSite")) {
      gWebContactValues += QStringLiteral("<br><a target=\"_blank\" href=\"") + WebSiteLink(value) +
                           QStringLiteral("\">") + value + QStringLiteral("</a>");
    } else {
      gWebContactValues += QStringLiteral("<br>") + value;
    }
  }
}

void cleanUp(WebSiteRun &run) {
  // The file being written is let go first, as an open file cannot be deleted on Windows.
  AbandonCurrentWebFile();
  for (const QString &path : run.WebFileList) {
    // Does not use DeleteWebFile: that one throws, and failRun calls this from within a catch
    // handler, where the error would leave the whole run. A file that cannot be removed is passed
    // over and the rest still go.
    if (QFileInfo::exists(path)) {
      QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
      QFile::remove(path);
    }
    WebYield();
  }
}

// Returns false so that a handler can log, clean up and give the run's result in one statement.
// CurrentSQL keeps the last noted query, so an error that came later, such as one from a file, can
// be logged beside a query that did not cause it.
bool failRun(WebSiteRun &run, int number, const QString &description) {
  mod35Scheduler::WriteProcessLog(QStringLiteral("Critical Error: ") + description, 0, -1,
                                  mod35Scheduler::LogCriticalError, number, run.CurrentSQL);
  cleanUp(run);
  return false;
}

} // namespace

// The result is true only when the files were distributed; the errors caught below are logged and
// give false, so they do not reach the queue's runner.
bool ProcessWebSiteRepairStatus() {
  WebSiteRun run;
  try {
    gProgressStarted = false;
    gProgressCaption = QStringLiteral("Creating Repair Status Web Site Files...");
    WebYield();
    log(QStringLiteral("Determining configured web site settings"));
    readSettings(run);

    // The work folder lies under the temporary root; its name ends with a slash because file names
    // are appended directly.
    run.WebWorkFolder = gMDRFileFolders().TempRoot() + QStringLiteral("WebFiles/");
    QDir().mkpath(run.WebWorkFolder);
    if (!QFileInfo(run.WebWorkFolder).isDir()) {
      throw rt::RuntimeError(76, QStringLiteral("Unable to create the work folder ") +
                                     quoted(run.WebWorkFolder));
    }

    // Tested before anything is written, so an unusable folder costs no work. No cleanUp is needed
    // here, as no file has been listed yet.
    if (gWebDestinationType == wsFolder && !testDestinationFolder(run)) {
      return false;
    }
    prepareLogo(run);
    replyAddress(run);
    shopFacts(run);
    // Only BeginWebFile's count is measured against this total, so it must change when files are
    // added or dropped. Ten of the 20 extra files are mdrx10.js to mdrx19.js.
    run.WebFileTotal = run.ExtendedReferenceLookup ? 67 : 47;

    // One deriver serves both the order and the account scripts. It needs the salt from
    // readSettings, and its cache file sits beside the work folder, not in it, so it is not among
    // the web files.
    webpublish::KeyDeriver keys(run.SiteSalt,
                                gMDRFileFolders().TempRoot() + QStringLiteral("WebKeys.cache"));
    WriteOrderDataScripts(run, keys);
    WriteResultPages(run);
    WriteLookupPage(run);
    WriteIndexCopy(run);
    WriteMultipleLookupPage(run);
    WriteMultipleLookupResultPage(run);
    WriteSingleLookupScript(run);
    WriteAccountsScript(run, keys);
    WriteMultipleLookupScript(run);
    // Comes after WriteAccountsScript, the last step that derives keys, and before the upload, so
    // that a failed upload does not lose them.
    keys.saveCache();

    WriteSharedAndStaticFiles(run);
    if (!DistributeWebFiles(run)) {
      // The upload has logged its failure.
      cleanUp(run);
      return false;
    }
    return true;
  } catch (const ado::Error &e) {
    return failRun(run, e.number(), e.description());
  } catch (const rt::RuntimeError &e) {
    return failRun(run, e.number(), e.description());
  } catch (const std::exception &e) {
    // Other standard exceptions carry no number of their own, so 5 is logged for them.
    return failRun(run, 5, QString::fromUtf8(e.what()));
  }
}

void RegisterProcessRunner(mdrapp::ProcessRunnerTable &table) {
  // A long run keeps the main window alive between its lines.
  setWebYield([] { QCoreApplication::processEvents(); });
  // The run takes its settings from the stored options, so the queue's own run data is not used.
  table.registerRunner(mdrapp::ptWebSite,
                       [](const mdrapp::ProcessRun &) { return ProcessWebSiteRepairStatus(); });
}

} // namespace mod35ProcessWebSiteRepairStatus
