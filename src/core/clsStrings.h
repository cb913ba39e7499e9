#pragma once
// Text helpers: cleaning, splitting, aligning, casing and converting texts.
// Character classes are exact code ranges ("0"-"9", "A"-"Z", "a"-"z"), texts
// compare by character codes unless a member says it ignores case, and the
// line break is CR LF. Members taking an rt::Variant read it as the classic
// "&" joins it (null and empty give "", a number its regional text).

#include "core/Variant.h"

#include <QList>
#include <QString>
#include <cstdint>

class clsStrings {
public:
  QString AppendMultiLineText(const rt::Variant &text, const rt::Variant &line) const;
  QString CommaDelimitedToTabDelimited(const QString &text, const QString &delimiter) const;
  QString ConvertMultiLineTextToSingleLine(const QString &text) const;
  QString ConvertNullTerminatedString(const QString &text) const;
  QString FixTextLikePattern(const QString &text) const;
  QString GetFirstLineOfText(const QString &text) const;
  QString GetGUID() const;
  QString HexToUnicode(const QString &text) const;
  bool IsOnlyDigits(const QString &text) const;
  bool IsTextUnicode(const QString &text) const;
  bool IsValidIPAddressFormat(const QString &text) const;
  std::int32_t MultiAsc(const QString &text) const;
  QString MultiChr(std::int32_t value) const;
  QString PadLeft(const QString &text, std::int32_t length, bool keepLongerTexts = false) const;
  QString PadRight(const QString &text, std::int32_t length, bool keepLongerTexts = false) const;
  QString ParseFieldValueFromArray(const QList<rt::Variant> &values, const QString &fieldName) const;
  QString ParseFieldValueFromMultiLineText(const QString &text, const QString &fieldName) const;
  QString ParseFieldValueFromTabDelimitedText(const QString &text, const QString &fieldName) const;
  QString ReplaceDoubleCRLF(const rt::Variant &value) const;
  QString ReplaceQuotesWithApostrophes(const QString &text) const;
  QString SentenceCase(const QString &text) const;
  // Mode 1: by character codes; mode 2: ignoring case, then by codes; any
  // other mode leaves the order. Returns a sorted copy.
  QList<rt::Variant> SortArrayListAlphabetically(const QList<rt::Variant> &values, std::int32_t mode) const;
  QString SortTextListAlphabetically(const QString &list, std::int32_t mode, const QString &delimiter) const;
  QString StripAllCRLF(const rt::Variant &value) const;
  QString StripAllExceptAlphanumericAndHyphenChars(const QString &text) const;
  QString StripAllExceptAlphanumericChars(const QString &text) const;
  QString StripAllExceptDecimalNumbers(const QString &text) const;
  QString StripAllExceptDigits(const QString &text) const;
  QString StripApostrophes(const QString &text) const;
  QString StripCharacterAccents(const QString &text) const;
  QString StripHyphens(const QString &text) const;
  QString StripSpaces(const QString &text) const;
  QString StripVerticalBars(const QString &text) const;
  QString TitleCase(const QString &text) const;
  QString TrimCRLF(const rt::Variant &value) const;
  QString UnicodeToHex(const QString &text) const;
};

clsStrings &gStrings();
