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

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <algorithm>
#include <map>

namespace mod35ProcessWebSiteRepairStatus {

int gWebDestinationType = 0;
QString gWebUpdateInterval;
QString gWebLogoFileName;
int gWebLogoWidth = 0;
QString gWebAddressBlock;
QString gWebContactLabels;
QString gWebContactValues;

namespace {

const QString kDataScriptHead = QStringLiteral("r=new Array(); n=new Array(); d=new Array();");

void log(const QString &message, int level = 2) {
  mod35Scheduler::WriteProcessLog(message, level, -1, mod35Scheduler::LogInformation, 0, QString());
}

QString quoted(const QString &text) {
  return QLatin1Char('"') + text + QLatin1Char('"');
}

QString textOf(const rt::Variant &v) {
  return v.isNull() || v.isEmpty() ? QString() : rt::TextOf(v);
}

rt::Variant option(const char *name, const rt::Variant &def) {
  const rt::Variant v =
      mod35Scheduler::GetQueueProcessOption(mdrapp::ptWebSite, QString::fromLatin1(name), def);
  // A stored Null reads as the default rather than ending the run.
  return v.isNull() ? def : v;
}

int wholeOption(const char *name, int def) {
  return rt::CLng(rt::Variant(gMath().ToNumber(option(name, rt::Variant(def)))));
}

bool boolOf(const rt::Variant &v) {
  return !v.isNull() && !v.isEmpty() && gMath().ToBoolean(v);
}

ado::Recordset lookUp(WebSiteRun &run, const QString &sql) {
  run.CurrentSQL = sql;
  return gShopReadConnection.OpenReadOnly(sql);
}

void dataError(const QString &text) {
  mod35Scheduler::WriteProcessLog(QStringLiteral("DATA ERROR: ") + text, 1, -1,
                                  mod35Scheduler::LogDataError, 0, QString());
}

QString base32(double number) {
  return gEncryptionLegacy().EncryptNumber(number);
}

// An amount in whole hundredths, cut toward zero; a missing amount is 0 and
// named in the log rather than ending the publication of every order.
QString hundredths(const ado::Recordset &rs, const char *column, int orderNo) {
  const rt::Variant v = rs.value(QString::fromLatin1(column));
  if (v.isNull() || v.isEmpty()) {
    dataError(QStringLiteral("Repair order %1 has no %2; it is published as 0")
                  .arg(orderNo)
                  .arg(QLatin1String(column)));
    return QStringLiteral("0");
  }
  const qint64 scaled = rt::CCur(v).scaled; // ten-thousandths
  return base32(double(scaled / 100));
}

QString dateOf(const ado::Recordset &rs, const char *column) {
  return gEncryptionLegacy().EncryptDate(rs.value(QString::fromLatin1(column)));
}

QString cleaned(const ado::Recordset &rs, const char *column, bool lettersAndDigits) {
  return mod35General::CleanWebText(textOf(rs.value(QString::fromLatin1(column))),
                                    lettersAndDigits);
}

// A published line holds no line break: each one inside a field (CR LF, or
// a lone CR or LF) becomes one blank, so that the words it parted stay apart.
QString withoutLineBreaks(QString text) {
  text.replace(QLatin1String("\r\n"), QLatin1String(" "));
  text.replace(QLatin1Char('\r'), QLatin1Char(' '));
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return text;
}

QString statusCode(const ado::Recordset &rs) {
  return (textOf(rs.value(QStringLiteral("StaLetter"))) + QLatin1Char(' ')).left(2);
}

// One data script: its entries, sorted by tag when written.
struct DataScript {
  QList<webpublish::SealedEntry> entries;
};

void writeDataScript(WebSiteRun &run, const QString &name, QList<webpublish::SealedEntry> entries,
                     int iterations) {
  const QString path = BeginWebFile(run, name);
  OpenCurrentWebFile(path, WebFileKind::Unicode);
  WriteWebLine(kDataScriptHead);
  WriteWebLine(webpublish::ParametersLine(run.SiteSalt, iterations));
  std::stable_sort(entries.begin(), entries.end(),
                   [](const webpublish::SealedEntry &a, const webpublish::SealedEntry &b) {
                     return a.tag < b.tag;
                   });
  for (int i = 0; i < entries.size(); ++i) {
    WriteWebLine(webpublish::EntryLine(i, entries[i]));
  }
  CloseCurrentWebFile();
  WebYield();
}

void seal(QList<webpublish::SealedEntry> &into, webpublish::KeyDeriver &keys,
          const QList<webpublish::Identifier> &set, const QString &record, int iterations) {
  const QString text = webpublish::IdentifierText(set);
  if (text.isEmpty()) {
    return;
  }
  into << webpublish::Seal(keys.derive(text, iterations), record);
}

// The courier code of each shipping method, looked up once per run.
int courierOf(WebSiteRun &run, QHash<QString, int> &couriers, const QString &shipVia) {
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
  if (!QFileInfo::exists(path)) {
    return;
  }
  QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
  if (!QFile::remove(path)) {
    throw rt::RuntimeError(75, QStringLiteral("Unable to delete the file ") + quoted(path));
  }
}

QString UpdateIntervalText(int minutes) {
  if (minutes % 60 == 0) {
    const int hours = minutes / 60;
    return hours == 1 ? QStringLiteral("hour") : QString::number(hours) + QStringLiteral(" hours");
  }
  return minutes == 1 ? QStringLiteral("minute")
                      : QString::number(minutes) + QStringLiteral(" minutes");
}

QString LogoFileName(const QString &path) {
  QString name = QFileInfo(mdrpath::toInternal(path)).fileName();
  name.replace(QLatin1Char(' '), QLatin1Char('_'));
  for (const char c : {'(', ')', '{', '}'}) {
    name.remove(QLatin1Char(c));
  }
  return name;
}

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

int ReferenceFileNumber(const QString &cleanedReference) {
  return cleanedReference.isEmpty() ? -1 : cleanedReference.back().unicode() % 10;
}

QString BeginWebFile(WebSiteRun &run, const QString &name) {
  const QString path = run.WebWorkFolder + name;
  run.WebFileList << path;
  ++run.WebFileNumber;
  log(QStringLiteral("Creating web file %1 of %2: ").arg(run.WebFileNumber).arg(run.WebFileTotal) +
      quoted(path));
  mod35Scheduler::ShowProcessProgress(run.WebFileNumber, run.WebFileTotal, true);
  DeleteWebFile(path);
  return path;
}

// --- Selections.

QString PublicationCondition(int additionalDays) {
  const QString n = QString::number(additionalDays);
  return QStringLiteral("(((StaEquivalent<>20) AND (StaEquivalent<>24) AND (StaEquivalent<28)) "
                        "OR (ROGrandTotal<>ROAmountPaid) OR (") +
         mod35General::SQLDaysSince(QStringLiteral("RODateEstimateApproved")) +
         QStringLiteral("<") + n + QStringLiteral(") OR (") +
         mod35General::SQLDaysSince(QStringLiteral("RODateRepairCompleted")) + QStringLiteral("<") +
         n + QStringLiteral(") OR (") + mod35General::SQLDaysSince(QStringLiteral("RODatePaid")) +
         QStringLiteral("<") + n + QStringLiteral("))");
}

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

QString AccountsQuery() {
  return QStringLiteral("SELECT CustInternet.CustNo, CustName, CustPassword FROM CustInternet") +
         gNoLockHint + QStringLiteral(",Customers ") + gNoLockHint +
         QStringLiteral("WHERE (CustInternet.CustNo=Customers.CustNo) AND (CustPassword<>'') AND "
                        "(CustNoAutoWebSiteRepairStatus=0) ORDER BY CustInternet.CustNo");
}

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
  const bool extended = run.ExtendedReferenceLookup;
  QList<webpublish::SealedEntry> numberFiles[10];
  QList<webpublish::SealedEntry> referenceFiles[20];
  QHash<QString, int> couriers;
  const int it = webpublish::kLookupIterations;

