#pragma once
// The conversions behind Jet's VAL, CSTR, CDBL, CBOOL, CDATE, ISDATE and
// ISNUMERIC, and the text of a number that "&" joins.

#include <QString>

namespace jet {

// A number as Jet writes it into a text: no leading blank, up to 15
// significant digits.
QString numberText(double d);
// A text that reads as a number as a whole (blanks around it allowed).
bool readNumber(const QString &text, double *out);
// The leading number of a text after blanks, "." as the decimal point;
// 0 when there is none ("12abc" gives 12, "abc" 0).
double leadingNumber(const QString &text);
// CBOOL: a number (or numeric text) is true unless 0; "True"/"False" read.
bool readBoolean(const QString &text, bool isText, bool *out);
// CDATE of a text: ISO, US or regional date (and time) forms.
bool readDate(const QString &text, double *days);

} // namespace jet
