/*
 * Detects and removes simple formatting tags, with both methods walking the same table of tag
 * pairs.
 */
#include "core/clsRichText.h"

#include "core/TextCase.h"

namespace {
// Tags must be in lower case here, because detection compares them with lower-cased text.
const char *const kTags[][2] = {{"<b>", "</b>"}, {"<i>", "</i>"}, {"<u>", "</u>"},
                                {"<red>", "</red>"}, {"<blue>", "</blue>"}};
}

bool clsRichText::DoTextTagsExist(const QString &text) const {
  const QString lower = coredetail::lowerText(text);
  for (const auto &pair : kTags) {
    if (lower.contains(QLatin1String(pair[0])) && lower.contains(QLatin1String(pair[1]))) {
      return true;
    }
  }
  return false;
}

// A tag without its partner is removed too, even though DoTextTagsExist ignores it.
QString clsRichText::StripTextTags(const QString &text) const {
  QString out = text;
  for (const auto &pair : kTags) {
    out.replace(QLatin1String(pair[0]), QString(), Qt::CaseSensitive);
    out.replace(QLatin1String(pair[1]), QString(), Qt::CaseSensitive);
  }
  return out;
}

clsRichText &gRichText() {
  static clsRichText instance;
  return instance;
}