  ado::Recordset rs = lookUp(run, OrderDataQuery(extended, run.AdditionalDays));
  for (; !rs.Eof(); rs.MoveNext()) {
    const int orderNo = rt::CLng(rs.value(QStringLiteral("RONo")));
    const QString ref1 = cleaned(rs, "ROReference1", true);
    const QString serial = cleaned(rs, "ROSerialNo", true);
    const QString ref3 = cleaned(rs, "ROReference3", true);

    // Figures: six amounts, five dates, the active taxes.
    const bool warranty = boolOf(rs.value(QStringLiteral("ROUnderWarranty")));
    QString figures;
    for (const char *column :
         {"ROParts", "ROLabor", "ROShipping", "ROHandling", "ROTravel", "RODiscount"}) {
      figures +=
          (warranty ? QStringLiteral("0") : hundredths(rs, column, orderNo)) + QLatin1Char('Z');
    }
    QStringList dates;
    for (const char *column : {"RODate", "RODateEstimateCompleted", "RODateEstimateApproved",
                               "RODateEstimatedCompletion", "RODateRepairCompleted"}) {
      dates << dateOf(rs, column);
    }
    figures += dates.join(QLatin1Char('Z'));
    const char *taxes[] = {"ROTax1", "ROTax2", "ROTax3"};
    for (int k = 0; k < 3; ++k) {
      if (run.TaxActive[k]) {
        figures +=
            QLatin1Char('Z') + (warranty ? QStringLiteral("0") : hundredths(rs, taxes[k], orderNo));
      }
    }

    // Tracking: the courier letter and the tracking number.
    QString tracking;
    const QString trackingNo = textOf(rs.value(QStringLiteral("ROTracking")));
    if (!trackingNo.isEmpty()) {
      const rt::Variant shipVia = rs.value(QStringLiteral("ROShipVia"));
      if (shipVia.isNull() || textOf(shipVia).isEmpty()) {
        dataError(QStringLiteral("Repair order %1 has a tracking number but no shipping method; "
                                 "it is published without a courier")
                      .arg(orderNo));
      } else {
        const int courier = courierOf(run, couriers, textOf(shipVia));
        if (courier > 0) {
          tracking = QChar(ushort(64 + courier)) + mod35General::CleanWebText(trackingNo, false);
        }
      }
    }

    const QString details = statusCode(rs) + cleaned(rs, "ROReference2", false) + QLatin1Char('|') +
                            cleaned(rs, "ROCustName", false) + QLatin1Char('|') +
                            cleaned(rs, "ROMake", false) + QLatin1Char('|') +
                            cleaned(rs, "ROModel", false) + QLatin1Char('|') + tracking +
                            QLatin1Char('|');
    const QString key = base32(orderNo) + QLatin1Char('-') + ref1 + QLatin1Char('-') + serial;
    const QString numberRecord = withoutLineBreaks(key) + QLatin1Char('\n') +
                                 withoutLineBreaks(figures) + QLatin1Char('\n') +
                                 withoutLineBreaks(details);
    QString referenceRecord = numberRecord;
    if (extended) {
      const QString note =
          publishedNote(textOf(rs.value(QStringLiteral("ROPrivateNotes")))) + QLatin1Char('|');
      referenceRecord = withoutLineBreaks(key + QLatin1Char('-') + ref3) + QLatin1Char('\n') +
                        withoutLineBreaks(figures) + QLatin1Char('\n') +
                        withoutLineBreaks(details + note);
    }

    const QString o = QString::number(orderNo);
    auto &numberFile = numberFiles[((orderNo % 10) + 10) % 10];
    seal(numberFile, keys, {{u'O', o}, {u'R', ref1}}, numberRecord, it);
    seal(numberFile, keys, {{u'O', o}, {u'S', serial}}, numberRecord, it);
    if (extended) {
      seal(numberFile, keys, {{u'R', ref1}}, numberRecord, it);
    }
    const int refFile = ReferenceFileNumber(ref1);
    if (refFile >= 0) {
      seal(referenceFiles[refFile], keys, {{u'R', ref1}, {u'S', serial}}, referenceRecord, it);
      if (extended) {
        seal(referenceFiles[refFile], keys, {{u'R', ref1}}, referenceRecord, it);
      }
    }
    const int ref3File = ReferenceFileNumber(ref3);
    if (extended && ref3File >= 0) {
      seal(referenceFiles[10 + ref3File], keys, {{u'T', ref3}}, referenceRecord, it);
    }
    WebYield();
  }
  rs.Close();

