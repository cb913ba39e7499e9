#include "referenceimports/ReferenceImportFrame.h"

#include "app/AppGlobals.h"
#include "app/ProcessHost.h"
#include "app/mod35Scheduler.h"
#include "core/Variant.h"
#include "core/clsMath.h"
#include "database/Ado.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "imports/mod35Import.h"

namespace referenceimports {

ImportModeFlags ImportModeFlags::of(int importMode) {
  switch (importMode) {
  case 0:
    return {true, true};
  case 1:
  case 2:
    return {true, false};
  case 3:
    return {false, true};
  default:
    return {false, false};
  }
}

QString ImportCounts::text() const {
  return mod35Import::ImportCountsText(added, updated, skipped);
}

struct ImportRecordTransaction::Hold {
  UserInputHold input;
};

ImportRecordTransaction::ImportRecordTransaction() {
  hold_ = new Hold;
  try {
    gShopConnection.BeginWriteTrans();
    open_ = true;
  } catch (...) {
    delete hold_;
    hold_ = nullptr;
    throw;
  }
}

ImportRecordTransaction::~ImportRecordTransaction() {
  if (open_) {
    try {
      if (gShopConnection.InTransaction()) {
        gShopConnection.RollbackTrans();
      }
    } catch (const std::exception &) {
    }
  }
  delete hold_;
}

void ImportRecordTransaction::commit() {
  if (open_) {
    open_ = false;
    gShopConnection.CommitTrans();
  }
  delete hold_;
  hold_ = nullptr;
}

ReferenceImportFrame::ReferenceImportFrame(const QString &kind, const ImportCall &call)
    : kind_(kind), call_(call), mode_(ImportModeFlags::of(call.importMode)) {}

void ReferenceImportFrame::log(const QString &line) {
  mod35Scheduler::WriteProcessLog(line, 2, -1, mod35Scheduler::LogInformation, 0, QString());
}

void ReferenceImportFrame::begin(const QString &startName) {
  log(QStringLiteral("Beginning ") + (startName.isEmpty() ? kind_ : startName) +
      QStringLiteral(" import"));
  walk_.emplace(call_);
}

void ReferenceImportFrame::run(const std::function<Outcome()> &record,
                               const QString &progressText) {
  if (!walk_) {
    walk_.emplace(call_);
  }
  while (walk_->next()) {
    if (walk_->blank()) {
      ++counts_.skipped;
      mod35Import::ImportDataError(QStringLiteral(": Blank row"));
    } else {
      Outcome outcome = Outcome::Skipped;
      afterCommit_.clear();
      {
        ImportRecordTransaction transaction;
        outcome = record();
        if (outcome != Outcome::Refused) {
          transaction.commit();
        }
      }
      std::vector<std::function<void()>> stored;
      stored.swap(afterCommit_);
      if (outcome != Outcome::Refused) {
        for (const auto &work : stored) {
          work();
        }
      }
      if (outcome == Outcome::Refused) {
        // Written after the undo, so that the line stays.
        mod35Import::ImportDataError(refusal_);
        refusal_.clear();
      }
      switch (outcome) {
      case Outcome::Added:
        ++counts_.added;
        break;
      case Outcome::Updated:
        ++counts_.updated;
        break;
      case Outcome::Skipped:
      case Outcome::Refused:
        ++counts_.skipped;
        break;
      }
    }
    mod35Import::ShowImportProgress(progressText);
    processHost().processEvents();
  }
  walk_.reset();
}

Outcome ReferenceImportFrame::refuse(const QString &reason) {
  refusal_ = reason;
  return Outcome::Refused;
}

void ReferenceImportFrame::afterCommit(std::function<void()> work) {
  afterCommit_.push_back(std::move(work));
}

void ReferenceImportFrame::finish() {
  mod35Scheduler::WriteProcessLog(QStringLiteral("Completed importing ") + kind_ +
                                      QStringLiteral(": ") + counts_.text(),
                                  1, -1, mod35Scheduler::LogInformation, 0, QString());
}

Outcome ReferenceImportFrame::decide(ado::Recordset &rs) const {
  if (rs.Eof()) {
    if (mode_.mayAdd) {
      rs.AddNew();
      return Outcome::Added;
    }
    return Outcome::Skipped;
  }
  return mode_.mayUpdate ? Outcome::Updated : Outcome::Skipped;
}

Outcome
ReferenceImportFrame::writeRow(const QString &sql,
                               const std::function<void(ado::Recordset &, Outcome)> &write) const {
  mod35Import::gImportLastSQL = sql;
  ado::Recordset rs = gShopConnection.OpenKeyset(sql);
  const Outcome outcome = decide(rs);
  if (outcome != Outcome::Skipped) {
    write(rs, outcome);
    rs.Update();
  }
  rs.Close();
  return outcome;
}

Outcome missingValue(int field) {
  return refuseField(field, QStringLiteral(": No value"));
}

Outcome refuseField(int field, const QString &reason) {
  mod35Import::ImportDataError(QStringLiteral(": Field ") + mod35Import::ImportFieldName(field) +
                               reason);
  return Outcome::Skipped;
}

void RowWriter::text(int field, const QString &column, int length) {
  rs_.setValue(column, rt::Variant(mod35Import::ReadImportText(field, length,
                                                               rt::TextOf(rs_.value(column)))));
}

double RowWriter::stored(const QString &column) const {
  return gMath().ToNumber(rs_.value(column));
}

double RowWriter::number(int field, const QString &column, double minimum, double maximum,
                         int decimals) {
  const double value =
      mod35Import::ReadImportNumber(field, minimum, maximum, decimals, stored(column));
  rs_.setValue(column, rt::Variant(value));
  return value;
}

double RowWriter::money(int field, const QString &column) {
  return number(field, column, -gMaximumAmount, gMaximumAmount, gCurrencyDecimals);
}

void RowWriter::boolean(int field, const QString &column) {
  const bool flag = mod35Import::ReadImportBoolean(field, gMath().ToBoolean(rs_.value(column)));
  rs_.setValue(column, rt::Variant(mod35General::SQLBooleanNumber(flag)));
}

QString recordText() {
  return QStringLiteral("Record ") + QString::number(mod35Import::gImportRecordNumber) +
         QStringLiteral(" of ") + QString::number(mod35Import::gImportRecordCount);
}

QString withoutLeadingMarks(QString code) {
  while (!code.isEmpty() &&
         (code.front() == QLatin1Char('*') || code.front() == QLatin1Char('%'))) {
    code.remove(0, 1);
  }
  return code;
}

QString lastSql(const QString &sql) {
  mod35Import::gImportLastSQL = sql;
  return sql;
}

bool rowFound(const QString &sql) {
  return !gShopReadConnection.OpenReadOnly(lastSql(sql)).Eof();
}

QString accountText(qint64 number) {
  return rt::Format(rt::Variant(number), QStringLiteral("0000000"));
}

} // namespace referenceimports
