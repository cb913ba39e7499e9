/*
 * Supplies text, number, date and folder helpers that mostly work on their arguments alone, and
 * appends messages to the shared text log. The web text functions form a chain: CleanWebText hands
 * over to AppendCleanWebText, which passes identifiers with characters beyond ASCII to a folding
 * routine that uses the PlainLetters table. WriteTextLog depends on state kept here: the clock
 * reader set through setServerNowReader, and a flag that puts the version line into the log file
 * once per run.
 */
#include "environment/mod35General.h"

#include "core/Clock.h"
#include "core/Variant.h"
#include "environment/AnsiText.h"
#include "environment/FolderHealth.h"
#include "environment/clsFileFolders.h"
#include "environment/clsLog.h"
#include "environment/clsMDRFileFolders.h"
#include "environment/clsMDRProgramVersion.h"
#include "platform/knownfolders/KnownFolders.h"
#include "platform/syslog/SystemJournal.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>
#include <cmath>

namespace mod35General {

namespace {
// Holds the reader inside the function so that it exists as soon as anything asks for it, whatever
// the start-up order. An empty reader means the local clock, so setting an empty function switches
// back to it.
std::function<double()> &serverNow() {
  static std::function<double()> reader;
  return reader;
}
bool gTextLogVersionWritten = false;
} // namespace

void setServerNowReader(std::function<double()> reader) {
  serverNow() = std::move(reader);
}
void resetTextLogForTests() {
  gTextLogVersionWritten = false;
}

// The size test keeps the root folder "/" whole, since removing its only character would leave an
// empty path. An empty path passes through unchanged.
QString GetSpecialFolderPath(int csidl) {
  const QString p = knownfolders::path(csidl);
  return p.size() > 1 ? clsFileFolders::RemoveEndBackslash(p) : p;
}

QString GetUNCPath(const QString &path) {
  return clsFileFolders::GetUNCPath(path);
}

void CreateFolderPath(const QString &folder) {
  clsFileFolders::createFolderPath(folder);
}

QString FormatByteSize(double bytes) {
  if (bytes < 1024) {
    return rt::CStr(rt::Variant(bytes)) + QStringLiteral(" B");
  }
  static const char *const units[] = {" KB", " MB", " GB", " TB", " PB"};
  int power = 0;
  double divisor = 1024;
  // Moves up one unit while the value would still reach 1024 in the present one. 1536 stays at KB
  // and gives 1.5; 1048576 moves on once and gives 1 MB. The limit of 4 is the last index of
  // units, so larger sizes stay in PB.
  while (power < 4 && bytes >= divisor * 1024) {
    divisor *= 1024;
    ++power;
  }
  return rt::CStr(rt::Variant(rt::BankersRound(bytes / divisor, 1))) +
         QString::fromLatin1(units[power]);
}

namespace {
// The characters an unquoted local part may hold besides letters and digits.
bool isLocalPartChar(QChar c) {
  if (c.unicode() < 128 && c.isLetterOrNumber()) {
    return true;
  }
  return QStringLiteral("!#$%&'*+-/=?^_`{|}~.").contains(c) ||
         (c.unicode() >= 128 && c.isLetterOrNumber()); // internationalised addresses
}

bool isValidAddress(const QString &address) {
  const int at = address.indexOf(QLatin1Char('@'));
  if (at <= 0 || at != address.lastIndexOf(QLatin1Char('@'))) {
    return false;
  }
  const QString local = address.left(at);
  const QString domain = address.mid(at + 1);
  if (local.startsWith(QLatin1Char('.')) || local.endsWith(QLatin1Char('.')) ||
      local.contains(QLatin1String(".."))) {
    return false;
  }
  for (const QChar c : local) {
    if (!isLocalPartChar(c)) {
      return false;
    }
  }
  const QStringList labels = domain.split(QLatin1Char('.'));
  if (labels.size() < 2) {
    return false;
  }
  for (const QString &label : labels) {
    // An empty label comes from a leading, trailing or doubled dot in the domain, so this test
    // covers all three.
    if (label.isEmpty() || label.startsWith(QLatin1Char('-')) || label.endsWith(QLatin1Char('-'))) {
      return false;
    }
    for (const QChar c : label) {
      if (!c.isLetterOrNumber() && c != QLatin1Char('-')) {
        return false;
      }
    }
  }
  return true;
}
} // namespace

// Cleans each part in a fixed order: the "mailto:" prefix, then the brackets, then the final dot,
// and only then the validity check. When no address survives, the result is empty.
QString CleanEmailAddress(const QString &addresses) {
  QStringList kept;
  for (const QString &raw : addresses.split(QLatin1Char(';'))) {
    QString part = raw.trimmed();
    if (part.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) {
      part = part.mid(7).trimmed();
    }
    // "Name <address>": the address between the brackets.
    const int open = part.lastIndexOf(QLatin1Char('<'));
    if (open >= 0 && part.endsWith(QLatin1Char('>'))) {
      part = part.mid(open + 1, part.size() - open - 2).trimmed();
    }
    // A fully qualified domain may end with a dot; it is the same address.
    if (part.endsWith(QLatin1Char('.'))) {
      part.chop(1);
    }
    // Empty parts, as between two semicolons, also fail here, so the joined result has no empty
    // entries.
    if (isValidAddress(part)) {
      kept << part;
    }
  }
  return kept.join(QLatin1Char(';'));
}

// Turns only the commas outside quotes into tabs and drops the quotes: a,"b,c" becomes a, a tab,
// then b,c. The quote state starts afresh on each call, so a quoted field has to end on the line
// where it began.
QString CSVLineToTabs(const QString &line) {
  QString out;
  bool quoted = false;
  for (const QChar c : line) {
    if (c == QLatin1Char('"')) {
      quoted = !quoted;
    } else if (c == QLatin1Char(',') && !quoted) {
      out += QLatin1Char('\t');
    } else {
      out += c;
    }
  }
  return out;
}

// Columns count from 1, and two letters reach as far as 702, "ZZ". The minus 1 before dividing
// keeps multiples of 26 with the right first letter: 52 gives 51 / 26 = 1 and remainder 25, so
// "AZ", and 53 gives "BA".
QString GetSpreadsheetColumnLetters(int column) {
  if (column <= 26) {
    return QString(QChar(u'A' + column - 1));
  }
  return QString(QChar(u'A' + (column - 1) / 26 - 1)) + QChar(u'A' + (column - 1) % 26);
}

// The first matching line wins, and the key's case does not matter. The "=" belongs to the match,
// so the key "Port" does not find "Port2=80". A missing key and a key without a value both give an
// empty result.
QString GetKeyListValue(const QString &keyList, const QString &key) {
  const QString lead = key + QLatin1Char('=');
  for (const QString &line : keyList.split(QStringLiteral("\r\n"))) {
    if (line.startsWith(lead, Qt::CaseInsensitive)) {
      return line.mid(lead.size());
    }
  }
  return QString();
}

double TruncateToMinute(double dateTime) {
  const double date = rt::Int(dateTime);
  // Rounds to whole seconds before cutting to the minute, because a day fraction is rarely exact
  // in binary: noon stored as 43199.9999999 seconds would otherwise fall back to 11:59.
  const double seconds = rt::BankersRound((dateTime - date) * 86400.0);
  const double minutes = std::floor(seconds / 60.0);
  return date + minutes / 1440.0;
}

// Drops the plural S before each " and " and at the end, but leaves a double S alone: "Parts and
// Labels" becomes "Part and Label", and "Glass and Frames" becomes "Glass and Frame".
QString MakeSingular(const QString &caption) {
  QString out = caption;
  int from = 0;
  for (;;) {
    const int p = out.toUpper().indexOf(QLatin1String("S AND "), from);
    if (p < 0) {
      break;
    }
    if (p > 0 && out[p - 1].toUpper() != QLatin1Char('S')) {
      out.remove(p, 1);
      from = p + 5; // past " AND " in the caption as it now reads
    } else {
      // Nothing was removed here, so the S itself has to be stepped over too. Without the advance
      // the same match would be found forever.
      from = p + 6;
    }
  }
  const QString upper = out.toUpper();
  if (upper.endsWith(QLatin1Char('S')) && !upper.endsWith(QLatin1String("SS"))) {
    out.chop(1);
  }
  return out;
}

// Path separators and the colon are dropped too, so pass a bare file name and not a path. The
// result can be empty.
QString StripInvalidFilenameChars(const QString &text, bool keepWildcards) {
  QString out;
  for (const QChar c : text) {
    if (QStringLiteral("\\/:\"<>|").contains(c)) {
      continue;
    }
    if (!keepWildcards && (c == QLatin1Char('*') || c == QLatin1Char('?'))) {
      continue;
    }
    out += c;
  }
  return out;
}

QString CleanWebText(const QString &text, bool lettersAndDigitsOnly) {
  QString out;
  AppendCleanWebText(&out, text, lettersAndDigitsOnly);
  return out;
}

const QList<PlainLetter> &PlainLetters() {
  static const QList<PlainLetter> letters = {
      {u'\u00df', "ss"}, {u'\u1e9e', "SS"}, {u'\u00e6', "ae"}, {u'\u00c6', "AE"},
      {u'\u0153', "oe"}, {u'\u0152', "OE"}, {u'\u00f8', "o"},  {u'\u00d8', "O"},
      {u'\u0111', "d"},  {u'\u0110', "D"},  {u'\u00f0', "d"},  {u'\u00d0', "D"},
      {u'\u00fe', "th"}, {u'\u00de', "TH"}, {u'\u0142', "l"},  {u'\u0141', "L"},
      {u'\u0131', "i"},  {u'\u0127', "h"},  {u'\u0126', "H"},  {u'\u0167', "t"},
      {u'\u0166', "T"}};
  return letters;
}

const QList<char32_t> &DecimalDigitZeros() {
  // Walks the whole Unicode range once, on the first call, and keeps the list for later ones.
  static const QList<char32_t> zeros = [] {
    QList<char32_t> out;
    for (char32_t c = 128; c <= QChar::LastValidCodePoint; ++c) {
      // The category test is needed beside the value, because characters such as the superscript
      // zero have a digit value without belonging to a run of decimal digits.
      if (QChar::category(c) == QChar::Number_DecimalDigit && QChar::digitValue(c) == 0) {
        out << c;
      }
    }
    return out;
  }();
  return zeros;
}

namespace {

// An identifier's letters and digits beyond ASCII: decomposed, so that an
// accented letter leaves its plain letter and its accent (dropped below).
void appendPlainLettersAndDigits(QString *out, QStringView text) {
  const QString decomposed = text.toString().normalized(QString::NormalizationForm_KD);
  const QList<uint> codes = decomposed.toUcs4();
  for (const uint u : codes) {
    if (u < 128) {
      const char16_t c = u >= u'a' && u <= u'z' ? char16_t(u - 32) : char16_t(u);
      if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) {
        out->append(QChar(c));
      }
    } else if (QChar::category(char32_t(u)) == QChar::Number_DecimalDigit) {
      out->append(QChar(char16_t(u'0' + QChar::digitValue(char32_t(u)))));
    } else {
      // Looks up what decomposition left over. An o with both stroke and acute first splits into
      // the stroked o and its accent; the stroked o is found here and gives O, while the accent
      // matches nothing and is dropped.
      for (const PlainLetter &p : PlainLetters()) {
        if (p.letter == u) {
          out->append(QString::fromLatin1(p.plain).toUpper());
          break;
        }
      }
    }
  }
}

} // namespace

