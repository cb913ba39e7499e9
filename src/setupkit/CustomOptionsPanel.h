#pragma once
// The custom options panel that the scheduled report and scheduled export
// setup dialogs host on their "C&ustom Options" page (the frame
// fraOptionsCustom, 9855 by 4365 twips). applyScript builds the inputs that
// a definition's Custom Options Script declares; loadValues and saveValues
// read and write their values through the dialog's OptionAccess, under the
// "CustomOption..." keys that the report and export runs read.
//
// A host:
//   auto *panel = new customoptions::CustomOptionsPanel(customoptions::Mode::Export, page);
//   connect(panel, &CustomOptionsPanel::changed, this, &Dialog::Form_Dirty);
//   if (!panel->applyScript(script).ok) tabs->setTabEnabled(customPage, false);
//   const setupkit::OptionAccess store = setupkit::OptionAccess::forExport(expKey);
//   panel->loadValues(store);   // Edit
//   ...
//   panel->validateEnteredAccounts(); // when the page is left
//   panel->saveValues(store);   // Save
#include "setupkit/CustomOptionAccountLookup.h"
#include "setupkit/CustomOptionLayout.h"
#include "setupkit/CustomOptionScript.h"
#include "setupkit/OptionAccess.h"

#include <QFrame>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QLabel;

namespace customoptions {

class CustomOptionRowsCombo;

// The outcome of applying a script. A line whose work fails ends the
// reading: the message "Custom Options Script error <number> at script line
// <line>:" CR LF "<description>" has been shown (style 48), the inputs made
// so far stay, and the host disables the page; nothing is thrown.
struct ApplyResult {
  bool ok = true;
  int errorNumber = 0;
  int errorLine = 0;
  QString errorDescription;
  QString message() const;
};

class CustomOptionsPanel : public QFrame {
  Q_OBJECT
public:
  explicit CustomOptionsPanel(Mode mode, QWidget *parent = nullptr);
  ~CustomOptionsPanel() override;

  Mode mode() const { return mode_; }

  // Hides every option left from an earlier script and builds the inputs of
  // this one.
  ApplyResult applyScript(const QString &script);
  // Hides every option: the panel of a definition without a script.
  void clear();
  // True once a script has been read to its end.
  bool customOptionsApplied() const { return applied_; }
  // The layout of the last script applied.
  const LayoutPlan &plan() const { return plan_; }

  // Edit: each placed option takes its stored value; where there is no row
  // the value the script gave stays. Save: each placed option writes its
  // value (options the script does not place write nothing, so their rows
  // stay). The report mode writes the "SPECIAL" words too. Neither marks
  // the dialog changed.
  void loadValues(const setupkit::OptionAccess &store);
  void saveValues(const setupkit::OptionAccess &store);

  // The page is being left: the account boxes entered and not yet left are
  // checked as if they had been left.
  void validateEnteredAccounts();

  // The input that takes the focus when the page is shown; nullptr when the
  // script placed none.
  QWidget *firstOption() const;
  // The placed inputs in tab order (labels are not focused).
  QList<QWidget *> tabOrder() const;

  // Report mode: the "SPECIAL" words of the accounts by rising option number,
  // then of the database lists, each after a ";", and a closing ";".
  QString specialWords() const;
  // The words name "CUSTOMER": the printer, e-mail and fax destinations may
  // then go to each customer account.
  bool offersPerCustomerDestinations() const;
  // The "REPORT" block's "PAPER" (9 A4, 5 legal, 1 letter; 0 when none).
  // The panel changes no report object with it.
  int paperCode() const { return paperCode_; }

  // The option's controls (nullptr when the element does not exist) and
  // whether the current script placed it.
  QWidget *control(OptionKind kind, int index, Control control = Control::Input) const;
  bool isPlaced(OptionKind kind, int index) const;
  int elementCount(OptionKind kind) const;

signals:
  // A value was changed by the user (the dialog's Form_Dirty).
  void changed();

private:
  struct Element;
  Element &element(OptionKind kind, int index);
  const Element *find(OptionKind kind, int index) const;
  void ensure(OptionKind kind, int index);
  Element makeElement(OptionKind kind, int index);
  void hideAll();
  // Each option the current script placed and that is stored, with its key.
  void forEachStored(const std::function<void(OptionKind, Element &, const QString &)> &visit);
  void place(const Placement &placement);
  void resetInput(OptionKind kind, Element &e, const QString &toolTip);
  void property(const ScriptStep &step);
  void withdraw(int index);
  void fixToLocation(int index);
  void markChanged();
  void connectAccount(int index);
  void accountTextChanged(int index);
  void accountRowChosen(int index, int row);
  void accountDropDown(int index);
  void validateAccount(int index);
  void setAccountListText(Element &e, const QString &text, int row);
  bool eventFilter(QObject *watched, QEvent *event) override;
  int toLabelWidth() const;

  Mode mode_;
  std::vector<std::vector<Element>> pools_;
  LayoutPlan plan_;
  std::optional<ControlRef> first_;
  bool applied_ = false;
  bool quiet_ = false; // applying a script or loading values: no "changed"
  int paperCode_ = 0;
  int pendingLookups_ = 0;
  int pendingPicks_ = 0;
};

} // namespace customoptions