  for (int k = 0; k < 10; ++k) {
    writeDataScript(run, QStringLiteral("mdrd%1.js").arg(k), numberFiles[k], it);
  }
  const int referenceCount = extended ? 20 : 10;
  for (int k = 0; k < referenceCount; ++k) {
    writeDataScript(run, QStringLiteral("mdrx%1.js").arg(k), referenceFiles[k], it);
  }
}

// --- Customer accounts script.

void WriteAccountsScript(WebSiteRun &run, webpublish::KeyDeriver &keys) {
  struct Account {
    QString password;
    QStringList lines;
  };
  std::map<int, Account> accounts;
  auto prepared = [](const ado::Recordset &rs, const char *column) {
    return withoutLineBreaks(
        mod35General::CleanWebText(textOf(rs.value(QString::fromLatin1(column))), false));
  };

  ado::Recordset rs = lookUp(run, AccountsQuery());
  for (; !rs.Eof(); rs.MoveNext()) {
    const int custNo = rt::CLng(rs.value(QStringLiteral("CustNo")));
    const QString password =
        gEncryptionLegacy().DecryptPassword(textOf(rs.value(QStringLiteral("CustPassword"))));
    // A password that cannot be read publishes nothing of the customer: no
    // one can log in with it, and an entry for an empty password could be
    // opened by anyone.
    if (password.isEmpty()) {
      continue;
    }
    Account &a = accounts[custNo];
    a.password = password;
    a.lines << QStringLiteral("**0||||") + prepared(rs, "CustName") + QStringLiteral("|||");
    WebYield();
  }
  rs.Close();

  for (const bool billing : {false, true}) {
    ado::Recordset orders = lookUp(run, AccountOrdersQuery(billing, run.AdditionalDays));
    for (; !orders.Eof(); orders.MoveNext()) {
      const int custNo = rt::CLng(
          orders.value(billing ? QStringLiteral("ROBillingNo") : QStringLiteral("ROCustNo")));
      auto found = accounts.find(custNo);
      if (found == accounts.end()) {
        // A customer with a password but no customer row: its orders are
        // still listed, under an account line without a name.
        const QString password = gEncryptionLegacy().DecryptPassword(
            textOf(orders.value(QStringLiteral("CustPassword"))));
        if (password.isEmpty()) {
          continue;
        }
        found = accounts.emplace(custNo, Account{password, {QStringLiteral("**0|||||||")}}).first;
      }
      QString line = statusCode(orders) + base32(rt::CLng(orders.value(QStringLiteral("RONo"))));
      for (const char *column :
           {"ROReference1", "ROSerialNo", "ROReference2", "ROCustName", "ROMake", "ROModel",
            "RODateRequestedFor", "RODateRepairCompleted"}) {
        line += QLatin1Char('|') + prepared(orders, column);
      }
      line += QLatin1Char('|');
      found->second.lines << line;
      WebYield();
    }
    orders.Close();
  }

  QList<webpublish::SealedEntry> entries;
  for (const auto &[custNo, account] : accounts) {
    seal(entries, keys, {{u'C', QString::number(custNo)}, {u'P', account.password}},
         account.lines.join(QLatin1Char('\n')), webpublish::kAccountIterations);
  }
  writeDataScript(run, QStringLiteral("mdrm.js"), entries, webpublish::kAccountIterations);
}

// --- The run.

namespace {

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
  run.ExtendedReferenceLookup = boolOf(option("ExtendedReferenceLookup", rt::Variant(false)));

