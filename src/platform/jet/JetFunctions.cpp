// The Jet functions, Jet's LIKE and the JETTEXT collation, registered on an
// SQLite connection. Dates are REAL day numbers, Booleans -1/0; an error is
// reported with sqlite3_result_error so that the statement fails as Jet's
// "Invalid procedure call" does.

#include "platform/jet/Jet.h"
#include "platform/jet/JetConvert.h"
#include "platform/jet/JetDate.h"
#include "platform/jet/JetLike.h"
#include "platform/jet/JetText.h"

#include "core/Variant.h"

#include <QStringView>
#include <cmath>
#include <limits>
#include <new>
#ifdef MDR_SQLITE_EXTENSION
// Built a second time into the loadable extension (sqliteext/): SQLite's
// functions then come through the table that the loading program hands over.
#include <sqlite3ext.h>
// INIT3 just declares the pointer to SQLite's function table. The extension's main source has to
// define and fill it before a call from here can work.
SQLITE_EXTENSION_INIT3
#else
#include <sqlite3.h>
#endif

namespace jet {

namespace {

const char kInvalidCall[] = "Invalid procedure call or argument";
const char kOverflow[] = "Overflow";

bool isNull(sqlite3_value *v) {
  return sqlite3_value_type(v) == SQLITE_NULL;
}

// Null comes back as an empty string, so a caller for which Null differs from "" must test isNull
// first. Numbers take Jet's text form, 2.0 giving "2".
QString textOf(sqlite3_value *v) {
  switch (sqlite3_value_type(v)) {
  case SQLITE_NULL:
    return QString();
  case SQLITE_INTEGER:
    return QString::number(sqlite3_value_int64(v));
  case SQLITE_FLOAT:
    return numberText(sqlite3_value_double(v));
  default: {
    // The text must be asked for before its size: the first call converts the value to UTF-16, and
    // the second then counts the bytes of that form. The QString takes a copy, because the buffer
    // belongs to SQLite.
    const void *p = sqlite3_value_text16(v);
    const int bytes = sqlite3_value_bytes16(v);
    return QString(static_cast<const QChar *>(p), bytes / 2);
  }
  }
}

void resultText(sqlite3_context *ctx, const QString &s) {
  // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because s is often a temporary.
  // The length is given in bytes, so a text holding Chr(0) is not cut there. An empty QString
  // gives "" and not Null.
  sqlite3_result_text16(ctx, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
}

void resultNumber(sqlite3_context *ctx, double d) {
  // Whole results become INTEGER, so 8.0 is returned as 8. The limit 9.0e15 lies below 2^53, up to
  // which a double holds each whole number exactly. Infinity and NaN fail the first test and go
  // out as doubles.
  if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15) {
    sqlite3_result_int64(ctx, sqlite3_int64(d));
  } else {
    sqlite3_result_double(ctx, d);
  }
}

// A number argument: numbers as they are, texts when they read as a number.
bool numberOf(sqlite3_value *v, double *out) {
  switch (sqlite3_value_type(v)) {
  case SQLITE_INTEGER:
    *out = double(sqlite3_value_int64(v));
    return true;
  case SQLITE_FLOAT:
    *out = sqlite3_value_double(v);
    return true;
  case SQLITE_TEXT:
    return readNumber(textOf(v), out);
  // Null and blobs do not count as numbers. Callers that answer Null in their own way test for it
  // before they come here.
  default:
    return false;
  }
}

// Rounds an argument to a whole number, 2.5 to 2 and 3.5 to 4. On failure the error is already set
// on ctx, so the caller must just return and set no other result. A Null that the caller did not
// catch fails as a type mismatch.
bool wholeOf(sqlite3_context *ctx, sqlite3_value *v, qint64 *out) {
  double d = 0;
  if (!numberOf(v, &d) || !std::isfinite(d)) {
    sqlite3_result_error(ctx, "Data type mismatch in criteria expression", -1);
    return false;
  }
  const double whole = std::nearbyint(d); // halves to even, as Jet rounds arguments
  // The upper bound is excluded because 2^63 is the first value too large for qint64, while -2^63
  // still fits. The test must come before the cast, which is undefined outside that range.
  if (whole < -9223372036854775808.0 || whole >= 9223372036854775808.0) {
    sqlite3_result_error(ctx, kOverflow, -1);
    return false;
  }
  *out = qint64(whole);
  return true;
}

// Non-zero and not Null, as Jet's conditions read a value.
bool truthOf(sqlite3_value *v) {
  double d = 0;
  // A text that does not read as a number counts as false here and raises no error.
  if (isNull(v) || !numberOf(v, &d)) {
    return false;
  }
  return d != 0;
}

void fnChr(sqlite3_context *ctx, int, sqlite3_value **argv) {
  if (isNull(argv[0])) {
    return sqlite3_result_null(ctx);
  }
  qint64 code = 0;
  if (!wholeOf(ctx, argv[0], &code)) {
    return;
  }
  // The check runs on the rounded code, so 255.4 passes as 255 and 255.6 is refused as 256.
  if (code < 0 || code > 255) {
    return sqlite3_result_error(ctx, kInvalidCall, -1);
  }
  resultText(ctx, QString(ansiChar(int(code))));
}

void fnChrW(sqlite3_context *ctx, int, sqlite3_value **argv) {
  if (isNull(argv[0])) {
    return sqlite3_result_null(ctx);
  }
  qint64 code = 0;
  if (!wholeOf(ctx, argv[0], &code)) {
    return;
  }
  // Negative codes are the signed 16-bit form of the upper half. The mask below maps them: -1
  // becomes 65535 and -32768 becomes 32768. One UTF-16 unit comes out, so a character beyond 65535
  // takes two calls.
  if (code < -32768 || code > 65535) {
    return sqlite3_result_error(ctx, kInvalidCall, -1);
  }
  resultText(ctx, QString(QChar(char16_t(code & 0xFFFF))));
}

// Registered for any number of arguments, so the count is checked here. SQLite has evaluated all
// the choices before the call, so an error in an unchosen one still fails the statement.
void fnChoose(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
  if (argc < 2) {
    return sqlite3_result_error(
        ctx, "Wrong number of arguments used with function in query expression 'CHOOSE'", -1);
  }
  if (isNull(argv[0])) {
    return sqlite3_result_null(ctx);
  }
  qint64 index = 0;
  if (!wholeOf(ctx, argv[0], &index)) {
    return;
  }
  if (index < 1 || index > argc - 1) {
    return sqlite3_result_null(ctx);
  }
  // The index itself sits in argv[0], so choice 1 is argv[1] and needs no offset. The value keeps
  // its SQLite type.
  sqlite3_result_value(ctx, argv[index]);
}

// Arguments come as condition and value pairs, and the first true condition wins: SWITCH(0, 'a',
// 5, 'b') gives 'b'. A Null condition counts as false, and with no true one the result is Null.
void fnSwitch(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
  if (argc < 2 || argc % 2 != 0) {
    return sqlite3_result_error(
        ctx, "Wrong number of arguments used with function in query expression 'SWITCH'", -1);
  }
  for (int i = 0; i < argc; i += 2) {
    if (truthOf(argv[i])) {
      return sqlite3_result_value(ctx, argv[i + 1]);
    }
  }
  sqlite3_result_null(ctx);
}

// Goes through the statement's reading and not straight to the clock. Rows of one statement agree
// just when it runs inside a StatementTime or ResumedStatementTime.
void fnNow(sqlite3_context *ctx, int, sqlite3_value **) {
  sqlite3_result_double(ctx, statementNowDayNumber());
}

void fnDate(sqlite3_context *ctx, int, sqlite3_value **) {
  sqlite3_result_double(ctx, statementTodayDayNumber());
}

// A Null text gives Null before the other arguments are looked at. After that a Null start is a
// type mismatch and a Null length an invalid call.
void fnMid(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
  if (isNull(argv[0])) {
    return sqlite3_result_null(ctx);
  }
  const QString s = textOf(argv[0]);
  qint64 start = 0;
  if (!wholeOf(ctx, argv[1], &start)) {
    return;
  }
  // -1 stands for a length that was not given, which QString::mid takes as the rest of the text. A
  // negative length from the caller is refused below, so the two cannot be confused.
  qint64 length = -1;
  if (argc == 3) {
    if (isNull(argv[2])) {
      return sqlite3_result_error(ctx, kInvalidCall, -1);
    }
    if (!wholeOf(ctx, argv[2], &length)) {
      return;
    }
    if (length < 0) {
      return sqlite3_result_error(ctx, kInvalidCall, -1);
    }
  }
  if (start < 1) {
    return sqlite3_result_error(ctx, kInvalidCall, -1);
  }
  // A start behind the end gives "" and no error. This also keeps start - 1 within the range of
  // int for the call below.
  if (start > s.size()) {
    return resultText(ctx, QString());
  }
  // SQL counts from 1 and QString from 0: MID('abcdef', 3, 2) calls mid(2, 2) and gives "cd". The
  // length is capped at the text's size before the cast, so a huge one cannot wrap.
  resultText(ctx, s.mid(int(start - 1), length < 0 ? -1 : int(qMin<qint64>(length, s.size()))));
}

// Shared body of LEFT and RIGHT. A Null text gives Null even when the count is wrong, while a Null
// or negative count with a real text is an error. A count beyond the text gives the whole text.
void fnLeftRight(sqlite3_context *ctx, sqlite3_value **argv, bool left) {
  if (isNull(argv[0])) {
    return sqlite3_result_null(ctx);
  }
  qint64 n = 0;
  if (isNull(argv[1])) {
    return sqlite3_result_error(ctx, kInvalidCall, -1);
  }
  if (!wholeOf(ctx, argv[1], &n)) {
    return;
  }
  if (n < 0) {
    return sqlite3_result_error(ctx, kInvalidCall, -1);
  }
  const QString s = textOf(argv[0]);
  const int count = int(qMin<qint64>(n, s.size()));
  resultText(ctx, left ? s.left(count) : s.right(count));
}

void fnLeft(sqlite3_context *ctx, int, sqlite3_value **argv) {
  fnLeftRight(ctx, argv, true);
}
void fnRight(sqlite3_context *ctx, int, sqlite3_value **argv) {
  fnLeftRight(ctx, argv, false);
}

void fnAsc(sqlite3_context *ctx, int, sqlite3_value **argv) {
  if (isNull(argv[0])) {
    return sqlite3_result_null(ctx);
  }
  const QString s = textOf(argv[0]);
  // An empty text has no first character to read, so it must be refused before s[0].
  if (s.isEmpty()) {
    return sqlite3_result_error(ctx, kInvalidCall, -1);
  }
  sqlite3_result_int(ctx, ansiCode(s[0]));
}

void fnUCase(sqlite3_context *ctx, int, sqlite3_value **argv) {
  if (isNull(argv[0])) {
    return sqlite3_result_null(ctx);
  }
  // QString's mapping also covers letters outside ASCII, and the length may change: "ß" becomes
  // "SS".
  resultText(ctx, textOf(argv[0]).toUpper());
}

void fnLCase(sqlite3_context *ctx, int, sqlite3_value **argv) {
  if (isNull(argv[0])) {
    return sqlite3_result_null(ctx);
  }
  resultText(ctx, textOf(argv[0]).toLower());
}

void fnLen(sqlite3_context *ctx, int, sqlite3_value **argv) {
  if (isNull(argv[0])) {
    return sqlite3_result_null(ctx);
  }
  // Counts UTF-16 units, so a character outside the basic plane counts as 2. A number is measured
  // by its text: 12.5 has length 4.
  sqlite3_result_int64(ctx, textOf(argv[0]).size());
}

// like(pattern, text): SQLite hands "text LIKE pattern" over in this order.
void fnLike(sqlite3_context *ctx, int, sqlite3_value **argv) {
  if (isNull(argv[0]) || isNull(argv[1])) {
    return sqlite3_result_null(ctx);
  }
  // The arguments are swapped because jetLike takes the text first. A match answers 1, not the -1
  // that the Boolean functions here give.
  switch (jetLike(textOf(argv[1]), textOf(argv[0]))) {
  case LikeResult::Match:
    return sqlite3_result_int(ctx, 1);
  case LikeResult::NoMatch:
    return sqlite3_result_int(ctx, 0);
  case LikeResult::BadPattern:
    return sqlite3_result_error(ctx, "Invalid pattern string", -1);
  }
}

// a & b: Null & Null is Null, otherwise a Null counts as "".
void fnConcat(sqlite3_context *ctx, int, sqlite3_value **argv) {
  if (isNull(argv[0]) && isNull(argv[1])) {
    return sqlite3_result_null(ctx);
  }
  // Numbers join by their text form, so 1 & 2 gives "12".
  resultText(ctx, textOf(argv[0]) + textOf(argv[1]));
}

// a + b where one side is text: two texts join, otherwise the text must read
// as a number and the two add; Null on either side gives Null.
void fnAdd(sqlite3_context *ctx, int, sqlite3_value **argv) {
  if (isNull(argv[0]) || isNull(argv[1])) {
    return sqlite3_result_null(ctx);
  }
  // The stored type decides, not the content: '1' + '2' gives "12", while '1' + 2 goes on to the
  // numbers and gives 3.
  if (sqlite3_value_type(argv[0]) == SQLITE_TEXT && sqlite3_value_type(argv[1]) == SQLITE_TEXT) {
    return resultText(ctx, textOf(argv[0]) + textOf(argv[1]));
  }
  double a = 0, b = 0;
  if (!numberOf(argv[0], &a) || !numberOf(argv[1], &b)) {
    return sqlite3_result_error(ctx, "Data type mismatch in criteria expression", -1);
  }
  sqlite3_int64 sum = 0;
  // Two integers are added in 64 bits, since doubles lose digits above 2^53. When that sum
  // overflows, the double sum below is returned instead of an error.
  if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER &&
      sqlite3_value_type(argv[1]) == SQLITE_INTEGER &&
      !__builtin_add_overflow(sqlite3_value_int64(argv[0]), sqlite3_value_int64(argv[1]), &sum)) {
    return sqlite3_result_int64(ctx, sum);
  }
  sqlite3_result_double(ctx, a + b);
}

// a \ b: both rounded to whole numbers, then divided toward zero.
void fnIntDiv(sqlite3_context *ctx, int, sqlite3_value **argv) {
  if (isNull(argv[0]) || isNull(argv[1])) {
    return sqlite3_result_null(ctx);
  }
  qint64 a = 0, b = 0;
  // wholeOf sets the error itself. The || stops at the first failure, so the second argument
  // cannot replace its message.
  if (!wholeOf(ctx, argv[0], &a) || !wholeOf(ctx, argv[1], &b)) {
    return;
  }
  if (b == 0) {
    return sqlite3_result_error(ctx, "Division by zero", -1);
  }
  if (a == std::numeric_limits<qint64>::min() && b == -1) {
    return sqlite3_result_error(ctx, kOverflow, -1); // the quotient has no 64-bit form
  }
  sqlite3_result_int64(ctx, a / b);
}

void fnPow(sqlite3_context *ctx, int, sqlite3_value **argv) {
  if (isNull(argv[0]) || isNull(argv[1])) {
    return sqlite3_result_null(ctx);
  }
  double a = 0, b = 0;
  if (!numberOf(argv[0], &a) || !numberOf(argv[1], &b)) {
    return sqlite3_result_error(ctx, "Data type mismatch in criteria expression", -1);
  }
  const double r = std::pow(a, b);
  // Catches 0 ^ -1, a negative base with a fractional exponent, and results too large for a
  // double. Otherwise 2 ^ 3 comes back as the integer 8.
  if (!std::isfinite(r)) {
    return sqlite3_result_error(ctx, kInvalidCall, -1);
  }
  resultNumber(ctx, r);
}

void fnXor(sqlite3_context *ctx, int, sqlite3_value **argv) {
  // Null must be caught first, because truthOf would read it as false and give a definite answer.
  if (isNull(argv[0]) || isNull(argv[1])) {
    return sqlite3_result_null(ctx);
  }
  sqlite3_result_int(ctx, truthOf(argv[0]) != truthOf(argv[1]) ? -1 : 0);
}

// Shared body of INT, FIX and SGN, which differ in how alone. For -2.5 they give -3, -2 and -1.
// Numeric texts are accepted, and resultNumber returns whole results as INTEGER.
void fnRounding(sqlite3_context *ctx, sqlite3_value **argv, double (*how)(double)) {
  if (isNull(argv[0])) {
    return sqlite3_result_null(ctx);
  }
  double d = 0;
  if (!numberOf(argv[0], &d)) {
    return sqlite3_result_error(ctx, "Data type mismatch in criteria expression", -1);
  }
  resultNumber(ctx, how(d));
}

double floorOf(double d) {
  return std::floor(d);
}
double truncOf(double d) {
  return std::trunc(d);
}
double signOf(double d) {
  return d > 0 ? 1 : (d < 0 ? -1 : 0);
}

void fnInt(sqlite3_context *ctx, int, sqlite3_value **argv) {
  fnRounding(ctx, argv, floorOf);
}
void fnFix(sqlite3_context *ctx, int, sqlite3_value **argv) {
  fnRounding(ctx, argv, truncOf);
}
void fnSgn(sqlite3_context *ctx, int, sqlite3_value **argv) {
  fnRounding(ctx, argv, signOf);
}

void fnNz(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
  if (!isNull(argv[0])) {
    return sqlite3_result_value(ctx, argv[0]);
  }
  if (argc == 2) {
    return sqlite3_result_value(ctx, argv[1]);
  }
  // Null without a replacement gives an empty text, not 0. Otherwise the value passes through with
  // its type unchanged.
  resultText(ctx, QString());
}

// --- Conversions (JetConvert.h holds the rules).

void fnVal(sqlite3_context *ctx, int, sqlite3_value **argv) {
  if (isNull(argv[0])) {
    return sqlite3_result_error(ctx, "Invalid use of Null", -1);
  }
  if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
    return sqlite3_result_value(ctx, argv[0]);
  }
  resultNumber(ctx, leadingNumber(textOf(argv[0])));
}

