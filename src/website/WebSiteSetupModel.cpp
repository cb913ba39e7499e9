/*
 * Turns the stored options of the web site process into a WebSiteSettings value, checks that value
 * and turns it back into an ordered list of writes, without any window. Load and Writes share
 * their option keys, so a key renamed in one has to be renamed in the other. Between the two the
 * caller edits the value and passes it to Check, which trims the chosen destination's fields in
 * place. The other functions work from plain arguments and give what the dialog shows or tests
 * with; of these, only RunHostedServiceTest opens a connection.
 */
#include "website/WebSiteSetupModel.h"

#include "app/AppGlobals.h"
#include "core/clsMath.h"
#include "environment/clsEncryptionLegacy.h"
#include "platform/transfer/cls35SFTP.h"
#include "setupkit/ProcessDialogSession.h"
#include "setupkit/ScheduleModel.h"
#include "shopenv/mod35Language.h"
#include "shopenv/mod35Security.h"
#include "website/WebDistribution.h"
#include "website/WebPhrases.h"

#include <QHostAddress>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace websitesetup {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// A null and an empty variant both become an empty string, so callers need only isEmpty() to
// recognise an option without a value.
QString textOf(const rt::Variant &v) {
  return v.isNull() || v.isEmpty() ? QString() : rt::TextOf(v);
}

// Rounds half away from zero and then clamps: with the range 0 to 365, 12.5 gives 13 and 400 gives
// 365. The clamp works on the 64-bit value, so 5,000,000,000 ends at hi instead of wrapping in the
// int. A value that is not finite gives def.
int wholeOf(const rt::Variant &v, int def, int lo, int hi) {
  const double n = gMath().ToNumber(v);
  if (!std::isfinite(n)) {
    return def;
  }
  const long long r = std::llround(n);
  return int(std::clamp<long long>(r, lo, hi));
}

} // namespace

bool WebSiteSettings::ftpTestEnabled() const {
  return !ftpServer.trimmed().isEmpty() && !ftpUserID.trimmed().isEmpty() &&
         !ftpPasswordText.trimmed().isEmpty();
}

QString WebSiteSettings::ftpPasswordForTest() const {
  // Only the exact placeholder stands for the stored password. A placeholder with one more
  // character typed behind it counts as a new password.
  if (ftpPasswordText == setupkit::passwordPlaceholder()) {
    return gEncryptionLegacy().DecryptPassword(ftpPasswordTag);
  }
  return ftpPasswordText.trimmed();
}

QString WebSiteSettings::ftpPasswordForSave() const {
  if (ftpPasswordText == setupkit::passwordPlaceholder()) {
    // Returned just as stored: scrambling the placeholder would replace the real password with the
    // placeholder's own text.
    return ftpPasswordTag;
  }
  return gEncryptionLegacy().EncryptPassword(ftpPasswordText.trimmed());
}

QString OriginalMessage(const QString &languageCode) {
  // The look-up page's own instructions, in the web site's phrase list.
  const QString english = mod35ProcessWebSiteRepairStatus::PhraseText(
      mod35ProcessWebSiteRepairStatus::WebPhrase::LookupInstructions);
  // An empty code means that the program runs in English, so there is nothing to add.
  if (languageCode.isEmpty()) {
    return english;
  }
  return english + kCrLf + mod35Language::TranslatePhrase(english, languageCode);
}

QString ProductInstructions(const QString &languageCode) {
  QString joined;
  // The eight pieces are joined with nothing between them, so a blank or line break between two
  // pieces has to be part of one of them.
  for (int i = 0; i <= 7; ++i) {
    joined += textOf(mod35Security::GetGlobalSetting(
        QStringLiteral("QuorvaleMessage") + QString::number(i), rt::Variant(QString())));
  }
  return joined.isEmpty() ? OriginalMessage(languageCode) : joined;
}

