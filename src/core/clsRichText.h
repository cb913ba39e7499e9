#pragma once
// The five simple formatting tags of the about text and of message texts:
// <b> <i> <u> <red> <blue> with their closing tags.

#include <QString>

class clsRichText {
public:
  // True when both tags of one pair occur, in any order and any case.
  bool DoTextTagsExist(const QString &text) const;
  // Removes the ten lower-case tags; upper-case ones stay.
  QString StripTextTags(const QString &text) const;
};

clsRichText &gRichText();
