#pragma once
// Jet's LIKE in its ANSI-92 form: "%" any run, "_" one character, "[abc]",
// "[a-z]", "[!abc]" (also "[^abc]"); "[%]", "[_]" and "[[]" stand for the
// characters themselves. Matching ignores case over Unicode and covers the
// whole text.

#include <QString>

namespace jet {

enum class LikeResult { NoMatch, Match, BadPattern };

LikeResult jetLike(const QString &text, const QString &pattern);

} // namespace jet