// Text must not be a view of *out itself, since growing the string can move its buffer.
void AppendCleanWebText(QString *out, QStringView text, bool lettersAndDigitsOnly) {
  out->reserve(out->size() + text.size());
  if (lettersAndDigitsOnly) {
    for (const QChar ch : text) {
      if (ch.unicode() >= 128) {
        // Hands over the whole text, not the rest of it. Nothing has been appended yet at this
        // point, so returning straight after leaves no character twice.
        appendPlainLettersAndDigits(out, text);
        return;
      }
    }
  }
  for (const QChar ch : text) {
    // ASCII, nearly every character, without the table look-up.
    const char16_t u = ch.unicode();
    const QChar c = u < 128 ? QChar(u >= u'a' && u <= u'z' ? char16_t(u - 32) : u) : ch.toUpper();
    if (lettersAndDigitsOnly) {
      if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
          (c >= QLatin1Char('0') && c <= QLatin1Char('9'))) {
        out->append(c);
      }
    } else if (c == QLatin1Char('"')) {
      // Outside identifier mode, double quotes turn into apostrophes and bars vanish, so neither
      // reaches the output: a|b"c gives AB'C.
      out->append(QLatin1Char('\''));
    } else if (c != QLatin1Char('|')) {
      out->append(c);
    }
  }
}