  // The site's salt is made once and kept: the derived keys of unchanged
  // records then stay the same from run to run.
  run.SiteSalt = textOf(option("PublishSalt", rt::Variant(QString())));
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
  if (drive.isEmpty() || !QFileInfo(drive).isDir()) {
    log(QStringLiteral("Critical Error:Invalid configured drive ") + quoted(drive), 0);
    return false;
  }
  // The folders the run makes on the way are the web server's to read.
  QStringList made;
  for (QString f = QDir::cleanPath(folder); !f.isEmpty() && !QFileInfo::exists(f);
       f = QFileInfo(f).path()) {
    made.prepend(f);
    if (QFileInfo(f).path() == f) {
      break;
    }
  }
  mod35General::CreateFolderPath(folder);
  for (const QString &f : made) {
    QFile::setPermissions(f, kPublishedFolder);
  }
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
  gWebLogoFileName.clear();
  gWebLogoWidth = 0;
  const QString path =
      mdrpath::toInternal(textOf(option("RepairStatusLogoPath", rt::Variant(QString()))));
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
  DeleteWebFile(target);
  if (!QFile::copy(path, target)) {
    throw rt::RuntimeError(75, QStringLiteral("Unable to copy the logo file to ") + quoted(target));
  }
  run.WebFileList << target;
  gWebLogoFileName = name;
  gWebLogoWidth = check.pixels.width();
}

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
  gWebAddressBlock = field("CoAddress1");
  if (!field("CoAddress2").isEmpty()) {
    gWebAddressBlock += QStringLiteral("<br>") + field("CoAddress2");
  }
  gWebAddressBlock += QStringLiteral("<br>") + field("CoCity") + QStringLiteral(", ") +
                      field("CoProvince") + QStringLiteral("&nbsp;&nbsp;") + field("CoPostalCode") +
                      QStringLiteral("<br>") + field("CoCountry");
  gWebContactLabels.clear();
  gWebContactValues.clear();
  const struct {
    const char *column;
    const char *label;
  } contacts[] = {{"CoPhoneBusiness", "Phone"},
                  {"CoPhoneTollFree", "Toll-Free"},
                  {"CoFax", "Fax"},
                  {"CoEmail", "E-mail"},
                  {"CoWebSite", "Web Site"}};
  for (const auto &c : contacts) {
    const QString value = field(c.column);
    if (value.isEmpty()) {
      continue;
    }
    gWebContactLabels += QStringLiteral("<br>") +
                         mod35Language::TranslateHTMLPhrase(QString::fromLatin1(c.label)) +
                         QLatin1Char(':');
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
  AbandonCurrentWebFile();
  for (const QString &path : run.WebFileList) {
    if (QFileInfo::exists(path)) {
      QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
      QFile::remove(path);
    }
    WebYield();
  }
}

bool failRun(WebSiteRun &run, int number, const QString &description) {
  mod35Scheduler::WriteProcessLog(QStringLiteral("Critical Error: ") + description, 0, -1,
                                  mod35Scheduler::LogCriticalError, number, run.CurrentSQL);
  cleanUp(run);
  return false;
}

} // namespace

