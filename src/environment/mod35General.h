#pragma once
// The general helpers that windows and processes of the whole program share:
// special folders and path forms, folder creation, byte sizes, e-mail address
// cleaning, CSV to tabs, spreadsheet column letters, the text log, key lists,
// minute truncation, singular captions, file-name, web and HTML text.
// (The window helpers live with the windows; the SQL dialect builders with
// the database access.)

#include <QList>
#include <QString>
#include <functional>

namespace mod35General {

// The special folder's path without a trailing "/" (empty when Linux has none).
QString GetSpecialFolderPath(int csidl);
QString FormatByteSize(double bytes);
// Each ";"-separated address that is a valid mail address, as it was given
// (a leading "mailto:", surrounding spaces and a display name around <...>
// dropped); an address that is not valid is left out rather than changed
// into another one.
QString CleanEmailAddress(const QString &addresses);
void CreateFolderPath(const QString &folder);
QString CSVLineToTabs(const QString &line);
QString GetSpreadsheetColumnLetters(int column);
void WriteTextLog(const QString &message);
QString GetKeyListValue(const QString &keyList, const QString &key);
double TruncateToMinute(double dateTime);
QString MakeSingular(const QString &caption);
QString StripInvalidFilenameChars(const QString &text, bool keepWildcards);
// With lettersAndDigitsOnly, an identifier as a visitor types it, with or
// without its accents: each letter folded to its plain letter or letters
// (\u00e9 to E, \u00df to SS, \u0153 to OE), each decimal digit of any script
// read as its digit, then only A-Z and 0-9 kept. The repair-status pages'
// scripts fold a typed identifier the same way (PlainLetters,
// DecimalDigitZeros).
QString CleanWebText(const QString &text, bool lettersAndDigitsOnly);
// The same appended to *out (for records built of many fields).
void AppendCleanWebText(QString *out, QStringView text, bool lettersAndDigitsOnly);
// The letters that no decomposition takes to a plain letter, each with the
// plain letters it stands for, in its own case.
struct PlainLetter {
  char16_t letter;
  const char *plain;
};
const QList<PlainLetter> &PlainLetters();
// The code of the digit zero of every run of decimal digits beyond ASCII;
// the nine that follow it are its digits one to nine.
const QList<char32_t> &DecimalDigitZeros();
QString EscapeHTML(const QString &text);
QString GetTimeZoneName();
QString GetUNCPath(const QString &path);

// Where the text log reads the time from: the shop database server's clock
// once the database layer is up; the local clock until then.
void setServerNowReader(std::function<double()> reader);
// Forgets that this run has written the text log's version line (tests).
void resetTextLogForTests();

} // namespace mod35General