QString EscapeHTML(const QString &text) {
  QString out = text;
  // The ampersand first, so that the entities written below stay intact.
  out.replace(QLatin1Char('&'), QLatin1String("&amp;"));
  out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
  out.replace(QLatin1Char('>'), QLatin1String("&gt;"));
  // Has to follow the replacement of the angle brackets, or the tag written here would itself be
  // escaped. A line feed without a carriage return stays as it is.
  out.replace(QLatin1String("\r\n"), QLatin1String("<BR>"));
  // "&#39;" rather than "&apos;", which older HTML readers do not know.
  out.replace(QLatin1Char('\''), QLatin1String("&#39;"));
  out.replace(QLatin1Char('"'), QLatin1String("&quot;"));
  out.remove(QLatin1Char('|'));
  return out;
}

QString GetTimeZoneName() {
  const QTimeZone zone = QTimeZone::systemTimeZone();
  // A zone that never changes its clocks gives an empty name, just as an invalid one does.
  if (!zone.isValid() || !zone.hasDaylightTime()) {
    return QString();
  }
  const QDateTime now = rt::clock().now();
  return zone.displayName(zone.isDaylightTime(now) ? QTimeZone::DaylightTime
                                                   : QTimeZone::StandardTime,
                          QTimeZone::LongName);
}

