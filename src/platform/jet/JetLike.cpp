/*
 * Tests a text against a LIKE pattern in two passes. compile() turns the pattern into a flat list
 * of elements, one for each wildcard, plain character or bracket class, and match() then walks
 * that list and the text side by side. Case is folded on both sides, the pattern's characters once
 * while compiling and the text's as they are compared. A pattern that does not compile ends as
 * BadPattern and is never matched.
 */
#include "platform/jet/JetLike.h"

#include <QList>

namespace jet {

namespace {

struct Element {
  enum Kind { Any, One, Char, Class } kind = Char;
  QChar ch;
  bool negated = false;
  QList<QPair<QChar, QChar>> ranges; // folded
};

QChar fold(QChar c) {
  return c.toCaseFolded();
}

bool compile(const QString &pattern, QList<Element> *out) {
  for (int i = 0; i < pattern.size(); ++i) {
    const QChar c = pattern[i];
    Element e;
    if (c == u'%') {
      e.kind = Element::Any;
    } else if (c == u'_') {
      e.kind = Element::One;
    } else if (c == u'[') {
      // The first "]" closes the class; an unclosed "[" is an error.
      const int end = pattern.indexOf(u']', i + 1);
      if (end < 0) {
        return false;
      }
      QString body = pattern.mid(i + 1, end - i - 1);
      e.kind = Element::Class;
      // The size test keeps "[!]" and "[^]" as classes holding that one character: a negation sign
      // counts only when something follows it.
      if (body.size() > 1 && (body[0] == u'!' || body[0] == u'^')) {
        e.negated = true;
        body.remove(0, 1);
      }
      for (int k = 0; k < body.size(); ++k) {
        if (k + 2 < body.size() && body[k + 1] == u'-') {
          e.ranges.append({fold(body[k]), fold(body[k + 2])});
          k += 2;
        } else {
          e.ranges.append({fold(body[k]), fold(body[k])});
        }
      }
      i = end;
    } else {
      e.kind = Element::Char;
      e.ch = fold(c);
    }
    out->append(e);
  }
  return true;
}

bool inClass(const Element &e, QChar c) {
  const QChar f = fold(c);
  bool hit = false;
  for (const auto &r : e.ranges) {
    if (f >= r.first && f <= r.second) {
      hit = true;
      break;
    }
  }
  return hit != e.negated;
}

// Iterative wildcard matching with back-tracking to the last "%".
bool match(const QList<Element> &p, const QString &text) {
  int ti = 0, pi = 0;
  int starP = -1, starT = 0;
  while (ti < text.size()) {
    if (pi < p.size()) {
      const Element &e = p[pi];
      if (e.kind == Element::Any) {
        starP = pi++;
        starT = ti;
        continue;
      }
      bool ok = false;
      if (e.kind == Element::One) {
        ok = true;
      } else if (e.kind == Element::Char) {
        ok = fold(text[ti]) == e.ch;
      } else {
        ok = inClass(e, text[ti]);
      }
      if (ok) {
        ++pi;
        ++ti;
        continue;
      }
    }
    if (starP < 0) {
      return false;
    }
    pi = starP + 1;
    // Lets the last "%" swallow one more character and retries: "aab" against "%ab" fails at ti =
    // 1, restarts there with "a" and then matches to the end.
    ti = ++starT;
  }
  while (pi < p.size() && p[pi].kind == Element::Any) {
    ++pi;
  }
  return pi == p.size();
}

} // namespace

LikeResult jetLike(const QString &text, const QString &pattern) {
  QList<Element> compiled;
  if (!compile(pattern, &compiled)) {
    return LikeResult::BadPattern;
  }
  return match(compiled, text) ? LikeResult::Match : LikeResult::NoMatch;
}

} // namespace jet