void fnCStr(sqlite3_context *ctx, int, sqlite3_value **argv) {
  if (isNull(argv[0])) {
    return sqlite3_result_error(ctx, "Invalid use of Null", -1);
  }
  resultText(ctx, textOf(argv[0]));
}

void fnCDbl(sqlite3_context *ctx, int, sqlite3_value **argv) {
  if (isNull(argv[0])) {
    return sqlite3_result_error(ctx, "Invalid use of Null", -1);
  }
  double d = 0;
  if (!numberOf(argv[0], &d)) {
    return sqlite3_result_error(ctx, "Data type mismatch in criteria expression", -1);
  }
  // Set as a double on purpose of type: CDBL('5') is REAL 5.0, where resultNumber would make it an
  // INTEGER.
  sqlite3_result_double(ctx, d);
}

void fnCBool(sqlite3_context *ctx, int, sqlite3_value **argv) {
  if (isNull(argv[0])) {
    return sqlite3_result_error(ctx, "Invalid use of Null", -1);
  }
  bool b = false;
  // The argument's type is passed along because textOf hides it. A text may then read as "True" or
  // "False", while a number's text is read back as a number.
  if (!readBoolean(textOf(argv[0]), sqlite3_value_type(argv[0]) == SQLITE_TEXT, &b)) {
    return sqlite3_result_error(ctx, "Data type mismatch in criteria expression", -1);
  }
  sqlite3_result_int(ctx, b ? -1 : 0);
}

