// The placeholders of the report scripts' statements, written as SQL of the
// open shop database.
#include "reports/mod35ScheduledReports.h"

#include "app/ProcessHost.h"
#include "app/mod35Scheduler.h"
#include "core/Variant.h"
#include "core/clsMath.h"
#include "database/Ado.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "shopenv/mod35Security.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace mod35ScheduledReports {

namespace {

// Used for every text value that goes into a statement as an SQL literal; the quotes are put on
// here, so a report's statement writes the placeholder without them.
QString quoted(const QString &text) {
  return QLatin1Char('\'') + mod35General::QuoteSQLText(text) + QLatin1Char('\'');
}

double number(const rt::Variant &v) {
  static clsMath math;
  return math.ToNumber(v);
}

// Taken to the nearest whole number, halves to the even neighbour.
qint64 wholeEven(double value) {
  // 2.5 gives 2 and 3.5 gives 4.
  return qint64(rt::BankersRound(value));
}

// Fifteen significant digits drop the binary tail of a double: 0.1 + 0.2 comes out as 0.3. From
// 1e+15 on the text turns to exponent form.
QString plainNumber(double value) {
  return QString::number(value, 'g', 15);
}

QString option(int key, const QString &name, const rt::Variant &def) {
  return rt::TextOf(mod35Scheduler::ReadReportOption(key, name, def));
}

// The lookups below go through this, so they still work on the main connection while the read
// connection is not open.
ado::Connection &readConnection() {
  return gShopReadConnection.IsOpen() ? gShopReadConnection : gShopConnection;
}

// Without a Company row for gLocationKey the country is an empty text, not an error.
QString companyCountry() {
  ado::Recordset rs =
      readConnection().OpenReadOnly(QStringLiteral("SELECT CoCountry FROM Company ") + gNoLockHint +
                                    QStringLiteral("WHERE CoKey=") + QString::number(gLocationKey));
  return rs.Eof() ? QString() : rt::TextOf(rs.value(0));
}

// The option holds a CoID; when no company has it, or the option is not set to one, the current
// business name stands in.
QString licenseName(int key, int n) {
  const QString group =
      option(key, QStringLiteral("CustomOptionDBGroup") + QString::number(n), QString());
  ado::Recordset rs = readConnection().OpenReadOnly(
      QStringLiteral("SELECT CoName FROM Company ") + gNoLockHint + QStringLiteral("WHERE CoID='") +
      mod35General::QuoteSQLText(group) + QLatin1Char('\''));
  return rs.Eof() ? gBusinessName : rt::TextOf(rs.value(0));
}

// The result is a bare comma list of numbers, for use inside an SQL list. It begins with -1 so
// that it is never empty: groups 3 and 7 give -1,3,7, and a group without number ranges gives -1
// alone.
QString locations(int key, int n) {
  const QString group =
      option(key, QStringLiteral("CustomOptionDBGroup") + QString::number(n), QString()).toUpper();
  ado::Recordset rs = readConnection().OpenReadOnly(
      QStringLiteral("SELECT RngGroup FROM Company") + gNoLockHint +
      QStringLiteral(",NumberRanges ") + gNoLockHint + QStringLiteral("WHERE (CoID='") +
      mod35General::QuoteSQLText(group) +
      QStringLiteral("') AND (CoKey<>0) AND (CoKey=RngCoKey) ORDER BY RngGroup"));
  QString list = QStringLiteral("-1");
  for (; !rs.Eof(); rs.MoveNext()) {
    list += QLatin1Char(',') + rt::TextOf(rs.value(0));
  }
  return list;
}

// The list separates its numbers with "|". For 1|3 the leading bar and the replacement give ") OR
// (StaEquivalent=1) OR (StaEquivalent=3"; mid(5) cuts the first ") OR ", and the parentheses
// around the condition in the query below close the last term.
QString statusList(const QString &list) {
  QString condition = QLatin1Char('|') + list;
  condition.replace(QLatin1Char('|'), QStringLiteral(") OR (StaEquivalent="));
  condition = condition.mid(5);
  ado::Recordset rs = readConnection().OpenReadOnly(
      QStringLiteral("SELECT StaLetter,StaCustomCaption FROM Statuses ") + gNoLockHint +
      QStringLiteral("WHERE (") + condition + QStringLiteral(")) AND (StaEnabled=") +
      mod35General::SQLTrue() + QStringLiteral(") ORDER BY StaOrder,StaNumber"));
  QStringList rows;
  for (; !rs.Eof(); rs.MoveNext()) {
    rows << rt::TextOf(rs.value(0)) + QStringLiteral(" - ") + rt::TextOf(rs.value(1));
  }
  return rows.join(QStringLiteral(",   "));
}

// The time of day is dropped, and a stored date of zero counts as not set. An unset date 1 becomes
// the start of 1900 and an unset date of another digit the start of 2100, so a range from date 1
// to date 2 stays open at the end left blank.
QString dateValue(int key, int n) {
  const rt::Variant stored = mod35Scheduler::ReadReportOption(
      key, QStringLiteral("CustomOptionDate") + QString::number(n), QString());
  if (rt::IsDate(stored)) {
    const double day = rt::CDate(stored);
    if (day != 0.0) {
      return mod35General::SQLDate(rt::Variant::fromDate(std::floor(day)));
    }
  }
  return mod35General::SQLDate(n == 1 ? QDate(1900, 1, 1) : QDate(2100, 1, 1));
}

// One kind of placeholder: its keyword and how its value is written. An
// argument kind ({COUNTERVALUE name}, {STATUSLIST=list}) reads up to the
// next "}".
struct Kind {
  // The "=" of STATUSLIST is part of the keyword, so it does not reach the argument.
  QString keyword; // without braces and digit
  bool numbered = false;
  bool argument = false;
  // For kinds without a digit n is 1, and for kinds without an argument the text is empty.
  std::function<QString(int n, const QString &argument)> value;
};

} // namespace

