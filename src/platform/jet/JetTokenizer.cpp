/*
 * Turns Jet SQL text into a flat list of tokens in a single pass, folds joined text pieces within
 * such a list, and quotes text for SQLite. tokenize moves one index through the text: each branch
 * takes one token and leaves the index just past it, or stops the run with a message.
 * foldTextLiterals relies on the closing End token, which lets it look one token past a joining
 * operator without a bounds check.
 */
#include "platform/jet/JetTokenizer.h"

#include "platform/jet/JetText.h"

namespace jet {

namespace {

bool isNameStart(QChar c) {
  return c.isLetter() || c == u'_';
}
bool isNameChar(QChar c) {
  return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Reads a quoted text starting at sql[i] (the opening quote); the quote
// character doubled stands for itself.
bool readQuoted(const QString &sql, int &i, QChar quote, QString *out) {
  // For 'it''s' the doubled apostrophe adds one apostrophe to out and moves two characters on, so
  // out becomes it's and i ends at 7, just past the closing quote. The other kind of quote inside
  // is ordinary text.
  out->clear();
  ++i;
  while (i < sql.size()) {
    const QChar c = sql[i];
    if (c == quote) {
      if (i + 1 < sql.size() && sql[i + 1] == quote) {
        out->append(quote);
        i += 2;
        continue;
      }
      ++i;
      return true;
    }
    out->append(c);
    ++i;
  }
  return false;
}

} // namespace

// Token::pos counts from 0, the positions in messages from 1. After a failure tokens holds what
// was found before it, without an End token, so it must not go on to foldTextLiterals.
bool tokenize(const QString &sql, QList<Token> *tokens, QString *error) {
  tokens->clear();
  int i = 0;
  const int n = sql.size();
  auto fail = [&](const QString &message) {
    if (error) {
      *error = message;
    }
    return false;
  };
  // Half a surrogate pair has no UTF-8 form: SQLite would get a "?" in its
  // place, inside a text literal or as a parameter marker.
  for (int k = 0; k < n; ++k) {
    if (sql[k].isHighSurrogate() && k + 1 < n && sql[k + 1].isLowSurrogate()) {
      ++k;
    } else if (sql[k].isSurrogate()) {
      return fail(QStringLiteral("Invalid character at position %1").arg(k + 1));
    }
  }
  while (i < n) {
    const QChar c = sql[i];
    if (c.isSpace()) {
      ++i;
      continue;
    }
    Token t;
    t.pos = i;
    if (c == u'\'' || c == u'"') {
      t.kind = Token::String;
      if (!readQuoted(sql, i, c, &t.value)) {
        return fail(QStringLiteral("Unterminated text literal at position %1").arg(t.pos + 1));
      }
    } else if (c == u'[') {
      const int close = sql.indexOf(u']', i + 1);
      if (close < 0) {
        return fail(QStringLiteral("Unterminated bracketed name at position %1").arg(i + 1));
      }
      t.kind = Token::Bracket;
      t.value = sql.mid(i + 1, close - i - 1);
      i = close + 1;
    } else if (c == u'#') {
      const int close = sql.indexOf(u'#', i + 1);
      if (close < 0) {
        return fail(QStringLiteral("Unterminated date literal at position %1").arg(i + 1));
      }
      t.kind = Token::Date;
      t.value = sql.mid(i + 1, close - i - 1);
      i = close + 1;
    } else if (c.isDigit() || (c == u'.' && i + 1 < n && sql[i + 1].isDigit())) {
      const int start = i;
      while (i < n && sql[i].isDigit()) {
        ++i;
      }
      if (i < n && sql[i] == u'.') {
        ++i;
        while (i < n && sql[i].isDigit()) {
          ++i;
        }
      }
      // The exponent is taken only when a digit follows it, after an optional sign: 1e-5 is one
      // number, but 2e gives the number 2 and then the name e.
      if (i < n && (sql[i] == u'e' || sql[i] == u'E')) {
        int j = i + 1;
        if (j < n && (sql[j] == u'+' || sql[j] == u'-')) {
          ++j;
        }
        if (j < n && sql[j].isDigit()) {
          i = j;
          while (i < n && sql[i].isDigit()) {
            ++i;
          }
        }
      }
      t.kind = Token::Number;
      t.value = sql.mid(start, i - start);
    } else if (isNameStart(c)) {
      const int start = i;
      while (i < n && isNameChar(sql[i])) {
        ++i;
      }
      t.kind = Token::Name;
      t.value = sql.mid(start, i - start);
    } else if (c == u'@' && i + 1 < n && sql[i + 1] == u'@') {
      const int start = i + 2;
      int j = start;
      while (j < n && isNameChar(sql[j])) {
        ++j;
      }
      if (sql.mid(start, j - start).compare(QLatin1String("IDENTITY"), Qt::CaseInsensitive) != 0) {
        return fail(QStringLiteral("Unknown system variable at position %1").arg(i + 1));
      }
      t.kind = Token::Identity;
      t.value = sql.mid(i, j - i);
      i = j;
    } else {
      t.kind = Token::Op;
      const QString two = sql.mid(i, 2);
      // Two-character operators are tried first, or <= would come out as < and =. At the last
      // character mid returns just that one, which matches none of the three.
      if (two == QLatin1String("<>") || two == QLatin1String("<=") || two == QLatin1String(">=")) {
        t.value = two;
        i += 2;
      } else if (QStringLiteral("+-*/\\^&=<>(),.;!?").contains(c)) {
        t.value = QString(c);
        ++i;
      } else {
        return fail(QStringLiteral("Unexpected character '%1' at position %2").arg(c).arg(i + 1));
      }
    }
    tokens->append(t);
  }
  Token end;
  end.kind = Token::End;
  end.pos = n;
  tokens->append(end);
  return true;
}

namespace {

// A CHR(n)/CHRW(n) call with a whole-number literal at tokens[i]: its text.
bool charCallAt(const QList<Token> &tokens, int i, QString *text) {
  if (i + 3 >= tokens.size() || !(tokens[i].isWord("CHR") || tokens[i].isWord("CHRW")) ||
      !tokens[i + 1].isOp("(") || tokens[i + 2].kind != Token::Number || !tokens[i + 3].isOp(")")) {
    return false;
  }
  bool ok = false;
  // toInt takes whole numbers in plain digits: 39 passes, while 39.0 or 1e2 leaves the call as it
  // stands.
  const int code = tokens[i + 2].value.toInt(&ok);
  if (!ok) {
    return false;
  }
  if (tokens[i].isWord("CHR")) {
    const QChar ch = ansiChar(code);
    if (code < 0 || code > 255) {
      return false;
    }
    *text = QString(ch);
  } else {
    // Half a surrogate pair stays a call: no literal can hold it.
    if (code < 0 || code > 0xFFFF || QChar::isSurrogate(char32_t(code))) {
      return false;
    }
    *text = QString(QChar(char16_t(code)));
  }
  return true;
}

// A text operand at tokens[i]: its text and the number of tokens it spans.
int textOperandAt(const QList<Token> &tokens, int i, QString *text) {
  if (tokens[i].kind == Token::String) {
    *text = tokens[i].value;
    return 1;
  }
  if (tokens[i].kind == Token::Name && charCallAt(tokens, i, text)) {
    // CHR is a name here only when it is not qualified (t.CHR is a column).
    if (i > 0 && tokens[i - 1].isOp(".")) {
      return 0;
    }
    return 4;
  }
  return 0;
}

// & is not in this list: it joins text, so in x & 'a' & 'b' folding the last two to 'ab' keeps the
// result.
bool isArithmetic(const Token &t) {
  return t.isOp("+") || t.isOp("-") || t.isOp("*") || t.isOp("/") || t.isOp("\\") || t.isOp("^") ||
         t.isWord("MOD");
}

} // namespace

void foldTextLiterals(QList<Token> *tokens) {
  QList<Token> out;
  out.reserve(tokens->size());
  int i = 0;
  while (i < tokens->size()) {
    QString text;
    const int span = textOperandAt(*tokens, i, &text);
    // The test looks at the last token put out, so in x + 'a' + 'b' neither literal is folded and
    // the order of the additions stays.
    const bool afterArithmetic = !out.isEmpty() && isArithmetic(out.last());
    if (span == 0 || afterArithmetic) {
      out.append(tokens->at(i));
      ++i;
      continue;
    }
    Token folded;
    folded.kind = Token::String;
    folded.pos = tokens->at(i).pos;
    folded.value = text;
    int j = i + span;
    // For 'O'+CHR(39)+'Neil' j goes from 1 to 6 to 8: the CHR call spans four tokens, the literal
    // one. A lone CHR(39) does not enter the loop but still becomes a text token.
    while (j < tokens->size() && (tokens->at(j).isOp("+") || tokens->at(j).isOp("&"))) {
      QString more;
      const int moreSpan = textOperandAt(*tokens, j + 1, &more);
      if (moreSpan == 0) {
        break;
      }
      // A "+" whose right side goes on with a tighter operator is no join.
      const int after = j + 1 + moreSpan;
      if (after < tokens->size()) {
        const Token &next = tokens->at(after);
        // In 'a' + 'b' * 2 the product comes first, so the run ends before the +. A dot or opening
        // parenthesis would likewise bind to the right-hand piece.
        if (next.isOp("*") || next.isOp("/") || next.isOp("\\") || next.isOp("^") ||
            next.isWord("MOD") || next.isOp(".") || next.isOp("(")) {
          break;
        }
      }
      folded.value += more;
      j = after;
    }
    out.append(folded);
    i = j;
  }
  *tokens = out;
}

QString sqliteQuote(const QString &text) {
  // SQLite reads a statement only up to a NUL character: a text holding one
  // is joined from pieces around char(0).
  if (text.contains(QChar(0))) {
    QStringList pieces;
    // The pieces hold no NUL, so the recursion goes one level deep. The text a, NUL, b becomes
    // ('a'||char(0)||'b'), with parentheses that keep it one operand inside a larger expression.
    for (const QString &piece : text.split(QChar(0))) {
      pieces << sqliteQuote(piece);
    }
    return QLatin1Char('(') + pieces.join(QStringLiteral("||char(0)||")) + QLatin1Char(')');
  }
  QString s = text;
  s.replace(QLatin1Char('\''), QLatin1String("''"));
  return QLatin1Char('\'') + s + QLatin1Char('\'');
}

} // namespace jet
