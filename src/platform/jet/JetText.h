#pragma once
// Text helpers shared by the tokenizer and the registered functions.

#include <QChar>
#include <QString>

namespace jet {

// The character of an ANSI (Windows-1252) code 0-255; -1 gives a null QChar.
QChar ansiChar(int code);
// The Windows-1252 code of a character; 63 ("?") for one outside it.
int ansiCode(QChar c);

} // namespace jet