void fnCDate(sqlite3_context *ctx, int, sqlite3_value **argv) {
  if (isNull(argv[0])) {
    return sqlite3_result_error(ctx, "Invalid use of Null", -1);
  }
  // A number already is a day number and just becomes REAL, so CDATE(45356) gives 45356.0. Texts
  // go through readDate, and a blob fails as a type mismatch.
  if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
    double d = 0;
    if (!numberOf(argv[0], &d)) {
      return sqlite3_result_error(ctx, "Data type mismatch in criteria expression", -1);
    }
    return sqlite3_result_double(ctx, d);
  }
  double days = 0;
  if (!readDate(textOf(argv[0]), &days)) {
    return sqlite3_result_error(ctx, "Data type mismatch in criteria expression", -1);
  }
  sqlite3_result_double(ctx, days);
}

// Answers 0 for Null instead of passing it on. Numbers answer 0 too, even though dates are stored
// as day numbers.
void fnIsDate(sqlite3_context *ctx, int, sqlite3_value **argv) {
  double days = 0;
  const bool ok = sqlite3_value_type(argv[0]) == SQLITE_TEXT && readDate(textOf(argv[0]), &days);
  sqlite3_result_int(ctx, ok ? -1 : 0);
}

// Gives -1 or 0 for each type, with 0 for Null and blobs. A text counts when readNumber takes the
// whole of it, so '12abc' gives 0.
void fnIsNumeric(sqlite3_context *ctx, int, sqlite3_value **argv) {
  bool ok = false;
  switch (sqlite3_value_type(argv[0])) {
  case SQLITE_INTEGER:
  case SQLITE_FLOAT:
    ok = true;
    break;
  case SQLITE_TEXT: {
    double d = 0;
    ok = readNumber(textOf(argv[0]), &d);
    break;
  }
  default:
    break;
  }
  sqlite3_result_int(ctx, ok ? -1 : 0);
}