// Works through the kinds in the order of the table, each over the whole statement. A later kind
// therefore also finds its placeholders inside values that earlier kinds put in: {NUMBER2} within
// a memo is expanded, {GROUP2} is not. Moving a row of the table can change the result.
QString ExpandReportPlaceholders(int reportKey, const QString &statement, int /*mode*/) {
  const int key = reportKey;
  auto opt = [key](const char *name, int n, const rt::Variant &def) {
    return mod35Scheduler::ReadReportOption(key, QLatin1String(name) + QString::number(n), def);
  };
  auto setting = [](const QString &name, const rt::Variant &def) {
    return mod35Security::GetGlobalSetting(name, def);
  };
  // Held to 0 to 4, as the digit becomes the end of a column name: a setting of 7 gives 4, and a
  // missing one 0.
  auto referenceDigit = [&](const char *name) {
    return QString::number(
        std::clamp<qint64>(wholeEven(number(setting(QLatin1String(name), 0))), 0, 4));
  };
  // The functions hold references to this call's locals, so the table must not outlive the call.
  const std::vector<Kind> kinds = {
      {QStringLiteral("ACCOUNT"), true, false,
       [&](int n, const QString &) {
         return plainNumber(number(opt("CustomOptionAccount", n, QString())));
       }},
      {QStringLiteral("BATCHFIELDREPAIR"), false, false,
       [&](int, const QString &) {
         return QStringLiteral("ROReference") + referenceDigit("BatchPayRefRepair");
       }},
      {QStringLiteral("BATCHFIELDSALES"), false, false,
       [&](int, const QString &) {
         return QStringLiteral("InvReference") + referenceDigit("BatchPayRefSales");
       }},
      {QStringLiteral("COCOUNTRY"), false, false,
       [](int, const QString &) { return quoted(companyCountry()); }},
      {QStringLiteral("COKEY"), false, false,
       [](int, const QString &) { return QString::number(gLocationKey); }},
      {QStringLiteral("CONAME"), false, false,
       [](int, const QString &) { return quoted(gBusinessName); }},
      // Whatever the counter row holds, only its whole number reaches the
      // statement: a stored text never becomes SQL.
      {QStringLiteral("COUNTERVALUE"), false, true,
       [&](int, const QString &name) {
         return QString::number(wholeEven(number(setting(QStringLiteral("Counter") + name, 1))));
       }},
      // The cents are kept: the amount goes in rounded to two decimals.
      {QStringLiteral("CURRENCY"), true, false,
       [&](int n, const QString &) {
         return mod35General::SQLDecimal(number(opt("CustomOptionCurrency", n, 0)), 2);
       }},
      {QStringLiteral("DATE"), true, false,
       [&](int n, const QString &) { return dateValue(key, n); }},
      {QStringLiteral("DBGROUP"), true, false,
       [&](int n, const QString &) {
         return quoted(rt::TextOf(opt("CustomOptionDBGroup", n, QString())).toUpper());
       }},
      {QStringLiteral("DBLICENSENAME"), true, false,
       [&](int n, const QString &) { return quoted(licenseName(key, n)); }},
      {QStringLiteral("DBLOCATIONS"), true, false,
       [&](int n, const QString &) { return locations(key, n); }},
      {QStringLiteral("GROUP"), true, false,
       [&](int n, const QString &) {
         return QString::number(wholeEven(number(opt("CustomOptionGroup", n, 0))));
       }},
      {QStringLiteral("MEMO"), true, false,
       [&](int n, const QString &) {
         // Read from the report's memos, not its options, and put in without the wildcard step
         // that TEXT goes through.
         return quoted(mod35Scheduler::ReadReportMemo(
             key, QStringLiteral("CustomOptionMemo") + QString::number(n), QString()));
       }},
      {QStringLiteral("NUMBER"), true, false,
       [&](int n, const QString &) {
         return QString::number(wholeEven(number(opt("CustomOptionNumber", n, 0))));
       }},
      {QStringLiteral("SHAREDINVENTORY"), false, false,
       [](int, const QString &) { return QStringLiteral("'Shared'"); }},
      {QStringLiteral("STATUSLIST="), false, true,
       [](int, const QString &list) { return quoted(statusList(list)); }},
      {QStringLiteral("TEXT"), true, false,
       [&](int n, const QString &) {
         // The wildcards are turned first and the quotes put around the outcome, as quoted must
         // have the last word on the literal.
         return quoted(
             mod35General::SQLWildcards(rt::TextOf(opt("CustomOptionText", n, QString()))));
       }},
      {QStringLiteral("UNIQUEMAKEMODEL"), false, false,
       [&](int, const QString &) {
         const rt::Variant v = setting(QStringLiteral("SerialUniqueByMakeModel"), false);
         // A null or empty setting counts as false before CBool is asked to convert it.
         return QString::number(
             mod35General::SQLBooleanNumber(!v.isNull() && !v.isEmpty() && rt::CBool(v)));
       }},
      {QStringLiteral("USERNAME"), false, false,
       [](int, const QString &) { return quoted(gCurrentUserName); }},
  };

  QString copy = statement;
  for (const Kind &kind : kinds) {
    for (int n = 1; n <= (kind.numbered ? 9 : 1); ++n) {
      // Gives {NUMBER3} or {COKEY}, but {COUNTERVALUE without a brace, as its argument follows.
      // The closing brace of the numbered form keeps {TEXT1} from matching the start of {TEXT12}.
      QString opening = QLatin1Char('{') + kind.keyword;
      if (kind.numbered) {
        opening += QString::number(n) + QLatin1Char('}');
      } else if (!kind.argument) {
        opening += QLatin1Char('}');
      }
      // The search goes on after each inserted value, so a value that holds
      // its own placeholder is not expanded again (and cannot loop).
      int from = 0;
      for (;;) {
        const int p = copy.indexOf(opening, from, Qt::CaseInsensitive);
        if (p < 0) {
          break;
        }
        int end = p + int(opening.size());
        QString argument;
        if (kind.argument) {
          const int close = copy.indexOf(QLatin1Char('}'), end);
          if (close < 0) {
            // The whole statement is given up here, so one with an open placeholder is not handed
            // back half expanded.
            throw rt::RuntimeError(
                5, QStringLiteral("The placeholder %1 has no closing brace").arg(opening));
          }
          // Everything between keyword and brace is taken, blanks included: {COUNTERVALUE Jobs}
          // hands on " Jobs" and reads the setting "Counter Jobs".
          argument = copy.mid(end, close - end);
          end = close + 1;
        }
        const QString inserted = kind.value(n, argument);
        copy = copy.left(p) + inserted + copy.mid(end);
        from = p + int(inserted.size());
        // A value may have cost a query, so the host gets its turn after each one.
        processHost().processEvents();
      }
    }
  }
  return copy;
}

} // namespace mod35ScheduledReports