bool ProcessWebSiteRepairStatus() {
  WebSiteRun run;
  try {
    gProgressStarted = false;
    gProgressCaption = QStringLiteral("Creating Repair Status Web Site Files...");
    WebYield();
    log(QStringLiteral("Determining configured web site settings"));
    readSettings(run);

    run.WebWorkFolder = gMDRFileFolders().TempRoot() + QStringLiteral("WebFiles/");
    QDir().mkpath(run.WebWorkFolder);
    if (!QFileInfo(run.WebWorkFolder).isDir()) {
      throw rt::RuntimeError(76, QStringLiteral("Unable to create the work folder ") +
                                     quoted(run.WebWorkFolder));
    }

    if (gWebDestinationType == wsFolder && !testDestinationFolder(run)) {
      return false;
    }
    prepareLogo(run);
    replyAddress(run);
    shopFacts(run);
    run.WebFileTotal = run.ExtendedReferenceLookup ? 67 : 47;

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
    return failRun(run, 5, QString::fromUtf8(e.what()));
  }
}

void RegisterProcessRunner(mdrapp::ProcessRunnerTable &table) {
  // A long run keeps the main window alive between its lines.
  setWebYield([] { QCoreApplication::processEvents(); });
  table.registerRunner(mdrapp::ptWebSite,
                       [](const mdrapp::ProcessRun &) { return ProcessWebSiteRepairStatus(); });
}

} // namespace mod35ProcessWebSiteRepairStatus
