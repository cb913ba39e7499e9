#pragma once
// Text helpers shared by the tokenizer and the registered functions.

#include <QChar>
#include <QString>

namespace jet {

// The character of an ANSI (Windows-1252) code 0-255; -1 gives a null QChar.
QChar ansiChar(int code);
// The Windows-1252 code of a character; 63 ("?") for one outside it.
int ansiCode(QChar c);

// Stored UTF-8 text as it was written. QString::fromUtf8 takes a leading
// byte order mark (EF BB BF) for a mark of the encoding and drops it; in a
// stored value it is the text's first character.
QString storedText(const char *utf8, qsizetype size);

} // namespace jet
