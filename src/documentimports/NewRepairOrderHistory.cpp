// What a new repair order learns of its unit (the notices, earlier repairs
// and warranty card the shop holds for the serial number), the unit's own
// fields, and who pays for the order and what is wrong with the unit.
#include "documentimports/NewRepairOrderBuild.h"

#include "core/clsMath.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35CustomCaptions.h"
#include "database/mod35General.h"
#include "referenceimports/ReferenceImporters.h"
#include "shopenv/ShopConnections.h"

#include <cmath>

namespace newrepairorders {

using mod35General::QuoteSQLText;

namespace {

// Gives an SQL text literal: QuoteSQLText treats the text first, then the single quotes go round
// it. The statements below are put together as strings, so text values such as serial numbers,
// makes and plan names have to pass through here.
QString quoted(const QString &text) {
  return QLatin1Char('\'') + QuoteSQLText(text) + QLatin1Char('\'');
}

QString dateText(const rt::Variant &date) {
  return rt::TextOf(date);
}

// Null, empty and blank text all count as no date. Callers test this before they convert a date to
// a number or print it.
bool hasDate(const rt::Variant &v) {
  return !v.isNull() && !v.isEmpty() && !rt::TextOf(v).isEmpty();
}

// A code of a period with an end (1 to 19): the date the warranty ends.
std::optional<double> endOf(const rt::Variant &start, int code) {
  // Codes outside 1 to 19, such as 0 (no warranty), 20 (lifetime) and -1 (none), have no end date.
  // The check must stay ahead of the look-up below, whose result is dereferenced without a test of
  // its own.
  if (code < 1 || code > 19) {
    return std::nullopt;
  }
  return rt::CDbl(start) + *referenceimports::WarrantyPeriodDays(code);
}

// Folds null and empty into -1, which is not a warranty code, so callers can test for a usable
// code with >= 0.
int codeOf(const rt::Variant &v) {
  return v.isNull() || v.isEmpty() ? -1 : rt::CLng(v);
}

// Reads the column back each time, so lines gather in the order they are found. AppendNote leaves
// out a line the notes already hold.
void appendPrivateNote(NewRepairOrderBuild &b, const QString &line) {
  const QString column = QStringLiteral("ROPrivateNotes");
  b.order.setValue(column, rt::Variant(AppendNote(rt::TextOf(b.order.value(column)), line)));
}

// The conditions that narrow a search to the unit: its serial number and
// make, and its model when serial numbers are unique by make and model.
QString unitFilter(const NewRepairOrderRun &run, const NewRepairOrderBuild &b, const char *serial,
                   const char *make, const char *model) {
  // All four values go into one arg call, which fills the places in a single pass. A serial number
  // that itself contains "%2" therefore stays as it is, which chained calls would not ensure.
  QString sql =
      QStringLiteral("(%1=%2) AND (%3=%4)")
          .arg(QLatin1String(serial), quoted(b.serialNumber), QLatin1String(make), quoted(b.make));
  if (run.options.serialUniqueByMakeModel) {
    sql += QStringLiteral(" AND (%1=%2)").arg(QLatin1String(model), quoted(b.model));
  }
  return sql;
}

// A missing row and a null code both come back as -1, so the caller need not tell them apart.
int firstCode(NewRepairOrderRun &run, const QString &sql) {
  ado::Recordset rs = lookUp(run, sql);
  return rs.Eof() ? -1 : codeOf(rs.value(0));
}

} // namespace

QString WarrantyWord(const rt::Variant &code) {
  // The position in the table is the stored code, so the order must not change: 9 gives "1 Year"
  // and 20 gives "Lifetime". Codes past the end, such as 21 and 99, give an empty text.
  static const char *const words[] = {
      "No",      "30 Day",  "60 Day", "90 Day",   "100 Day", "120 Day", "150 Day",
      "180 Day", "6 Month", "1 Year", "18 Month", "2 Year",  "3 Year",  "4 Year",
      "5 Year",  "6 Year",  "7 Year", "8 Year",   "9 Year",  "10 Year", "Lifetime"};
  const int c = codeOf(code);
  return c >= 0 && c <= 20 ? QString::fromLatin1(words[c]) : QString();
}

QString WarrantyEndText(double end, double today) {
  const QString date = dateText(rt::Variant::fromDate(end));
  // The end date itself still counts as covered. With an end of 45000, a today of 45000 reads
  // "Under warranty until" and 45001 reads "Warranty ended".
  return today > end ? QStringLiteral("; Warranty ended ") + date
                     : QStringLiteral("; Under warranty until ") + date;
}

// Builds the line in two stages: the branches choose a start date and a period code while adding
// their wording, and the end of the warranty is worked out from that pair at the bottom. Branches
// that cannot supply the pair return early.
QString PreviousRepairLine(const EarlierOrder &o, int planCode, int modelCode, double today) {
  // The order number is padded with zeros to eight digits, so 1234 is shown as RO#00001234.
  QString line = QStringLiteral("PREVIOUS REPAIR: RO#") +
                 QStringLiteral("%1").arg(o.number, 8, 10, QLatin1Char('0')) +
                 QStringLiteral("; ") + o.make + QLatin1Char(' ') + o.model;
  const QString planText = QStringLiteral("; ") + o.plan + QStringLiteral(" Warranty Plan");
  rt::Variant start;
  int code = -1;
  // Code 21 carries no period of its own. The period comes from the plan or, failing that, the
  // model, and runs from the purchase date; with the other codes it runs from the completed
  // repair.
  if (codeOf(o.warranty) == 21) {
    const bool purchased = hasDate(o.purchased);
    // The plan's period goes before the model's. A code of -1 (nothing found) or 99 is passed
    // over: with plan code 99, model code 9 and a purchase date, the line says "1 Year Warranty"
    // counted from the purchase.
    if (purchased && planCode >= 0 && planCode != 99) {
      line += QStringLiteral("; Purchased ") + dateText(o.purchased) + QStringLiteral("; ") +
              WarrantyWord(rt::Variant(planCode)) + QStringLiteral(" Warranty") + planText;
      start = o.purchased;
      code = planCode;
    } else if (purchased && modelCode >= 0 && modelCode != 99) {
      line += QStringLiteral("; Purchased ") + dateText(o.purchased) + QStringLiteral("; ") +
              WarrantyWord(rt::Variant(modelCode)) + QStringLiteral(" Warranty");
      if (!o.plan.isEmpty()) {
        line += planText;
      }
      start = o.purchased;
      code = modelCode;
    } else {
      // Reached without a purchase date or without a usable period. No end can be worked out, so
      // the line is returned with only the facts that are known.
      line += QStringLiteral("; Balance of Original Warranty");
      if (purchased) {
        line += QStringLiteral("; Purchased ") + dateText(o.purchased);
      }
      if (!o.plan.isEmpty()) {
        line += planText;
      }
      return line;
    }
  } else {
    line += QStringLiteral("; ") + WarrantyWord(o.warranty) + QStringLiteral(" Warranty");
    if (!o.plan.isEmpty()) {
      line += planText;
    }
    if (!hasDate(o.completed)) {
      return line + QStringLiteral("; Unable to determine end of warranty period");
    }
    line += QStringLiteral("; Repaired ") + dateText(o.completed);
    start = o.completed;
    code = codeOf(o.warranty);
  }
  // Codes without an end date, such as 0 and 20, leave the line as it stands, with neither an
  // "ended" nor an "until" part.
  if (const std::optional<double> end = endOf(start, code)) {
    line += WarrantyEndText(*end, today);
  }
  return line;
}

QString WarrantyCardLine(const QString &make, const QString &model, const rt::Variant &warranty,
                         const QString &plan, const rt::Variant &ends, double today) {
  QString line = QStringLiteral("WARRANTY CARD FOUND: ") + make + QLatin1Char(' ') + model +
                 QStringLiteral("; ") + WarrantyWord(warranty) + QStringLiteral(" Warranty");
  if (!plan.isEmpty()) {
    line += QStringLiteral("; ") + plan + QStringLiteral(" Warranty Plan");
  }
  // A card stores its own end date, so nothing is calculated from the warranty code here; the code
  // only supplies the wording.
  if (!hasDate(ends)) {
    return line + QStringLiteral("; Unable to determine end of warranty period");
  }
  return line + WarrantyEndText(rt::CDbl(ends), today);
}

void ApplySerialHistory(NewRepairOrderRun &run, NewRepairOrderBuild &b) {
  const bool byModel = run.options.serialUniqueByMakeModel;
  // A blank value or the placeholder "NONE", in upper or lower case, does not identify a unit.
  // Searching on it would bring in the history of unrelated units that share the same blank or
  // placeholder, so the whole step is left out.
  if (b.make.isEmpty() || b.serialNumber.isEmpty() ||
      b.serialNumber.toUpper() == QLatin1String("NONE") || (byModel && b.model.isEmpty())) {
    return;
  }
  const QString serial = quoted(b.serialNumber);
  // A notice applies to one serial number or to a range with both ends included: 150 falls under a
  // notice from 100 to 150. A blank make on the notice covers units of every make, and a blank
  // model does the same below.
  QString notices = QStringLiteral("SELECT NotCategory,NotNotice FROM Notices ") + gNoLockHint +
                    QStringLiteral("WHERE ((NotSerialNo=%1) OR ((NotSerialNo<=%1) AND "
                                   "(NotSerialNoEnd>=%1))) AND ((NotMake=%2) OR (NotMake=''))")
                        .arg(serial, quoted(b.make));
  if (byModel) {
    notices += QStringLiteral(" AND ((NotModel=%1) OR (NotModel=''))").arg(quoted(b.model));
  }
  for (ado::Recordset rs = lookUp(run, notices); !rs.Eof(); rs.MoveNext()) {
    appendPrivateNote(b, QStringLiteral("NOTICE: ") + rt::TextOf(rs.value(0)) +
                             QStringLiteral("; ") + rt::TextOf(rs.value(1)));
    yieldNow();
  }

  const double today = mod35General::GetServerDate();
  // Both searches share this list, and the loop below reads it by position after the order number:
  // 1 is the make, 6 the purchase date. A change of order here must be made there too.
  const QString columns = QStringLiteral(
      "ROMake,ROModel,ROWarranty,ROWarrantyPlan,RODateRepairCompleted,RODatePurchased ");
  const QString number = QString::number(b.orderNumber);
  // The order being built is excluded by its number, so it cannot be listed as its own earlier
  // repair.
  QStringList passes{QStringLiteral("SELECT RONo,") + columns +
                     QStringLiteral("FROM RepairOrders ") + gNoLockHint + QStringLiteral("WHERE ") +
                     unitFilter(run, b, "ROSerialNo", "ROMake", "ROModel") +
                     QStringLiteral(" AND (RONo<>") + number + QStringLiteral(") ORDER BY RONo")};
  if (run.options.searchAccPrevSerialNo) {
    // Finds orders on which the unit came in as an accessory. The columns are still those of the
    // repair order, so the note names that order's main unit, not the accessory. RONo is qualified
    // because both tables have it, and accessory rows with order number 0 are left out.
    passes << QStringLiteral("SELECT RepairOrders.RONo,") + columns +
                  QStringLiteral("FROM ROAccessories") + gNoLockHint +
                  QStringLiteral(",RepairOrders ") + gNoLockHint + QStringLiteral("WHERE ") +
                  unitFilter(run, b, "AccSerialNo", "AccMake", "AccModel") +
                  QStringLiteral(" AND (ROAccessories.RONo<>0) AND (ROAccessories.RONo<>") +
                  number +
                  QStringLiteral(") AND (RepairOrders.RONo=ROAccessories.RONo) ORDER BY "
                                 "ROAccessories.RONo");
  }
  for (const QString &sql : std::as_const(passes)) {
    for (ado::Recordset rs = lookUp(run, sql); !rs.Eof(); rs.MoveNext()) {
      EarlierOrder o;
      o.number = rt::CLng(rs.value(0));
      o.make = rt::TextOf(rs.value(1));
      o.model = rt::TextOf(rs.value(2));
      o.warranty = rs.value(3);
      o.plan = rt::TextOf(rs.value(4));
      o.completed = rs.value(5);
      o.purchased = rs.value(6);
      int planCode = -1;
      int modelCode = -1;
      // Only warranty code 21 uses the plan and model periods, so other orders are spared two
      // look-ups each.
      if (codeOf(o.warranty) == 21) {
        planCode =
            firstCode(run, QStringLiteral("SELECT PlanWarranty FROM WarrantyPlans ") + gNoLockHint +
                               QStringLiteral("WHERE PlanName=") + quoted(o.plan));
        // The period of the unit's model as the shop now has it.
        modelCode = firstCode(run, QStringLiteral("SELECT ModelWarranty FROM MakesModels ") +
                                       gNoLockHint + QStringLiteral("WHERE (Make=") +
                                       quoted(b.make) + QStringLiteral(") AND (Model=") +
                                       quoted(b.model) + QLatin1Char(')'));
      }
      appendPrivateNote(b, PreviousRepairLine(o, planCode, modelCode, today));
      yieldNow();
    }
    yieldNow();
  }

  // Only the first row is used. The sort puts the card with the latest end date first, and the
  // higher WarrKey decides between cards ending on the same day.
  ado::Recordset card =
      lookUp(run, QStringLiteral("SELECT WarrMake,WarrModel,WarrWarranty,WarrPlan,WarrDateEnds "
                                 "FROM WarrantyCards ") +
                      gNoLockHint + QStringLiteral("WHERE ") +
                      unitFilter(run, b, "WarrSerialNo", "WarrMake", "WarrModel") +
                      QStringLiteral(" ORDER BY WarrDateEnds DESC,WarrKey DESC"));
  if (!card.Eof()) {
    appendPrivateNote(b, WarrantyCardLine(rt::TextOf(card.value(0)), rt::TextOf(card.value(1)),
                                          card.value(2), rt::TextOf(card.value(3)), card.value(4),
                                          today));
  }
}

void ApplyUnitAndWarranty(NewRepairOrderRun &run, NewRepairOrderBuild &b, NewRepairOrderRecord &r) {
  ado::Recordset &o = b.order;
  // The column's present value is passed as the reader's default, so what earlier steps or the
  // shop's defaults put on the row is the fallback for the record's field.
  auto text = [&](int f, int limit, const char *column) {
    const QString c = QString::fromLatin1(column);
    o.setValue(c, rt::Variant(r.readText(f, limit, rt::TextOf(o.value(c)))));
  };
  text(fCondition, 20, "ROCondition");
  text(fStorageBin, 20, "ROBin");
  // Field numbers and column numbers run in step: fAccessory1 + 15 is field 47 and goes to
  // ROAccessory15. The default is false, not the value already on the row.
  for (int i = 0; i < kAccessories; ++i) {
    o.setValue(QStringLiteral("ROAccessory") + QString::number(i),
               rt::Variant(mod35General::SQLBooleanNumber(r.readBoolean(fAccessory1 + i, false))));
    yieldNow();
  }
  const bool underWarranty =
      r.readBoolean(fUnderWarranty, flag(o.value(QStringLiteral("ROUnderWarranty"))));
  o.setValue(QStringLiteral("ROUnderWarranty"),
             rt::Variant(mod35General::SQLBooleanNumber(underWarranty)));
  // Orders already at 5 or above are left alone. StaOrder decides which status comes first, so the
  // equivalence taken may be higher than the lowest one that qualifies. Only the build's
  // equivalence changes here, not the status on the row.
  if (underWarranty && run.options.autoApproveWarranty && b.statusEquivalence < 5) {
    // The first enabled status that approves the work gives its
    // equivalence (never its number, which is a code of another kind).
    ado::Recordset rs =
        lookUp(run, QStringLiteral("SELECT StaNumber,StaEquivalent FROM Statuses ") + gNoLockHint +
                        QStringLiteral("WHERE (StaEnabled=") + mod35General::SQLTrue() +
                        QStringLiteral(") AND (StaEquivalent>=5) ORDER BY StaOrder"));
    if (!rs.Eof()) {
      b.statusEquivalence = std::max(b.statusEquivalence, int(rt::CLng(rs.value(1))));
    }
    log(run, QStringLiteral("nStatus4=") + QString::number(b.statusEquivalence));
  }
  text(fWarrantyPlan, 20, "ROWarrantyPlan");
  // Read back from the row and not from the record, so a default plan sets the warranty period
  // just as an imported one does.
  const QString plan = rt::TextOf(o.value(QStringLiteral("ROWarrantyPlan"))).trimmed();
  if (!plan.isEmpty()) {
    ado::Recordset rs =
        lookUp(run, QStringLiteral("SELECT PlanWarranty FROM WarrantyPlans ") + gNoLockHint +
                        QStringLiteral("WHERE PlanName=") + quoted(plan));
    // A plan with code 99 or no code leaves ROWarranty unchanged. Null needs its own test because
    // codeOf turns it into -1, which would pass the comparison with 99.
    if (!rs.Eof() && codeOf(rs.value(0)) != 99 && !rs.value(0).isNull()) {
      o.setValue(QStringLiteral("ROWarranty"), rs.value(0));
    }
  }
  o.setValue(QStringLiteral("RODatePurchased"),
             r.readDate(fDatePurchased, o.value(QStringLiteral("RODatePurchased"))));
  text(fFromLocation, 50, "ROPurchasedFrom");
}

void ApplyBillingAndProblem(NewRepairOrderRun &run, NewRepairOrderBuild &b,
                            NewRepairOrderRecord &r) {
  ado::Recordset &o = b.order;
  // A billing number of 0 in the record falls back to the order's customer. When the field is not
  // mapped, the number already in the build is kept.
  if (r.isMapped(fCustomerToBill)) {
    const qint32 billing = r.readCustomerNumber(fCustomerToBill);
    b.billingNumber = billing == 0 ? b.customerNumber : billing;
  }
  o.setValue(QStringLiteral("ROBillingNo"), rt::Variant(b.billingNumber));
  // Terms are copied only when there is an account and its row is found; otherwise the row keeps
  // its discount, payment and tax values.
  if (b.billingNumber != 0) {
    ado::Recordset c = lookUp(
        run, QStringLiteral("SELECT CustDiscount,CustPayMethod,CustPayTerms,CustMarkupLevel,"
                            "CustTaxExempt,CustTax1Rate,CustTax1Rules,CustTax2Rate,CustTax2Rules,"
                            "CustTax3Rate,CustTax3Rules FROM Customers ") +
                 gNoLockHint + QStringLiteral("WHERE CustNo=") + QString::number(b.billingNumber));
    if (!c.Eof()) {
      o.setValue(QStringLiteral("RODiscountRate"), c.value(QStringLiteral("CustDiscount")));
      o.setValue(QStringLiteral("ROPayMethod"), c.value(QStringLiteral("CustPayMethod")));
      o.setValue(QStringLiteral("ROPayTerms"), c.value(QStringLiteral("CustPayTerms")));
      b.markupLevel = MarkupLevelOf(c.value(QStringLiteral("CustMarkupLevel")));
      o.setValue(QStringLiteral("ROTaxExempt"),
                 rt::Variant(rt::TextOf(c.value(QStringLiteral("CustTaxExempt")))));
      // Builds matching column names on both sides, so n = 2 copies CustTax2Rate to ROTax2Rate and
      // CustTax2Rules to ROTax2Rules.
      for (int n = 1; n <= 3; ++n) {
        for (const char *s : {"Rate", "Rules"}) {
          o.setValue(QStringLiteral("ROTax%1").arg(n) + QLatin1String(s),
                     c.value(QStringLiteral("CustTax%1").arg(n) + QLatin1String(s)));
        }
        yieldNow();
      }
    }
  }

  QString problem = r.readText(fProblem, 0, rt::TextOf(o.value(QStringLiteral("ROProblem"))));
  o.setValue(QStringLiteral("ROProblem"), rt::Variant(problem));
  const QString faultCodes =
      r.readText(fFaultCodes, 30, rt::TextOf(o.value(QStringLiteral("ROFaultCodes"))));
  o.setValue(QStringLiteral("ROFaultCodes"), rt::Variant(faultCodes));
  if (!faultCodes.isEmpty()) {
    const QString caption = rt::TextOf(mod35CustomCaptions::GetCustomCaption(
        QStringLiteral("Fault Resolution"),
        QStringLiteral("Field: Fault Codes: Fault Resolution")));
    // Codes are separated by spaces, and repeated spaces give no empty code. Each code adds to the
    // local problem text, which is written to the row again once the loop is done.
    for (const QString &code : faultCodes.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      // Descending order puts a row for the order's own make before the one with a blank make, so
      // the general entry is used only when the make has none.
      ado::Recordset f = lookUp(
          run, QStringLiteral("SELECT FaultCategory,FaultDesc,FaultResolution FROM FaultCodes ") +
                   gNoLockHint + QStringLiteral("WHERE (FaultCode=") + quoted(code) +
                   QStringLiteral(") AND ((FaultMake=") + quoted(b.make) +
                   QStringLiteral(") OR (FaultMake='')) ORDER BY FaultMake DESC"));
      if (!f.Eof()) {
        QString description = rt::TextOf(f.value(1));
        const QString category = rt::TextOf(f.value(0));
        // A category is put in front only of a description that exists: "Power" and "Dead" become
        // "Power: Dead", while a category alone adds nothing to the problem.
        if (!description.isEmpty() && !category.isEmpty()) {
          description = category + QStringLiteral(": ") + description;
        }
        if (!description.isEmpty()) {
          problem = AppendNote(problem, description);
        }
        const QString resolution = rt::TextOf(f.value(2));
        const QString notes = rt::TextOf(o.value(QStringLiteral("ROPrivateNotes")));
        // The notes are searched for the resolution without its caption, so two fault codes with
        // the same resolution leave one entry. They are read afresh for each code because the
        // previous turn may have added to them.
        if (notes.isEmpty() || !notes.contains(resolution)) {
          o.setValue(QStringLiteral("ROPrivateNotes"),
                     rt::Variant(notes + (notes.isEmpty() ? QString() : QStringLiteral("\r\n")) +
                                 caption + QStringLiteral(": ") + resolution));
        }
      }
      yieldNow();
    }
    o.setValue(QStringLiteral("ROProblem"), rt::Variant(problem));
  }

  o.setValue(QStringLiteral("ROReceivedBy"),
             rt::Variant(
                 r.readText(fReceivedBy, 15, rt::TextOf(o.value(QStringLiteral("ROReceivedBy"))))));
  log(run, QStringLiteral("RODate1=") + dateText(o.value(QStringLiteral("RODate"))));
  o.setValue(QStringLiteral("RODate"),
             r.readDate(fDateReceived, o.value(QStringLiteral("RODate"))));
  log(run, QStringLiteral("RODate2=") + dateText(o.value(QStringLiteral("RODate"))));
  o.setValue(QStringLiteral("RODateRequestedFor"),
             r.readDate(fDateRequestedFor, o.value(QStringLiteral("RODateRequestedFor"))));
  // The requested date, whether imported or a default, also becomes the estimated completion. It
  // must be settled first, and without one the estimate stays as it was.
  if (hasDate(o.value(QStringLiteral("RODateRequestedFor")))) {
    o.setValue(QStringLiteral("RODateEstimatedCompletion"),
               o.value(QStringLiteral("RODateRequestedFor")));
  }
}

} // namespace newrepairorders
