#pragma once
// The setup dialog of the scheduled purchase orders: the enable box, the
// calendar schedule, the business locations and ordering options, and the
// action after an error, on the setup kit's dialog frame. The caller holds
// the record lock "IP"; the dialog marks the process row as being
// configured while it is open, saves through PurchaseOrderSetup, and puts
// the row back and releases the lock however it closes.
#include "purchasing/PurchaseOrderSetup.h"
#include "setupkit/ProcessDialogFrame.h"

class QCheckBox;
class QComboBox;
class QListWidget;

namespace setupkit {
class ScheduleEditor;
}

class frmSetupScheduledPurchaseOrders : public setupkit::ProcessDialogFrame {
  Q_OBJECT
public:
  // Opens the process row and fills the pages; database errors are raised
  // (the row and the lock are put back as the dialog goes).
  explicit frmSetupScheduledPurchaseOrders(QWidget *parent = nullptr);
  ~frmSetupScheduledPurchaseOrders() override;

  // Shows the dialog modally; a database error while opening is shown in a
  // message box.
  static void ShowModal(QWidget *parent);

  // The pages as they stand.
  purchaseordersetup::PurchaseOrderSettings settings() const;
  setupkit::ScheduleEditor *scheduleEditor() const { return schedule_; }

protected:
  bool saveSettings() override;
  QString notSavedText() const override;

private:
  QWidget *buildStatusPage();
  QWidget *buildOptionsPage();
  void fill(const purchaseordersetup::PurchaseOrderSettings &s);
  // The Trigger, Options and Error tabs are usable exactly while the
  // process is enabled.
  void checkBoxRule();
  // Only the current page's controls take input.
  void pageRule();
  QWidget *pageFocus(int page) const;
  QWidget *controlNamed(const QString &name) const;

  purchaseordersetup::PurchaseOrderSettings loaded_;
  setupkit::ScheduleEditor *schedule_ = nullptr;
  QCheckBox *chkScheduleEnabled_ = nullptr;
  QListWidget *lstLocations_ = nullptr;
  QComboBox *cmbThreshold_ = nullptr, *cmbAlreadyOrdered_ = nullptr, *cmbPricing_ = nullptr;
};
