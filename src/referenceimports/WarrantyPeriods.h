#pragma once
// Warranty periods as import files give them ("30 Days", "2 Years", "1",
// "Lifetime", "Default") turned into the period codes the warranty columns
// hold: 0 none, 1 to 7 for 30 to 180 days, 8 six months, 9 one year, 10
// eighteen months, 11 to 19 for 2 to 10 years, 20 lifetime, 99 the system's
// default warranty.

#include <QString>

namespace referenceimports {

// A number below 30 counts as years, 30 and above as days, each rounded up
// to the next period there is; longer than ten years is lifetime, a
// negative number the system default. With systemDefaultAllowed the empty
// text, "Default" and "Use System Default" also give 99. Never fails.
int WarrantyPeriodCode(const QString &text, bool systemDefaultAllowed);

} // namespace referenceimports