// SQLite gives the lengths in bytes, hence the halving. The views read SQLite's buffers without a
// copy, which relies on the aligned UTF-16 asked for at registration.
int collateJetText(void *, int n1, const void *p1, int n2, const void *p2) {
  const QStringView a(static_cast<const QChar *>(p1), n1 / 2);
  const QStringView b(static_cast<const QChar *>(p2), n2 / 2);
  return a.compare(b, Qt::CaseInsensitive);
}

// The same order on the file's own UTF-8, so that SQLite does not turn both
// texts into UTF-16 for every comparison of an index search. Texts of plain
// ASCII compare byte by byte with A-Z folded to a-z, which is what the
// UTF-16 comparison does with them; any other text goes through it.
int collateJetTextUtf8(void *, int n1, const void *p1, int n2, const void *p2) {
  const auto *a = static_cast<const unsigned char *>(p1);
  const auto *b = static_cast<const unsigned char *>(p2);
  const int n = std::min(n1, n2);
  int i = 0;
  for (; i < n; ++i) {
    unsigned char x = a[i];
    unsigned char y = b[i];
    // The first non-ASCII byte on either side ends the byte comparison. A difference before it has
    // already decided the order.
    if ((x | y) & 0x80) {
      break;
    }
    // The folding must go down to a-z: "_" lies between "Z" and "a", so folding up would put it
    // after the letters and disagree with the UTF-16 order.
    if (x >= 'A' && x <= 'Z') {
      x = static_cast<unsigned char>(x + ('a' - 'A'));
    }
    if (y >= 'A' && y <= 'Z') {
      y = static_cast<unsigned char>(y + ('a' - 'A'));
    }
    if (x != y) {
      return x < y ? -1 : 1;
    }
  }
  // The loop ran to the end of the shorter text without a difference. The longer one's tail must
  // also be ASCII before length may decide, so "ab" sorts before "abc".
  if (i == n) {
    // One is a prefix of the other, all ASCII so far.
    const bool restAscii = [&] {
      const unsigned char *rest = n1 > n ? a : b;
      for (int k = n; k < std::max(n1, n2); ++k) {
        if (rest[k] & 0x80) {
          return false;
        }
      }
      return true;
    }();
    if (restAscii) {
      return n1 == n2 ? 0 : (n1 < n2 ? -1 : 1);
    }
  }
  // Both texts are decoded from their start, not from position i, since a comparison of whole
  // texts is what must match collateJetText.
  const QString x = storedText(reinterpret_cast<const char *>(a), n1);
  const QString y = storedText(reinterpret_cast<const char *>(b), n2);
  const int c = x.compare(y, Qt::CaseInsensitive);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// One SQL function as registered. An args of -1 means any number, and fn then checks the count
// itself. SQLite keeps a pointer to the entry, so the table must outlive each connection that uses
// it.
struct Function {
  const char *name;
  int args;
  // SQLite may reuse the result of a deterministic function for equal arguments, so one that reads
  // the clock must be false here.
  bool deterministic;
  void (*fn)(sqlite3_context *, int, sqlite3_value **);
};

// SQLite tells entries of one name apart by argument count, so fnMid and fnNz stand twice and read
// argc. The two-argument "like" replaces the function behind the LIKE operator; LIKE with ESCAPE
// calls a three-argument form, which is not in this table.
const Function kFunctions[] = {
    {"chr", 1, true, fnChr},
    {"chrw", 1, true, fnChrW},
    {"choose", -1, true, fnChoose},
    {"switch", -1, true, fnSwitch},
    {"now", 0, false, fnNow},
    {"date", 0, false, fnDate}, // date('now') and friends keep SQLite's own
    {"mid", 2, true, fnMid},
    {"mid", 3, true, fnMid},
    {"jet_left", 2, true, fnLeft},
    {"jet_right", 2, true, fnRight},
    {"asc", 1, true, fnAsc},
    {"ucase", 1, true, fnUCase},
    {"lcase", 1, true, fnLCase},
    {"len", 1, true, fnLen},
    {"like", 2, true, fnLike},
    {"jet_concat", 2, true, fnConcat},
    {"jet_add", 2, true, fnAdd},
    {"jet_intdiv", 2, true, fnIntDiv},
    {"jet_pow", 2, true, fnPow},
    {"jet_xor", 2, true, fnXor},
    {"int", 1, true, fnInt},
    {"fix", 1, true, fnFix},
    {"sgn", 1, true, fnSgn},
    {"nz", 1, true, fnNz},
    {"nz", 2, true, fnNz},
    {"val", 1, true, fnVal},
    {"cstr", 1, true, fnCStr},
    {"cdbl", 1, true, fnCDbl},
    {"cbool", 1, true, fnCBool},
    {"cdate", 1, true, fnCDate},
    {"isdate", 1, true, fnIsDate},
    {"isnumeric", 1, true, fnIsNumeric},
};

// The runtime raises its errors as C++ exceptions, and none may cross
// SQLite's C frames: every function is called through here, and an exception
// becomes the statement's error.
void guardedCall(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
  // The user data is the table entry that registerFunctions passed in, which is how one callback
  // serves the whole table.
  const auto *f = static_cast<const Function *>(sqlite3_user_data(ctx));
  try {
    f->fn(ctx, argc, argv);
  } catch (const rt::RuntimeError &e) {
    const QByteArray message = e.description().toUtf8();
    // SQLite copies the message before it returns, so the local QByteArray may go out of scope
    // afterwards.
    sqlite3_result_error(ctx, message.constData(), int(message.size()));
  } catch (const std::bad_alloc &) {
    // This handler must stand before the one for std::exception, from which bad_alloc derives, or
    // running out of memory would be reported as an ordinary error.
    sqlite3_result_error_nomem(ctx);
  } catch (const std::exception &e) {
    sqlite3_result_error(ctx, e.what(), -1);
  } catch (...) {
    sqlite3_result_error(ctx, kInvalidCall, -1);
  }
}

} // namespace