WebSiteSettings Load(const setupkit::OptionAccess &store, int statusAtOpening,
                     const QString &languageCode) {
  WebSiteSettings s;
  // Every status other than psDisabled counts as enabled.
  s.enabled = statusAtOpening != setupkit::psDisabled;
  // The every-X-minutes window and the error page as every process keeps
  // them.
  const setupkit::ScheduleSettings schedule =
      setupkit::schedulemodel::load(store, setupkit::ScheduleVariant::exports());
  s.everyXMinutes = schedule.everyXMinutes;
  s.startTime = schedule.everyXStartTime;
  s.endTime = schedule.everyXEndTime;
  s.errorAction = schedule.errorAction;
  s.errorRetryMinutes = schedule.errorRetryMinutes;
  s.errorEmailTo = schedule.errorEmailTo;

  auto text = [&](const char *key) {
    return textOf(store.get(QString::fromLatin1(key), rt::Variant(QString())));
  };
  // A stored type no tab stands for shows the hosted service.
  s.destinationType =
      wholeOf(store.get(QStringLiteral("DestinationType"), rt::Variant(0)), 0, -1, 3);
  // wholeOf was given a range one wider at each end than the valid codes, so that a wrong value
  // stays recognisable. A stored 7 is clamped to 3 and becomes 0 here; a clamp to 0 to 2 would
  // have turned it into 2, the FTP destination.
  if (s.destinationType < 0 || s.destinationType > 2) {
    s.destinationType = 0;
  }
  s.diskFolder = text("DestinationDiskFolder");
  s.ftpServer = text("DestinationFTPServer");
  s.ftpUserID = text("DestinationFTPUserID");
  s.ftpPasswordTag = text("DestinationFTPPassword");
  // The placeholder appears only when a password is stored, so an empty box means that there is
  // none. The stored value travels beside it in ftpPasswordTag.
  s.ftpPasswordText = s.ftpPasswordTag.isEmpty() ? QString() : setupkit::passwordPlaceholder();
  s.ftpFolder = text("DestinationFTPFolder");
  const rt::Variant productDays =
      mod35Security::GetGlobalSetting(QStringLiteral("QuorvaleAdditionalDays"), rt::Variant(90));
  // The process's own option comes first, then the product's setting, then 90. The second 90
  // covers a value that exists but is not a number.
  s.additionalDays = wholeOf(store.get(QStringLiteral("AdditionalDays"), productDays), 90, 0, 365);
  // The default is an ordinary argument, so the product's instructions are put together on every
  // load, even when a message is stored.
  s.message = store.getMemo(QStringLiteral("RepairStatusInstructions"),
                            rt::Variant(ProductInstructions(languageCode)));
  const rt::Variant productLogo =
      mod35Security::GetGlobalSetting(QStringLiteral("QuorvaleLogoPath"), rt::Variant(QString()));
  s.logoPath = textOf(store.get(QStringLiteral("RepairStatusLogoPath"), productLogo));
  return s;
}

std::optional<CheckFailure> Check(WebSiteSettings &s) {
  // A disabled process may be saved with incomplete fields; s is then left exactly as it came.
  if (!s.enabled) {
    return std::nullopt;
  }
  // Both times are minutes of one day, so the window cannot run past midnight: 22:00 to 06:00 is
  // 1320 to 360 and is refused. Equal times are refused too.
  if (s.endTime <= s.startTime) {
    return CheckFailure{pgTrigger, QStringLiteral("timEveryXMinutesEndTime"),
                        QStringLiteral("The end time must be later than the start time.")};
  }
  if (s.destinationType == 1) {
    s.diskFolder = s.diskFolder.trimmed();
    if (s.diskFolder.isEmpty()) {
      return CheckFailure{pgDestination, QStringLiteral("txtDiskFolder"),
                          QStringLiteral("Please enter a Destination Folder.") + kCrLf +
                              QStringLiteral("It is a required field if the destination is a "
                                             "local network folder.")};
    }
  }
  if (s.destinationType == 2) {
    const QString required =
        kCrLf + QStringLiteral("It is a required field if the destination is an FTP folder.");
    // Each field is trimmed just before its own test and the first failure returns, so with an
    // empty server the user ID and password below keep their blanks.
    s.ftpServer = s.ftpServer.trimmed();
    if (s.ftpServer.isEmpty()) {
      return CheckFailure{pgDestination, QStringLiteral("txtFTPServer"),
                          QStringLiteral("Please enter an FTP Server.") + required};
    }
    s.ftpUserID = s.ftpUserID.trimmed();
    if (s.ftpUserID.isEmpty()) {
      return CheckFailure{pgDestination, QStringLiteral("txtFTPUserID"),
                          QStringLiteral("Please enter an FTP User ID.") + required};
    }
    s.ftpPasswordText = s.ftpPasswordText.trimmed();
    if (s.ftpPasswordText.isEmpty()) {
      return CheckFailure{pgDestination, QStringLiteral("txtFTPPassword"),
                          QStringLiteral("Please enter an FTP Password.") + required};
    }
  }
  return std::nullopt;
}

