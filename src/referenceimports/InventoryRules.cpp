/*
 * Gives the importers their calculations without touching a database or any global state. One
 * function folds an imported models text into a stored list, one turns the before and after of a
 * stock item into ledger rows, and one maps a type word to its number. They share nothing and can
 * be called in any order, since each result depends on the arguments alone.
 */
#include "referenceimports/InventoryRules.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace referenceimports {

QString MergeModelsList(const QString &text, const QString &current, int totalLength) {
  QString list = text.contains(QLatin1Char('|')) ? QString() : current;
  for (const QString &raw : text.split(QLatin1Char('|'))) {
    const QString piece = raw.trimmed().left(40).trimmed();
    if (piece.isEmpty()) {
      continue;
    }
    // Bars around both sides let only whole models match: against AB12 the piece B1 is sought as
    // |B1| in |AB12|, not found, and so added.
    if (list.isEmpty()) {
      list = piece;
    } else if (!(QLatin1Char('|') + list.toUpper() + QLatin1Char('|'))
                    .contains(QLatin1Char('|') + piece.toUpper() + QLatin1Char('|'))) {
      list += QLatin1Char('|') + piece;
    }
  }
  // The cut comes before the sort, so what falls off is what was added last, not what sorts last.
  list = list.left(totalLength);
  if (list.endsWith(QLatin1Char('|'))) {
    list.chop(1);
  }
  if (list.contains(QLatin1Char('|'))) {
    QStringList models = list.split(QLatin1Char('|'));
    std::stable_sort(models.begin(), models.end(), [](const QString &a, const QString &b) {
      return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    list = models.join(QLatin1Char('|'));
  }
  return list;
}

namespace {
// Money as stored (four decimals), so that a price read back from a
// Currency column compares equal to the one written.
double money(double value) {
  return std::round(value * 10000.0) / 10000.0;
}
} // namespace

std::vector<InventoryLedgerRow> InventoryLedgerRows(bool newItem, double oldQuantity,
                                                    double oldAverage, double newQuantity,
                                                    double newAverage) {
  std::vector<InventoryLedgerRow> rows;
  // Five at 2.00 becoming eight at 2.50 gives -5 at 2.00 and 8 at 2.50, a net 3. With no old stock
  // there is nothing to take out, so the plain difference is posted.
  const bool revaluation = !newItem && oldQuantity != 0 && money(newAverage) != money(oldAverage);
  if (revaluation) {
    rows.push_back({-oldQuantity, oldAverage, true});
  }
  if (newItem || revaluation) {
    if (newQuantity != 0) {
      rows.push_back({newQuantity, newAverage, false});
    }
  } else if (newQuantity != oldQuantity) {
    rows.push_back({newQuantity - oldQuantity, newAverage, false});
  }
  return rows;
}

int DetailLineTypeOfWord(const QString &word) {
  static const char *const words[][3] = {{"N", "NOTE", nullptr},     {"P", "PART", "PARTS"},
                                         {"L", "LABOR", "LABOUR"},   {"S", "SHIPPING", nullptr},
                                         {"H", "HANDLING", nullptr}, {"T", "TRAVEL", nullptr},
                                         {"F", "FIELD", nullptr}};
  for (int type = 0; type < 7; ++type) {
    for (const char *w : words[type]) {
      if (w && word == QLatin1String(w)) {
        return type;
      }
    }
  }
  return -1;
}

} // namespace referenceimports
