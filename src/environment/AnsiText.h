#pragma once
// Text in the ANSI code page the program's text files have always used
// (Windows-1252): characters it cannot hold become "?".

#include <QByteArray>
#include <QString>

namespace ansitext {
QByteArray encode(const QString &text);
QString decode(const QByteArray &bytes);
} // namespace ansitext