QList<setupkit::OptionWrite> Writes(const WebSiteSettings &s) {
  using setupkit::schedulemodel::timeText;
  QList<setupkit::OptionWrite> w;
  auto put = [&w](const char *key, const rt::Variant &v, bool memo = false) {
    w.append({QString::fromLatin1(key), v, memo});
  };
  put("TriggerEveryXMinutesInterval", s.everyXMinutes);
  put("TriggerEveryXMinutesStartTime", timeText(s.startTime));
  put("TriggerEveryXMinutesEndTime", timeText(s.endTime));
  put("DestinationType", s.destinationType);
  // Type 0 has no fields of its own, so only the type is written for it.
  if (s.destinationType == 1) {
    put("DestinationDiskFolder", s.diskFolder.trimmed());
  } else if (s.destinationType == 2) {
    put("DestinationFTPServer", s.ftpServer.trimmed());
    put("DestinationFTPUserID", s.ftpUserID.trimmed());
    put("DestinationFTPPassword", s.ftpPasswordForSave());
    put("DestinationFTPFolder", s.ftpFolder.trimmed());
  }
  put("AdditionalDays", s.additionalDays);
  // Written as a memo because Load reads this option with getMemo; the two have to agree.
  put("RepairStatusInstructions", s.message, true);
  put("RepairStatusLogoPath", s.logoPath);
  // Only the three error fields are filled, since the interval and the times are already in the
  // list.
  setupkit::ScheduleSettings error;
  error.errorAction = s.errorAction;
  error.errorRetryMinutes = s.errorRetryMinutes;
  error.errorEmailTo = s.errorEmailTo;
  w += setupkit::schedulemodel::errorWrites(error);
  return w;
}

LookupAddresses LookupURLs(int n, const QString &diskFolder, const QString &ftpServer,
                           const QString &ftpFolder, const QString &hostedServer,
                           qint32 accountNumber) {
  LookupAddresses a;
  QString base;
  if (n == 0) {
    // The account number is padded to five digits, so account 42 gives the folder "r00042/". A
    // longer number is not cut.
    base = QStringLiteral("https://") + hostedServer + QStringLiteral("/r") +
           QStringLiteral("%1").arg(accountNumber, 5, 10, QLatin1Char('0')) + QLatin1Char('/');
  } else if (n == 1) {
    base = diskFolder.trimmed();
    // Set before the test for an empty folder, so that clearing the folder also clears the two
    // addresses instead of leaving old ones.
    a.fill = true;
    if (base.isEmpty()) {
      return a;
    }
    // Either slash at the end is accepted; "C:\web" becomes "C:\web/mdrsearch.htm".
    if (!base.endsWith(QLatin1Char('/')) && !base.endsWith(QLatin1Char('\\'))) {
      base += QLatin1Char('/');
    }
  } else if (n == 2) {
    QString server = ftpServer.trimmed();
    a.fill = true;
    if (server.isEmpty()) {
      return a;
    }
    if (server.left(4).toUpper() == QLatin1String("FTP.")) {
      server = QStringLiteral("www.") + server.mid(4);
    }
    base = QStringLiteral("http://") + server + QLatin1Char('/') + ftpFolder.trimmed();
    // With an empty folder the address already ends with the slash behind the server, so none is
    // added.
    if (!base.endsWith(QLatin1Char('/'))) {
      base += QLatin1Char('/');
    }
  } else {
    // Reached for a tab outside 0 to 2, such as -1 when no tab is current; fill is still false.
    return a;
  }
  a.fill = true;
  a.single = base + QStringLiteral("mdrsearch.htm");
  a.multiple = base + QStringLiteral("mdrmultisearch.htm");
  return a;
}