void WriteTextLog(const QString &message) {
  const auto stamp = [] {
    const double now = serverNow() ? serverNow()() : rt::Now();
    return rt::Format(rt::Variant::fromDate(now), QStringLiteral("mmm-dd-yyyy hh:nn:ss "));
  };
  const QString line = stamp() + message;
  // The journal comes first, so the message is recorded there even when the log file cannot be
  // opened.
  systemjournal::write(systemjournal::Information, 110, line);
  QFile f(gMDRFileFolders().SharedLog() + programBaseName() + QStringLiteral(".log"));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
    folderhealth::noteFailure(f.fileName());
    return;
  }
  QString text;
  if (!gTextLogVersionWritten) {
    // Set only after the file has opened, so a failed attempt leaves the version line to the next
    // message.
    gTextLogVersionWritten = true;
    text += stamp() + QStringLiteral("Version ") + gMDRProgramVersion().EXEVersionDescription() +
            QStringLiteral("\r\n");
  }
  text += stamp() + message + QStringLiteral("\r\n");
  const QByteArray bytes = ansitext::encode(text);
  // The flush belongs to the test because the file buffers its data, and a full disk may show only
  // when the buffer is written out.
  const bool written = f.write(bytes) == bytes.size() && f.flush();
  f.close();
  folderhealth::noteWrite(f.fileName(), written);
}

} // namespace mod35General
