/*
 * Tries from the command line whether a shop database opens and, only then, stores it as the first
 * recent database with its log-in. The steps run strictly in order: arguments, address, password,
 * a trial opening with the version check, and last the writing, so a failure before that leaves
 * the settings unwritten. The trial works through the program's global connection variables and
 * resets the connections and the format afterwards. Helpers report failure by a false result and
 * an error text for run to print; the exit status is 2 for bad arguments or a bad address, 1 for a
 * later failure and 0 when stored.
 */
#include "mdrinet/OpenShopCommand.h"

#include "app/AppGlobals.h"
#include "app/MainWindowView.h"
#include "app/ShopServices.h"
#include "app/frmMainDatabase.h"
#include "app/mod35Version.h"
#include "core/Variant.h"
#include "database/Ado.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/clsSQL.h"
#include "environment/DesktopHooks.h"
#include "environment/clsMDRFileFolders.h"
#include "environment/clsMDRRegistrySettings.h"
#include "environment/mod35General.h"

#include <QFile>
#include <QUrl>

#include <cstdio>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace openshop {

namespace {

const QString kCommand = QStringLiteral("--open-shop");
const QString kPasswordFile = QStringLiteral("--password-file");

void say(FILE *to, const QString &text) {
  std::fputs(text.toLocal8Bit().constData(), to);
  std::fputc('\n', to);
  std::fflush(to);
}

int usage() {
  say(stderr, QStringLiteral("usage: MDRINet --open-shop mysql://USER@HOST[:PORT]/NAME "
                             "[--password-file PATH]"));
  say(stderr, QStringLiteral("  NAME is the shop database (MDR_NAME; the prefix may be left out). "
                             "Without --password-file the password is asked on the terminal."));
  return 2;
}

// The first line of the file, without its line end.
bool passwordFromFile(const QString &path, QString *password, QString *error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("Cannot read the password file %1: %2").arg(path, f.errorString());
    return false;
  }
  // Takes at most 4096 bytes. The loop below strips line ends only, so blanks at the end of the
  // line stay part of the password.
  QByteArray line = f.readLine(4096);
  while (line.endsWith('\n') || line.endsWith('\r')) {
    line.chop(1);
  }
  *password = QString::fromUtf8(line);
  return true;
}

// Asked on the controlling terminal with its echo off; the terminal is put
// back as it was whatever happens.
bool passwordFromTerminal(const QString &prompt, QString *password, QString *error) {
  // Opens the terminal itself and not the standard input, so the question works while input or
  // output is redirected.
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *error = QStringLiteral("There is no terminal to ask the password on: give it in a file with "
                            "--password-file PATH.");
    return false;
  }
  termios saved{};
  const bool haveTerminal = ::tcgetattr(fd, &saved) == 0;
  if (haveTerminal) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // ECHONL shows the line end although ECHO is off, so the next output starts on a new line.
    quiet.c_lflag |= ECHONL;
    ::tcsetattr(fd, TCSAFLUSH, &quiet);
  }
  const QByteArray text = prompt.toLocal8Bit();
  if (::write(fd, text.constData(), size_t(text.size())) < 0) {
    // The prompt is a courtesy; the answer is what counts.
  }
  QByteArray line;
  char c = 0;
  bool ended = false;
  while (::read(fd, &c, 1) == 1) {
    if (c == '\n') {
      ended = true;
      break;
    }
    line.append(c);
  }
  if (haveTerminal) {
    ::tcsetattr(fd, TCSAFLUSH, &saved);
  }
  ::close(fd);
  // Enter alone counts as an empty password; only input that ends before a single byte was read is
  // refused. Input that ends after some bytes without a line end is taken as it is.
  if (!ended && line.isEmpty()) {
    *error = QStringLiteral("No password was given.");
    return false;
  }
  if (line.endsWith('\r')) {
    line.chop(1);
  }
  *password = QString::fromUtf8(line);
  return true;
}

