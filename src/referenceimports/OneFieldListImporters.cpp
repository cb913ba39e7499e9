// The lists of one text column that is also the key: advertising methods,
// approval and refusal methods, conditions.
#include "referenceimports/ReferenceImportFrame.h"
#include "referenceimports/ReferenceImporters.h"

#include "core/clsStrings.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "imports/mod35Import.h"

namespace mod35Import {

namespace {

using referenceimports::Outcome;
using referenceimports::ReferenceImportFrame;

struct OneFieldList {
  const char *kind;
  const char *table;
  QString column;
  // Advertising methods are never rewritten and name each keyed record.
  bool addOnlyWithLines;
};

void importList(const OneFieldList &list, const ImportCall &call) {
  ReferenceImportFrame frame(QString::fromLatin1(list.kind), call);
  frame.begin();
  frame.run([&] {
    const QString key = gStrings().StripApostrophes(ReadImportText(1, 20, QString()));
    if (key.isEmpty()) {
      ImportDataError(QStringLiteral(": Field ") + ImportFieldName(1) +
                      QStringLiteral(": No value"));
      return Outcome::Skipped;
    }
    const QString sql = QStringLiteral("SELECT ") + list.column + QStringLiteral(" FROM ") +
                        QString::fromLatin1(list.table) + QStringLiteral(" WHERE ") + list.column +
                        QStringLiteral("='") + mod35General::QuoteSQLText(key) + QLatin1Char('\'');
    gImportLastSQL = sql;
    ado::Recordset rs = gShopConnection.OpenKeyset(sql);
    Outcome outcome = Outcome::Skipped;
    if (rs.Eof()) {
      if (frame.mode().mayAdd) {
        rs.AddNew();
        outcome = Outcome::Added;
      }
    } else if (frame.mode().mayUpdate && !list.addOnlyWithLines) {
      outcome = Outcome::Updated;
    }
    if (list.addOnlyWithLines) {
      ReferenceImportFrame::log((outcome == Outcome::Added ? QStringLiteral("Adding record ")
                                                           : QStringLiteral("Skipping record ")) +
                                QString::number(gImportRecordNumber) + QStringLiteral(" of ") +
                                QString::number(gImportRecordCount) + QStringLiteral(": ") + key);
    }
    if (outcome != Outcome::Skipped) {
      // An update writes the key as the file has it: a key the database
      // matched without regard to case takes the file's letter case.
      rs.setValue(list.column, rt::Variant(key));
      rs.Update();
    }
    rs.Close();
    return outcome;
  });
  frame.finish();
}

} // namespace

void ImportAdvertisingMethods(const ImportCall &call) {
  importList({"Advertising Methods", "Advertising", QStringLiteral("Advertising"), true}, call);
}

void ImportApprovalMethods(const ImportCall &call) {
  importList(
      {"Approval/Refusal Methods", "ApprovalMethods", QStringLiteral("ApprovalMethod"), false},
      call);
}

void ImportConditions(const ImportCall &call) {
  importList(
      {"Conditions", "Conditions",
       gDatabaseFormat == dfMySQL ? QStringLiteral("Condition_") : QStringLiteral("Condition"),
       false},
      call);
}

} // namespace mod35Import