// Has to run on each connection, since SQLite keeps functions and collations per connection. It
// stops at the first failure and returns false, and what was registered before that stays in
// place.
bool registerFunctions(sqlite3 *db) {
  if (!db) {
    return false;
  }
  for (const Function &f : kFunctions) {
    // SQLITE_INNOCUOUS lets views, triggers and other schema parts call these functions even when
    // the connection does not trust its schema. The const_cast below is there for the void pointer
    // SQLite takes; guardedCall reads the entry as const.
    const int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
    if (sqlite3_create_function_v2(db, f.name, f.args, flags, const_cast<Function *>(&f),
                                   guardedCall, nullptr, nullptr, nullptr) != SQLITE_OK) {
      return false;
    }
  }
  // JETTEXT is registered once per encoding, and SQLite picks the one that suits the text at hand.
  // Both must give the same order, because an index built with one may be searched with the other.
  // A change to either comparison also puts existing JETTEXT indexes out of order until they are
  // rebuilt.
  return sqlite3_create_collation_v2(db, "JETTEXT", SQLITE_UTF16_ALIGNED, nullptr, collateJetText,
                                     nullptr) == SQLITE_OK &&
         sqlite3_create_collation_v2(db, "JETTEXT", SQLITE_UTF8, nullptr, collateJetTextUtf8,
                                     nullptr) == SQLITE_OK;
}

} // namespace jet