// The opener's own connection text and open, then the version check the
// service applies; *detail gets the company's name.
bool checkShopOpens(const Target &t, const QString &password, QString *detail, QString *error) {
  // connectionText receives neither the target nor the password, so both are handed over through
  // these globals before it is called.
  gSQLConnectionType = 1;
  gSQLServerName = t.server;
  gSQLDatabaseName = t.database;
  gSQLUserName = t.user;
  gSQLPassword = password;
  mdrapp::HeadlessMainWindow view;
  mdrapp::DefaultShopServices services;
  mdrapp::frmMainDatabase opener(view, services);
  QString why;
  const QString text = opener.connectionText(QString(), dfMySQL, &why);
  if (text.isEmpty()) {
    *error = QStringLiteral("Error 3709: ") + why +
             QStringLiteral(" (Debian's package odbc-mariadb provides one; the setting "
                            "RadavodAriradi\\Database\\MySQLODBCDriver names another.)");
    return false;
  }
  QStringList refusals;
  auto &hooks = desktop::hooks();
  const auto savedTrace = hooks.traceWrite;
  // CheckDatabaseVersion returns only yes or no, so the reason is gathered from the trace lines
  // written meanwhile. What follows the first "): " is kept: "Check (1): too old" becomes "too
  // old". A line without that mark is kept whole.
  hooks.traceWrite = [&refusals](const QString &line) {
    const QString lead = QStringLiteral("): ");
    const int at = int(line.indexOf(lead));
    refusals << (at >= 0 ? line.mid(at + lead.size()) : line);
  };
  bool ok = false;
  try {
    gShopConnection = ado::Connection();
    gShopConnection.Open(text, dfMySQL);
    gShopReadConnection = gShopConnection;
    gSemaphoreConnection = gShopConnection;
    gDatabaseFormat = dfMySQL;
    gSQL().setDatabaseFormat(dfMySQL);
    ok = mod35Version::CheckDatabaseVersion();
    if (ok) {
      // A Company table without rows gives an empty name, which run leaves out of its message.
      ado::Recordset rs =
          gShopConnection.OpenReadOnly(QStringLiteral("SELECT CoName FROM Company"));
      *detail = rs.Eof() ? QString() : rt::TextOf(rs.value(0)).trimmed();
    } else {
      *error = refusals.isEmpty()
                   ? QStringLiteral("The shop database's version was refused.")
                   : refusals.join(QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
  } catch (const rt::RuntimeError &e) {
    *error = QStringLiteral("Error %1: %2").arg(e.number()).arg(e.description());
  } catch (const std::exception &e) {
    *error = QString::fromUtf8(e.what());
  }
  // The hook must go back before the return, as its replacement refers to the local refusals list.
  hooks.traceWrite = savedTrace;
  ado::CloseAndRelease(gShopConnection);
  gShopReadConnection = ado::Connection();
  gSemaphoreConnection = ado::Connection();
  gDatabaseFormat = dfNone;
  gSQL().setDatabaseFormat(dfNone);
  gSQLPassword.clear();
  return ok;
}

// What the dialog's log-in with "Remember" and its Open leave in the
// settings, then read back as the service will read it.
bool store(const Target &t, const QString &password, QString *error) {
  clsMDRRegistrySettings &settings = gMDRRegistrySettings();
  // parseAddress has made sure of the MDR_ prefix and of at least one character after it. MDR_Shop
  // on the server host becomes the entry MYS|\\host\Shop.
  QString name = t.database.mid(4);
  const QString entry = QStringLiteral("MYS|\\\\") + t.server + QLatin1Char('\\') + name;
  QStringList recent;
  for (int i = 0; i < 4; ++i) {
    recent << settings.RecentFile(i);
  }
  recent = recentListWithFirst(recent, entry);
  bool written = settings.setMySQLConnectionType(1) && settings.setSQLUserName(t.server, t.user) &&
                 settings.setSQLPassword(t.server, password);
  for (int i = 0; i < 4 && written; ++i) {
    written = settings.setRecentFile(i, recent.value(i));
  }
  const QString file = gMDRFileFolders().SharedSystem() + QStringLiteral("SharedRegistry.mdrregx");
  if (!written) {
    *error = QStringLiteral("The settings file %1 could not be written.").arg(file);
    return false;
  }
  // Writes that reported success are still compared with what a read gives; of the recent list
  // only the first entry is compared.
  if (settings.RecentFile(0) != entry || settings.MySQLConnectionType() != 1 ||
      settings.SQLUserName(t.server) != t.user || settings.SQLPassword(t.server) != password) {
    *error = QStringLiteral("The settings file %1 does not give back what was stored.").arg(file);
    return false;
  }
  return true;
}

} // namespace

bool requested(const QStringList &arguments) {
  return arguments.contains(kCommand);
}

// Fills target only after the last check has passed, so a false result leaves it as it was.
bool parseAddress(const QString &address, Target *target, QString *error) {
  const QUrl url(address, QUrl::StrictMode);
  if (!url.isValid() || url.scheme().compare(QLatin1String("mysql"), Qt::CaseInsensitive) != 0) {
    *error = QStringLiteral("%1 is not an address of the form mysql://USER@HOST[:PORT]/NAME.")
                 .arg(address);
    return false;
  }
  if (!url.password().isEmpty()) {
    *error = QStringLiteral("The address must not hold the password (it would stay in the shell's "
                            "history): give it on the terminal or with --password-file.");
    return false;
  }
  if (url.userName().isEmpty() || url.host().isEmpty()) {
    *error =
        QStringLiteral("The address names no user or no server: mysql://USER@HOST[:PORT]/NAME.");
    return false;
  }
  QString name = url.path();
  if (name.startsWith(QLatin1Char('/'))) {
    name = name.mid(1);
  }
  // Only a single path part is allowed, and no backslash, because store uses that as the separator
  // in the recent entry.
  if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) {
    *error = QStringLiteral("The address names no shop database: mysql://USER@HOST[:PORT]/NAME.");
    return false;
  }
  // The program opens only databases whose names begin with "MDR_" as
  // written: the recent list keeps the name without the prefix and puts
  // "MDR_" back, and server database names are case-sensitive.
  if (!name.startsWith(QLatin1String("MDR_"))) {
    // Shop becomes MDR_Shop and MDR_Shop stays, but mdr_Shop is refused here, as it would
    // otherwise turn into MDR_mdr_Shop.
    if (name.startsWith(QLatin1String("MDR_"), Qt::CaseInsensitive)) {
      *error = QStringLiteral("The shop database's name must begin with MDR_ in capitals (%1).")
                   .arg(name);
      return false;
    }
    name = QStringLiteral("MDR_") + name;
  }
  // Four characters are the bare prefix, which store would cut down to an empty name.
  if (name.size() == 4) {
    *error = QStringLiteral("The address names no shop database after MDR_.");
    return false;
  }
  target->user = url.userName();
  // A numeric IPv6 address keeps its brackets, as the server box would.
  target->server = url.host(QUrl::FullyEncoded);
  // QUrl keeps the port apart, so a colon here belongs to an IPv6 address. The brackets tell its
  // colons from the one that the port adds below.
  if (target->server.contains(QLatin1Char(':'))) {
    target->server = QLatin1Char('[') + target->server + QLatin1Char(']');
  }
  // port() is -1 when the address names none, and the server then gets no suffix; with 3307 it
  // becomes host:3307.
  if (url.port() > 0) {
    target->server += QLatin1Char(':') + QString::number(url.port());
  }
  target->database = name;
  return true;
}

