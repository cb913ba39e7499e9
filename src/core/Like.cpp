/*
 * Matches a whole text against a wildcard pattern. The pattern is first compiled into a list of
 * elements; the text is then run over that list one character at a time, keeping a row of the
 * pattern positions reached so far, so there is no backtracking. Both steps need the same
 * textCompare, since pattern characters are folded while compiling and text characters while
 * matching.
 */
#include "core/Variant.h"

#include <QList>
#include <vector>

namespace rt {

namespace {
struct Elem {
  enum Kind { Lit, Any, Star, Digit, Set } kind;
  QChar ch;
  QList<QPair<QChar, QChar>> ranges;
  bool negated = false;
};

QChar fold(QChar c, bool textCompare) {
  return textCompare ? c.toCaseFolded() : c;
}

QList<Elem> compile(const QString &pattern, bool textCompare) {
  QList<Elem> out;
  for (int i = 0; i < pattern.size(); ++i) {
    const QChar c = pattern[i];
    if (c == QLatin1Char('?')) {
      out << Elem{Elem::Any, {}, {}};
    } else if (c == QLatin1Char('*')) {
      // A run of stars matches the same texts as one star, so only the first is kept.
      if (out.isEmpty() || out.last().kind != Elem::Star) {
        out << Elem{Elem::Star, {}, {}};
      }
    } else if (c == QLatin1Char('#')) {
      out << Elem{Elem::Digit, {}, {}};
    } else if (c == QLatin1Char('[')) {
      const int close = pattern.indexOf(QLatin1Char(']'), i + 1);
      if (close < 0) {
        throw RuntimeError(93, QStringLiteral("Invalid pattern string"));
      }
      Elem e{Elem::Set, {}, {}};
      int j = i + 1;
      if (j < close && pattern[j] == QLatin1Char('!')) {
        e.negated = true;
        ++j;
      }
      for (; j < close; ++j) {
        QChar from = fold(pattern[j], textCompare);
        QChar to = from;
        // A hyphen makes a range only with a character on both sides inside the brackets: "[a-c]"
        // is a to c, but "[a-]" is a or a hyphen.
        if (j + 2 < close && pattern[j + 1] == QLatin1Char('-')) {
          to = fold(pattern[j + 2], textCompare);
          j += 2;
          if (to < from) {
            throw RuntimeError(93, QStringLiteral("Invalid pattern string"));
          }
        }
        e.ranges << qMakePair(from, to);
      }
      if (e.ranges.isEmpty() && !e.negated) {
        continue; // "[]" matches the empty text
      }
      out << e;
      i = close;
    } else {
      out << Elem{Elem::Lit, fold(c, textCompare), {}};
    }
  }
  return out;
}

bool matchOne(const Elem &e, QChar c, bool textCompare) {
  switch (e.kind) {
  case Elem::Any:
    return true;
  case Elem::Digit:
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
  case Elem::Lit:
    return fold(c, textCompare) == e.ch;
  case Elem::Set: {
    const QChar f = fold(c, textCompare);
    bool in = false;
    for (const auto &r : e.ranges) {
      if (f >= r.first && f <= r.second) {
        in = true;
        break;
      }
    }
    // With no ranges and negated set, as for "[!]", any one character matches.
    return in != e.negated;
  }
  case Elem::Star:
    return true;
  }
  return false;
}
} // namespace

bool Like(const QString &text, const QString &pattern, bool textCompare) {
  const QList<Elem> p = compile(pattern, textCompare);
  const int n = text.size(), m = p.size();
  // can[j]: the first j pattern elements match the text read so far
  std::vector<char> can(m + 1, 0), next(m + 1, 0);
  can[0] = 1;
  // Leading stars can match nothing, so the positions after them are reached before any text is
  // read.
  for (int j = 1; j <= m && p[j - 1].kind == Elem::Star; ++j) {
    can[j] = 1;
  }
  for (int i = 0; i < n; ++i) {
    std::fill(next.begin(), next.end(), 0);
    for (int j = 1; j <= m; ++j) {
      const Elem &e = p[j - 1];
      if (e.kind == Elem::Star) {
        // The star takes nothing (next[j - 1]) or one more character (can[j]). For "a*c" and "abc"
        // the rows are 1000, 0110, 0010, 0011; the last entry is the result.
        next[j] = next[j - 1] || can[j];
      } else {
        next[j] = can[j - 1] && matchOne(e, text[i], textCompare);
      }
    }
    next[0] = 0;
    can.swap(next);
  }
  return can[m] != 0;
}

} // namespace rt