QString PlainHttpLookupWarning(const QString &lookupAddress) {
  const QUrl url(lookupAddress.trimmed());
  // Folder paths and the empty address leave here as well, since neither has the http scheme.
  if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0) {
    return QString();
  }
  // The hosts a browser trusts as this machine even over HTTP.
  const QString host = url.host().toLower();
  // The dot in ".localhost" keeps a name like "mylocalhost" from matching. No name is resolved:
  // QHostAddress made from a host name is a null address and not a loopback, so such a name is
  // warned about.
  if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost")) ||
      QHostAddress(host).isLoopback()) {
    return QString();
  }
  // The address on a line of its own: the message box keeps such a line
  // whole, where inside a sentence it would be broken at a '/' or '-'.
  return QStringLiteral("The look-up address") + kCrLf + lookupAddress.trimmed() + kCrLf +
         QStringLiteral("is a plain HTTP address, not HTTPS.") + kCrLf + kCrLf +
         QStringLiteral("Your customers' browsers will mark the look-up pages as not secure, "
                        "and the pages will open the repair data with their own script instead "
                        "of the browser's, which takes a moment longer. The look-ups still work.") +
         kCrLf + kCrLf +
         QStringLiteral("HTTPS is preferred: when the web site can be reached with https://, "
                        "give your customers that address.");
}

QRect LogoPreviewBox(int w0, int h0, int areaWidth, int areaHeight) {
  int width = w0, height = h0;
  if (w0 > areaWidth || h0 > areaHeight) {
    // The side that exceeds its area by the larger ratio decides the scale; the other side then
    // fits as well.
    const float rw = float(w0) / float(areaWidth);
    const float rh = float(h0) / float(areaHeight);
    if (rh < rw) {
      width = areaWidth;
      // Multiplied as double, because the product of two sizes in twips can exceed an int.
      height = int(std::lround(double(h0) * areaWidth / w0));
    } else {
      height = areaHeight;
      width = int(std::lround(double(w0) * areaHeight / h0));
    }
  }
  return QRect((areaWidth - width) / 2, (areaHeight - height) / 2, width, height);
}

QString LogoDimensionsText(int w0, int h0) {
  clsMath &math = gMath();
  const double wi = w0 / 1440.0, hi = h0 / 1440.0;
  // Centimetres come from the unrounded inches. 1500 twips are 1.0417 inches, shown as 1.04, and
  // 2.65 cm; 1.04 times 2.54 would show 2.64.
  const double wc = math.Round(wi * 2.54, 2), hc = math.Round(hi * 2.54, 2);
  const double wr = math.Round(wi, 2), hr = math.Round(hi, 2);
  auto f = [](double v) { return rt::Format(rt::Variant(v), QStringLiteral("0.00")); };
  auto inches = [&](double v) {
    // Compares the rounded value, so the singular goes with what is shown as 1.00.
    return f(v) + QStringLiteral(" inch") + (v == 1.0 ? QString() : QStringLiteral("es"));
  };
  return QStringLiteral("Dimensions: ") + inches(wr) + QStringLiteral(" x ") + inches(hr) +
         QStringLiteral(" / ") + f(wc) + QStringLiteral(" cm x ") + f(hc) + QStringLiteral(" cm");
}

setupkit::FtpTestInput FtpTestInput(const WebSiteSettings &s, const QString &localFolder) {
  setupkit::FtpTestInput in;
  mod35ProcessWebSiteRepairStatus::SplitServerAddress(s.ftpServer.trimmed(), 21, &in.server,
                                                      &in.port);
  in.userId = s.ftpUserID.trimmed();
  in.password = s.ftpPasswordForTest();
  in.folder = s.ftpFolder;
  in.localFolder = localFolder;
  return in;
}

setupkit::TestOutcome RunHostedServiceTest() {
  if (gRSFTPServer.trimmed().isEmpty() || gRSUserName.isEmpty()) {
    return {false,
            QStringLiteral("The repair status service account is not set up on this computer."),
            48};
  }
  mdr::net::cls35SFTP sftp;
  mod35ProcessWebSiteRepairStatus::PrepareHostedServiceSftp(sftp);
  try {
    sftp.Connect();
    // Inside the try as well, so an SftpError while disconnecting also counts as a failed test.
    sftp.Disconnect();
    return {true, QStringLiteral("The SFTP connection PASSED testing."), 64};
  } catch (const mdr::net::SftpError &e) {
    // The error can come after the connection is up, so it is closed before the outcome is
    // returned.
    if (sftp.Connected()) {
      sftp.Disconnect();
    }
    return {false,
            QStringLiteral("The SFTP connection FAILED testing due to the following error:") +
                kCrLf + QString::number(e.number()) + QStringLiteral(": ") +
                e.description().trimmed() + kCrLf + kCrLf +
                QStringLiteral("Please verify that the connection information is correct") + kCrLf +
                QStringLiteral("and that you currently are connected to the Internet."),
            48};
  }
}

} // namespace websitesetup