// Puts entry first, keeps the others in their order and returns exactly four items, padded with
// empty strings, so store overwrites all four slots. A, B, C, D without a match give entry, A, B,
// C, and the last falls out; when B matches, the result is entry, A, C, D. Only the first match is
// dropped.
QStringList recentListWithFirst(const QStringList &entries, const QString &entry) {
  // Compares what follows the first bar, so the same server and database match whatever stands
  // before it. A text without a bar is compared whole, since -1 + 1 is 0.
  const auto namePart = [](const QString &e) { return e.mid(e.indexOf(QLatin1Char('|')) + 1); };
  QStringList out{entry};
  bool replaced = false;
  for (const QString &e : entries) {
    if (e.isEmpty()) {
      continue;
    }
    if (!replaced && namePart(e).compare(namePart(entry), Qt::CaseInsensitive) == 0) {
      replaced = true;
      continue;
    }
    out << e;
  }
  while (out.size() > 4) {
    out.removeLast();
  }
  while (out.size() < 4) {
    out << QString();
  }
  return out;
}

int run(const QStringList &arguments) {
  QStringList args = arguments.mid(1);
  QString address;
  QString passwordFile;
  bool havePasswordFile = false;
  for (int i = 0; i < args.size(); ++i) {
    // The ++i consumes the value, so it is not looked at as an option itself. An option without a
    // value, a second address or an unknown word falls through to usage.
    if (args[i] == kCommand && i + 1 < args.size() && address.isEmpty()) {
      address = args[++i];
    } else if (args[i] == kPasswordFile && i + 1 < args.size() && !havePasswordFile) {
      passwordFile = args[++i];
      havePasswordFile = true;
    } else if (args[i].startsWith(kPasswordFile + QLatin1Char('=')) && !havePasswordFile) {
      passwordFile = args[i].mid(kPasswordFile.size() + 1);
      havePasswordFile = true;
    } else {
      return usage();
    }
  }
  // An empty path, as in --password-file= with nothing after it, is refused rather than answered
  // by asking on the terminal.
  if (address.isEmpty() || (havePasswordFile && passwordFile.isEmpty())) {
    return usage();
  }
  Target target;
  QString error;
  // Comes before the password, so a mistyped address is reported without asking for one.
  if (!parseAddress(address, &target, &error)) {
    say(stderr, error);
    return 2;
  }
  QString password;
  const bool gotPassword =
      havePasswordFile
          ? passwordFromFile(passwordFile, &password, &error)
          : passwordFromTerminal(
                QStringLiteral("Password of %1 on %2: ").arg(target.user, target.server), &password,
                &error);
  if (!gotPassword) {
    say(stderr, error);
    return 1;
  }

  // The installation's database version template is the version check's
  // measure, as at the program's start.
  QString program = mod35General::GetUNCPath(gMDRFileFolders().InstalledRoot());
  if (!program.endsWith(QLatin1Char('/'))) {
    program += QLatin1Char('/');
  }
  // Must be set before checkShopOpens, which runs the version check.
  gProgramFolder = program;

  QString company;
  if (!checkShopOpens(target, password, &company, &error)) {
    say(stderr, QStringLiteral("The shop database %1 on %2 (user %3) does not open: %4")
                    .arg(target.database, target.server, target.user, error));
    say(stderr, QStringLiteral("Nothing was stored."));
    return 1;
  }
  if (!store(target, password, &error)) {
    say(stderr, error);
    return 1;
  }
  say(stdout, QStringLiteral("The shop database %1 on %2 opens%3.")
                  .arg(target.database, target.server,
                       company.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(company)));
  say(stdout, QStringLiteral("Stored for the service and the desktop program: the first recent "
                             "database, with the user ID and password of %1 (encrypted) in %2.")
                  .arg(target.user, gMDRFileFolders().SharedSystem() +
                                        QStringLiteral("SharedRegistry.mdrregx")));
  say(stdout, QStringLiteral("A service waiting for its database opens it within a minute; a "
                             "running one after systemctl restart MDRVavarazoRozezuv."));
  return 0;
}

} // namespace openshop
