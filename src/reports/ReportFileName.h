#pragma once
// The report file's name: the date, time and counter wildcards of the
// report's file name option, and the counter's next value.
#include <QString>
#include <functional>

namespace reportfilename {

struct Expanded {
  QString name;
  qint64 modulus = 0; // 10 to the power of the counter's digits; 0: no counter
};

// The wildcards {yyyymmdd}, {yymmdd}, {hhmmss} and {hhmm} (lower case only)
// are replaced with the server's date and time, asked afresh for each
// wildcard; then the longest counter wildcard present ({######} down to
// {##}) takes the counter with at least that many digits.
Expanded Expand(const QString &pattern, int counter, const std::function<double()> &serverDate,
                const std::function<double()> &serverTime);

// (counter + 1) modulo the modulus (the counter unchanged without one), the
// remainder taking the sign of the
// dividend. Raises the runtime's overflow error (6) when counter + 1 leaves
// the 32-bit range.
int NextCounter(int counter, qint64 modulus);

} // namespace reportfilename
