#pragma once
// The general helpers that windows and processes of the whole program share:
// special folders and path forms, folder creation, byte sizes, e-mail address
// cleaning, CSV to tabs, spreadsheet column letters, the text log, key lists,
// minute truncation, singular captions, file-name, web and HTML text.
// (The window helpers live with the windows; the SQL dialect builders with
// the database access.)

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
QString CleanWebText(const QString &text, bool lettersAndDigitsOnly);
// The same appended to *out (for records built of many fields).
void AppendCleanWebText(QString *out, QStringView text, bool lettersAndDigitsOnly);
QString EscapeHTML(const QString &text);
QString GetTimeZoneName();
QString GetUNCPath(const QString &path);

// Where the text log reads the time from: the shop database server's clock
// once the database layer is up; the local clock until then.
void setServerNowReader(std::function<double()> reader);
// Forgets that this run has written the text log's version line (tests).
void resetTextLogForTests();

} // namespace mod35General
