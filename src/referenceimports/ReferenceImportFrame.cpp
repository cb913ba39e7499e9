#include "referenceimports/ReferenceImportFrame.h"

#include "app/AppGlobals.h"
#include "app/ProcessHost.h"
#include "app/mod35Scheduler.h"
#include "core/Variant.h"
#include "core/clsMath.h"
#include "database/Ado.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "imports/ImportProgress.h"
#include "imports/mod35Import.h"

#include <QElapsedTimer>
#include <optional>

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

namespace {

// On the embedded database every commit is a round of the rollback journal
// on the file. There the frame commits its records in groups: each record is
// an undo point of the group's transaction (undone alone when refused or
// when it fails), and the group is committed once it is kGroupMs old, at the
// end of the walk, and when a record fails. User input waits while a group
// is open, as it does inside a record; other workstations wait for the file
// no longer than a group lasts.
constexpr qint64 kGroupMs = 100;

struct RecordGroup {
  bool open = false;
  QElapsedTimer age;
  ImportCounts pending; // counted when the group is committed
  int records = 0;
  qint32 lastRecord = 0; // the last record of the walk dealt with in the group
  QString lost;          // why the database undid the group itself
  std::optional<UserInputHold> input;
};

RecordGroup *gGroup = nullptr;

} // namespace

struct ImportRecordTransaction::Hold {
  UserInputHold input;
};

ImportRecordTransaction::ImportRecordTransaction() {
  hold_ = new Hold;
  try {
    if (gGroup && gGroup->open) {
      // Raises when the database ended the group: the record is not tried
      // in a transaction of its own in its place.
      undoPoint_ = gShopConnection.BeginUndoPoint();
    }
    if (!undoPoint_) {
      gShopConnection.BeginWriteTrans();
      gShopConnection.KeepTransactionWhole();
    }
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
      if (undoPoint_) {
        gShopConnection.UndoToUndoPoint();
      } else {
        // Also when the database ended it: the connection writes again.
        gShopConnection.RollbackTrans();
      }
    } catch (const std::exception &e) {
      if (undoPoint_ && gGroup) {
        gGroup->lost = QString::fromUtf8(e.what());
      }
    }
  }
  delete hold_;
}

void ImportRecordTransaction::commit() {
  if (open_) {
    // A failure leaves the record open, for the destructor to undo.
    if (undoPoint_) {
      gShopConnection.ReleaseUndoPoint();
    } else {
      // How far the source has got is stored with the record.
      importprogress::WriteMark(mod35Import::gImportRecordNumber);
      gShopConnection.CommitTrans();
    }
    open_ = false;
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
  RecordGroup group;
  RecordGroup *const outer = gGroup;
  const bool grouped = !outer && gShopConnection.Format() == 1 && !gShopConnection.InTransaction();
  if (grouped) {
    gGroup = &group;
  }
  // The work the group's records left for after their commit.
  std::vector<std::function<void()>> stored;
  const auto runStored = [&] {
    std::vector<std::function<void()>> work;
    work.swap(stored);
    for (const auto &w : work) {
      w();
    }
  };
  // The database undid the group (not one record): its records are not
  // counted, and the line says so once the group is rolled back (the
  // connection writes nothing meanwhile).
  const auto groupLost = [&](const QString &reason) {
    try {
      gShopConnection.RollbackTrans();
    } catch (const std::exception &) {
    }
    mod35Scheduler::WriteProcessLog(
        QStringLiteral("Critical Error: ") + recordText() + QStringLiteral(": the last ") +
            QString::number(group.records) + QStringLiteral(" records were not saved: ") + reason,
        1, -1, mod35Scheduler::LogCriticalError, 0, QString());
    group.open = false;
    group.pending = {};
    group.records = 0;
    group.lost.clear();
    group.input.reset();
    stored.clear();
  };
  // A group whose mark or commit fails is lost whole, and the failure
  // leaves.
  const auto commitGroup = [&] {
    if (!group.open) {
      return;
    }
    try {
      // The group's records and the mark that counts them are stored
      // together.
      importprogress::WriteMark(group.lastRecord);
      gShopConnection.CommitTrans();
    } catch (const std::exception &e) {
      groupLost(QString::fromUtf8(e.what()));
      throw;
    }
    group.open = false;
    // Counted before the stored work, which may fail: the records are saved.
    counts_.added += group.pending.added;
    counts_.updated += group.pending.updated;
    counts_.skipped += group.pending.skipped;
    group.pending = {};
    group.records = 0;
    group.input.reset();
    runStored();
  };
  try {
    while (walk_->next()) {
      if (grouped && !group.open) {
        group.input.emplace();
        gShopConnection.BeginWriteTrans();
        gShopConnection.KeepTransactionWhole();
        group.open = true;
        group.age.start();
      }
      ImportCounts &counts = group.open ? group.pending : counts_;
      ++group.records;
      if (walk_->blank()) {
        ++counts.skipped;
        mod35Import::ImportDataError(QStringLiteral(": Blank row"));
      } else {
        Outcome outcome = Outcome::Skipped;
        afterCommit_.clear();
        try {
          ImportRecordTransaction transaction;
          outcome = record();
          if (outcome != Outcome::Refused) {
            transaction.commit();
          }
        } catch (...) {
          afterCommit_.clear();
          if (!group.lost.isEmpty()) {
            groupLost(group.lost);
          }
          throw;
        }
        if (!group.lost.isEmpty()) {
          // Found by a refused record's undo: the attempt ends here too, so
          // that no later record's mark passes the records the group lost.
          afterCommit_.clear();
          const QString reason = group.lost;
          groupLost(reason);
          ado::raise(ado::ErrNotSupported, reason);
        }
        if (outcome != Outcome::Refused) {
          // Stored once its group is; at once without a group.
          for (auto &w : afterCommit_) {
            stored.push_back(std::move(w));
          }
          if (!group.open) {
            runStored();
          }
        }
        afterCommit_.clear();
        if (outcome == Outcome::Refused) {
          // Written after the undo, so that the line stays.
          mod35Import::ImportDataError(refusal_);
          refusal_.clear();
        }
        switch (outcome) {
        case Outcome::Added:
          ++counts.added;
          break;
        case Outcome::Updated:
          ++counts.updated;
          break;
        case Outcome::Skipped:
        case Outcome::Refused:
          ++counts.skipped;
          break;
        }
      }
      group.lastRecord = mod35Import::gImportRecordNumber;
      if (group.open && group.age.elapsed() >= kGroupMs) {
        commitGroup();
        // The user input held while the group was open runs now.
        processHost().processEvents();
      }
      // The progress lets the program's events run (user input only
      // outside a group).
      mod35Import::ShowImportProgress(progressText);
    }
    commitGroup();
  } catch (...) {
    // The records before a failing one stay, as when each was committed
    // alone; a group the database ended is lost whole (said by
    // commitGroup), and the record's failure is the one to report.
    try {
      commitGroup();
    } catch (const std::exception &) {
    }
    gGroup = outer;
    walk_.reset();
    throw;
  }
  gGroup = outer;
  walk_.reset();
}

void ReferenceImportFrame::afterCommit(std::function<void()> work) {
  afterCommit_.push_back(std::move(work));
}

Outcome ReferenceImportFrame::refuse(const QString &reason) {
  refusal_ = reason;
  return Outcome::Refused;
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
