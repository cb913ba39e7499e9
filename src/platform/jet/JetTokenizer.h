#pragma once
// Tokens of Jet SQL. Everything the rewriter does works on these tokens, so a
// text literal, a bracketed name or a #date# is never looked into.

#include <QList>
#include <QString>

namespace jet {

struct Token {
  enum Kind {
    String,   // '...' or "..."; value holds the decoded text
    Name,     // bare identifier or keyword; value holds it as written
    Bracket,  // [name]; value holds the name without brackets
    Number,   // value holds the text as written
    Date,     // #...#; value holds the text between the #
    Identity, // @@IDENTITY
    Op,       // operators and punctuation: + - * / \ ^ & = <> < <= > >= ( ) , . ; ! ?
    End,
  };
  Kind kind = End;
  QString value;
  int pos = 0;

  bool isOp(const char *op) const { return kind == Op && value == QLatin1String(op); }
  // A bare name equal to the keyword, ignoring case.
  bool isWord(const char *word) const {
    return kind == Name && value.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
  }
};

// Splits Jet SQL into tokens, ending with one End token. Returns false with a
// message for an unclosed literal, bracket or date, or a character Jet does
// not know.
bool tokenize(const QString &sql, QList<Token> *tokens, QString *error);

// Folds every run of text literals and CHR(n)/CHRW(n) calls joined by "+" or
// "&" into one text literal, so that 'O'+CHR(39)+'Neil' reaches the parser as
// the one text O'Neil. A run that follows an arithmetic operator is left
// alone: there "+" may be an addition.
void foldTextLiterals(QList<Token> *tokens);

// The text as an SQLite literal: apostrophes doubled, enclosed in apostrophes.
QString sqliteQuote(const QString &text);

} // namespace jet
