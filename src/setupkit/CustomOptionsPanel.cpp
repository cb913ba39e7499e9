/*
 * Builds the inputs a script asks for and moves their values to and from a store. applyScript
 * reads the script into steps, lets PlanLayout settle the positions, and replays the steps on
 * widgets from pools that grow as needed and are reused by later scripts. loadValues and
 * saveValues work on the inputs so placed, so a script has to be applied before them. quiet_ marks
 * the stretches in which the panel itself writes, and syncing does the same for one account list.
 * An account box and its list follow each other through text, row, drop-down and focus events,
 * with the look-up object deciding what they show.
 */
#include "setupkit/CustomOptionsPanel.h"

#include "app/ProcessHost.h"
#include "core/clsMath.h"
#include "database/ShopGlobals.h"
#include "environment/mod35GeneralUi.h"
#include "environment/modMsgBox.h"
#include "setupkit/CustomOptionKinds.h"
#include "setupkit/CustomOptionLists.h"
#include "setupkit/CustomOptionWidgets.h"
#include "setupkit/InputWidgets.h"
#include "shopenv/ShopConnections.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <algorithm>

namespace customoptions {

namespace {

// The panel was laid out in twips; 15 twips make one pixel at 96 dots per inch.
int px(int twips) {
  // Integer division drops the rest, so 100 twips give 6 pixels. toLabelWidth() goes the other
  // way.
  return twips / 15;
}

const OptionKind kAllKinds[kOptionKindCount] = {
    OptionKind::Account, OptionKind::DBGroup, OptionKind::Group,    OptionKind::Sort,
    OptionKind::Text,    OptionKind::Memo,    OptionKind::Currency, OptionKind::Number,
    OptionKind::Date,    OptionKind::Check,
};

template <class T> T *as(QWidget *w) {
  return qobject_cast<T *>(w);
}

// The number and amount inputs: a whole-number box and an amount box.
int wholeNumber(double value) {
  // The clamp comes first because converting a double beyond the range of int is undefined: 1e12
  // ends as 2147483647. Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
  return int(rt::BankersRound(std::clamp(value, -2147483647.0, 2147483647.0)));
}

// Meant for the two numeric inputs alone: a widget that is not a QSpinBox is taken to be a
// QDoubleSpinBox without a null test, here and in the four helpers below.
double numberOf(QWidget *w) {
  if (auto *whole = as<QSpinBox>(w)) {
    return whole->value();
  }
  return as<QDoubleSpinBox>(w)->value();
}

void setNumber(QWidget *w, double value) {
  if (auto *whole = as<QSpinBox>(w)) {
    whole->setValue(wholeNumber(value));
  } else {
    as<QDoubleSpinBox>(w)->setValue(value);
  }
}

double minimumOf(QWidget *w) {
  if (auto *whole = as<QSpinBox>(w)) {
    return whole->minimum();
  }
  return as<QDoubleSpinBox>(w)->minimum();
}

double maximumOf(QWidget *w) {
  if (auto *whole = as<QSpinBox>(w)) {
    return whole->maximum();
  }
  return as<QDoubleSpinBox>(w)->maximum();
}

void setBounds(QWidget *w, double minimum, double maximum) {
  if (auto *whole = as<QSpinBox>(w)) {
    whole->setRange(wholeNumber(minimum), wholeNumber(maximum));
  } else {
    as<QDoubleSpinBox>(w)->setRange(minimum, maximum);
  }
}

// The date inputs hold the runtime's day numbers.
std::optional<double> dateOf(QWidget *w) {
  const QDate date = as<setupkit::NullableDateEdit>(w)->nullableDate();
  if (!date.isValid()) {
    return std::nullopt;
  }
  return rt::FromQDateTime(date.startOfDay());
}

void setDate(QWidget *w, std::optional<double> day) {
  as<setupkit::NullableDateEdit>(w)->setNullableDate(day ? rt::ToQDateTime(*day).date() : QDate());
}

} // namespace

QString ApplyResult::message() const {
  return QStringLiteral("Custom Options Script error ") + QString::number(errorNumber) +
         QStringLiteral(" at script line ") + QString::number(errorLine) + QStringLiteral(":\r\n") +
         errorDescription;
}

// One option's widgets and state. The widgets are children of the panel, which deletes them, while
// the account look-up belongs to the element. The label is null for a kind whose KindInfo has no
// label name; list and account are set for the account kind alone.
struct CustomOptionsPanel::Element {
  QLabel *label = nullptr;
  QWidget *input = nullptr;
  CustomOptionRowsCombo *list = nullptr; // the account's list
  bool placed = false;                   // placed by the current script
  QString special;                       // the "SPECIAL" word
  ado::Recordset records;                // a database list's rows
  std::unique_ptr<CustomOptionAccountLookup> account;
  bool entered = false; // an account box or list entered and the box not yet left
  bool syncing = false; // the panel itself writes the account list's text
};

CustomOptionsPanel::CustomOptionsPanel(Mode mode, QWidget *parent)
    : QFrame(parent), mode_(mode), pools_(kOptionKindCount) {
  setObjectName(QStringLiteral("fraOptionsCustom"));
  setFixedSize(px(kPanelWidth), px(kPanelHeight));
  // Element 1 of every kind exists from the start, as its template.
  for (OptionKind kind : kAllKinds) {
    ensure(kind, 1);
  }
}

CustomOptionsPanel::~CustomOptionsPanel() = default;

// The index must lie between 1 and elementCount(kind), as nothing is checked here; find() is the
// one to use for a number that may not exist.
CustomOptionsPanel::Element &CustomOptionsPanel::element(OptionKind kind, int index) {
  return pools_[size_t(kind)][size_t(index - 1)];
}

const CustomOptionsPanel::Element *CustomOptionsPanel::find(OptionKind kind, int index) const {
  const auto &pool = pools_[size_t(kind)];
  if (index < 1 || size_t(index) > pool.size()) {
    return nullptr;
  }
  return &pool[size_t(index - 1)];
}

int CustomOptionsPanel::elementCount(OptionKind kind) const {
  return int(pools_[size_t(kind)].size());
}

QWidget *CustomOptionsPanel::control(OptionKind kind, int index, Control role) const {
  const Element *e = find(kind, index);
  if (!e) {
    return nullptr;
  }
  switch (role) {
  case Control::Label:
    return e->label;
  case Control::Input:
    return e->input;
  case Control::List:
    return e->list;
  }
  return nullptr;
}

bool CustomOptionsPanel::isPlaced(OptionKind kind, int index) const {
  const Element *e = find(kind, index);
  return e && e->placed;
}

// Fills the gaps as well, so that option n is found at position n - 1: asking for 4 when only 1
// exists makes 2, 3 and 4. Elements beyond those asked for stay in the pool, hidden.
void CustomOptionsPanel::ensure(OptionKind kind, int index) {
  auto &pool = pools_[size_t(kind)];
  while (pool.size() < size_t(index)) {
    pool.push_back(makeElement(kind, int(pool.size()) + 1));
  }
}

// Makes an element with its signals connected and its widgets hidden; place() shows them later.
// For n above 1, element 1 must already be in the pool, since the numeric kinds copy its bounds.
CustomOptionsPanel::Element CustomOptionsPanel::makeElement(OptionKind kind, int n) {
  const KindInfo &info = kindInfo(kind);
  const QString number = QString::number(n);
  Element e;
  if (info.labelName) {
    e.label = new QLabel(QLatin1String(info.labelText), this);
    e.label->setObjectName(QLatin1String(info.labelName) + number);
    e.label->adjustSize();
  }
  const int index = n;
  switch (kind) {
  case OptionKind::Account: {
    auto *box = new QLineEdit(this);
    box->setMaxLength(7);
    e.input = box;
    e.list = new CustomOptionRowsCombo(this);
    e.list->setObjectName(QLatin1String(info.listName) + number);
    e.list->setFixedSize(px(kAccountListWidth), px(info.inputHeight));
    e.list->hideColumns(2);
    // The name comes from a chosen row or from the look-up and is not typed; a key pressed here
    // goes to accountDropDown() through the event filter.
    e.list->lineEdit()->setReadOnly(true);
    e.account = std::make_unique<CustomOptionAccountLookup>();
    break;
  }
  case OptionKind::DBGroup: {
    auto *list = new CustomOptionRowsCombo(this);
    // Both signals are needed: typed text need not change the row, and a row change need not alter
    // the text. One pick can therefore emit changed() twice.
    connect(list, &QComboBox::editTextChanged, this, &CustomOptionsPanel::markChanged);
    connect(list, &QComboBox::currentIndexChanged, this, &CustomOptionsPanel::markChanged);
    e.input = list;
    break;
  }
  case OptionKind::Group:
  case OptionKind::Sort: {
    auto *list = new QComboBox(this);
    connect(list, &QComboBox::currentIndexChanged, this, &CustomOptionsPanel::markChanged);
    e.input = list;
    break;
  }
  case OptionKind::Text: {
    auto *box = new QLineEdit(this);
    box->setMaxLength(250);
    connect(box, &QLineEdit::textChanged, this, &CustomOptionsPanel::markChanged);
    e.input = box;
    break;
  }
  case OptionKind::Memo: {
    auto *box = new QPlainTextEdit(this);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(box, &QPlainTextEdit::textChanged, this, &CustomOptionsPanel::markChanged);
    e.input = box;
    break;
  }
  case OptionKind::Currency: {
    auto *box = new setupkit::CurrencyEdit(this, -kCurrencyLimit, kCurrencyLimit);
    box->setPrefix(QStringLiteral("$"));
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    connect(box, &QDoubleSpinBox::valueChanged, this, &CustomOptionsPanel::markChanged);
    e.input = box;
    break;
  }
  case OptionKind::Number: {
    auto *box = new setupkit::NumberEdit(this, -int(kNumberLimit), int(kNumberLimit));
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    connect(box, &QSpinBox::valueChanged, this, &CustomOptionsPanel::markChanged);
    e.input = box;
    break;
  }
  case OptionKind::Date: {
    auto *box = new setupkit::NullableDateEdit(this);
    connect(box, &QDateEdit::dateChanged, this, &CustomOptionsPanel::markChanged);
    e.input = box;
    break;
  }
  case OptionKind::Check: {
    auto *box = new QCheckBox(QLatin1String(info.labelText), this);
    // clicked is sent for the user's clicks but not for setChecked(), so writes by a script or a
    // load do not arrive here.
    connect(box, &QCheckBox::clicked, this, &CustomOptionsPanel::markChanged);
    e.input = box;
    break;
  }
  }
  e.input->setObjectName(QLatin1String(info.inputName) + number);
  e.input->setFixedSize(px(info.inputWidth), px(info.inputHeight));
  // If NUMBER1 has been given a minimum of 5, a NUMBER2 made after that starts with the same
  // minimum, and the 0 written below becomes 5.
  if ((kind == OptionKind::Currency || kind == OptionKind::Number) && n > 1) {
    // A new element starts with the bounds its template holds now.
    QWidget *model = element(kind, 1).input;
    setBounds(e.input, minimumOf(model), maximumOf(model));
    setNumber(e.input, 0);
  }
  if (e.label) {
    e.label->hide();
  }
  e.input->hide();
  if (e.list) {
    e.list->hide();
  }
  if (kind == OptionKind::Account) {
    // Connected once the element is in its pool: the handlers find it by
    // its number.
    auto *box = as<QLineEdit>(e.input);
    connect(box, &QLineEdit::textChanged, this, [this, index] { accountTextChanged(index); });
    box->installEventFilter(this);
    connect(e.list, &QComboBox::currentIndexChanged, this,
            [this, index](int row) { accountRowChosen(index, row); });
    connect(e.list, &CustomOptionRowsCombo::aboutToDropDown, this,
            [this, index] { accountDropDown(index); });
    e.list->installEventFilter(this);
    e.list->lineEdit()->installEventFilter(this);
  }
  return e;
}

void CustomOptionsPanel::markChanged() {
  // While a script is applied or values are loaded, the inputs still send their signals; this
  // keeps them from counting as the user's changes.
  if (!quiet_) {
    emit changed();
  }
}

void CustomOptionsPanel::hideAll() {
  for (auto &pool : pools_) {
    for (Element &e : pool) {
      if (e.label) {
        e.label->hide();
      }
      e.input->hide();
      if (e.list) {
        e.list->hide();
      }
      // This also takes the input out of loading and saving, since forEachStored() passes over
      // elements that are not placed.
      e.placed = false;
      e.special.clear();
      e.entered = false;
    }
  }
}

// applied_ keeps its value here, but with the special words emptied
// offersPerCustomerDestinations() gives false until a script sets them again.
void CustomOptionsPanel::clear() {
  hideAll();
  first_.reset();
  plan_ = LayoutPlan();
  paperCode_ = 0;
}

int CustomOptionsPanel::toLabelWidth() const {
  // Measured as the label sizes itself to the caption.
  QLabel probe(QStringLiteral("  to  "));
  probe.setFont(pools_[size_t(OptionKind::Date)].front().label->font());
  // Back from pixels to the twips in which the layout is planned: a width of 20 pixels gives 300.
  return probe.sizeHint().width() * 15;
}

// The whole layout is planned before a widget is touched, and plan_.steps runs parallel to steps,
// so entry i of one belongs to entry i of the other. A step that throws ends the replay without
// undoing anything: the inputs placed before it stay on the panel, and saveValues() includes them.
ApplyResult CustomOptionsPanel::applyScript(const QString &script) {
  clear();
  const QList<ScriptStep> steps = ReadCustomOptionsScript(script, mode_);
  LayoutContext context;
  context.multiLocation = gMultiLocation;
  context.limitToOneLocation = gLimitToBusinessLocation;
  context.toLabelWidth = toLabelWidth();
  plan_ = PlanLayout(steps, context);

  ApplyResult result;
  quiet_ = true;
  // Declared outside the try block so that the line of the step that threw is still known
  // afterwards.
  int line = 0;
  try {
    for (int i = 0; i < steps.size(); ++i) {
      const ScriptStep &step = steps.at(i);
      const StepLayout &layout = plan_.steps.at(i);
      line = step.line;
      if (step.type == ScriptStep::Head) {
        OptionKind kind;
        if (optionKindOf(step.block, &kind)) {
          // element() does not check its number, so the elements have to exist before they are
          // placed. A date range has no number of its own and takes dates 1 and 2.
          ensure(kind, step.block == BlockKind::DateRange ? 2 : step.index);
          // clear() has already emptied these words, so this matters when a script opens the same
          // block a second time: the word of the first opening must not survive.
          if (kind == OptionKind::Account || kind == OptionKind::DBGroup) {
            element(kind, step.index).special.clear();
          }
        }
        for (const Placement &p : layout.placed) {
          place(p);
        }
      } else if (step.block == BlockKind::DBGroup && step.key == QLatin1String("MULTILOCATION")) {
        // The planner has decided whether the list goes away. If it stays and the user is limited
        // to one business location, it is set to its first row's location and locked. The line's
        // value is not looked at here.
        if (layout.withdrawn) {
          withdraw(*layout.withdrawn);
        } else if (context.limitToOneLocation) {
          fixToLocation(step.index);
        }
      } else {
        property(step);
      }
      // Reached only when the step succeeded, so after a failure first_ is still that of the last
      // step that finished.
      first_ = layout.firstInput;
    }
  } catch (const rt::RuntimeError &e) {
    // A runtime error keeps its own number and text; the handler below reports other standard
    // exceptions as an invalid procedure call.
    result.ok = false;
    result.errorNumber = e.number();
    result.errorDescription = e.description();
  } catch (const std::exception &e) {
    result.ok = false;
    result.errorNumber = rt::ErrInvalidProcedureCall;
    result.errorDescription = QString::fromLocal8Bit(e.what());
  }
  quiet_ = false;

  // Done after a failure too, because the inputs placed so far can be used. It has to follow the
  // replay, since tabOrder() leaves out hidden widgets.
  const QList<QWidget *> order = tabOrder();
  for (int i = 1; i < order.size(); ++i) {
    QWidget::setTabOrder(order.at(i - 1), order.at(i));
  }
  if (!result.ok) {
    result.errorLine = line;
    modMsgBox::MsgBox(result.message(), modMsgBox::vbExclamation);
    return result;
  }
  // Set only by a script that ran to its end; a later failure does not take it back.
  applied_ = true;
  return result;
}

void CustomOptionsPanel::place(const Placement &p) {
  Element &e = element(p.ref.kind, p.ref.index);
  QWidget *w = nullptr;
  switch (p.ref.control) {
  case Control::Label:
    w = e.label;
    e.label->setText(p.caption);
    e.label->adjustSize();
    break;
  case Control::Input:
    w = e.input;
    // A block opened again in the same script therefore starts empty, without the values its
    // earlier lines gave it.
    resetInput(p.ref.kind, e, p.toolTip);
    e.placed = true;
    break;
  case Control::List:
    w = e.list;
    e.list->detach();
    e.list->setToolTip(QString());
    break;
  }
  w->move(px(p.left), px(p.top));
  // Undoes the lock that fixToLocation() may have put on the label and the list under an earlier
  // script.
  w->setEnabled(true);
  w->show();
  // Where two widgets overlap, the one placed later lies on top.
  w->raise();
}

void CustomOptionsPanel::resetInput(OptionKind kind, Element &e, const QString &toolTip) {
  e.input->setToolTip(toolTip);
  switch (kind) {
  case OptionKind::Account:
    // If the box held text, this runs accountTextChanged() at once, as quiet_ skips the wait for
    // further keystrokes, and the look-up gets to settle the name beside it.
    as<QLineEdit>(e.input)->clear();
    e.entered = false;
    break;
  case OptionKind::DBGroup:
    as<CustomOptionRowsCombo>(e.input)->detach();
    break;
  case OptionKind::Group:
  case OptionKind::Sort:
    as<QComboBox>(e.input)->clear();
    break;
  case OptionKind::Text:
    as<QLineEdit>(e.input)->clear();
    break;
  case OptionKind::Memo:
    as<QPlainTextEdit>(e.input)->clear();
    break;
  case OptionKind::Currency:
  case OptionKind::Number:
    setNumber(e.input, 0);
    break;
  case OptionKind::Date:
    setDate(e.input, std::nullopt);
    break;
  case OptionKind::Check:
    as<QCheckBox>(e.input)->setText(QString());
    as<QCheckBox>(e.input)->setChecked(false);
    break;
  }
}

// Carries out one property line. The reader has already dropped keys the block does not take, so
// the keys shared by several kinds can be handled first without asking for the kind, and the
// switch deals with the rest.
void CustomOptionsPanel::property(const ScriptStep &step) {
  const QString &key = step.key;
  const QString &value = step.value;
  if (step.block == BlockKind::Report) {
    // A paper name other than these three leaves the code as it was, which is 0 after clear().
    if (key == QLatin1String("PAPER")) {
      const QString paper = rt::Trim(value).toUpper();
      if (paper == QLatin1String("A4")) {
        paperCode_ = 9;
      } else if (paper == QLatin1String("LEGAL")) {
        paperCode_ = 5;
      } else if (paper == QLatin1String("LETTER")) {
        paperCode_ = 1;
      }
    }
    // "ORIENTATION" is known and changes nothing.
    return;
  }
  OptionKind kind;
  if (!optionKindOf(step.block, &kind)) {
    return;
  }
  // The index is 1 to 9 here: a date range, whose index is 0, accepts no keys and so has no
  // property steps.
  Element &e = element(kind, step.index);
  if (key == QLatin1String("CAPTION")) {
    if (kind == OptionKind::Check) {
      as<QCheckBox>(e.input)->setText(value);
    } else {
      e.label->setText(value);
      e.label->adjustSize();
    }
    return;
  }
  if (key == QLatin1String("TOOLTIP") || key == QLatin1String("TOOLTIP1")) {
    e.input->setToolTip(value);
    return;
  }
  if (key == QLatin1String("SPECIAL")) {
    e.special = value.toUpper();
    return;
  }
  switch (kind) {
  case OptionKind::Account:
    if (key == QLatin1String("TOOLTIP2")) {
      e.list->setToolTip(value);
    } else if (key == QLatin1String("RECORDSET")) {
      CustomOptionAccountLookup &lookup = *e.account;
      lookup.setRecordset(value);
      e.list->bind(lookup.records(), lookup.listRowCount(), true);
      e.list->setListField(QStringLiteral("AcctName"));
      // Grey text while the list holds none of its rows.
      QPalette palette = e.list->palette();
      // accountDropDown() puts the normal palette back once it has loaded the rows.
      palette.setColor(QPalette::Text, lookup.complete() ? QWidget::palette().color(QPalette::Text)
                                                         : QWidget::palette().color(
                                                               QPalette::Disabled, QPalette::Text));
      e.list->setPalette(palette);
    }
    return;
  case OptionKind::DBGroup: {
    auto *list = as<CustomOptionRowsCombo>(e.input);
    if (key == QLatin1String("RECORDSET")) {
      e.records = LoadListRecords(value);
      list->bind(e.records, e.records.RecordCount(), false);
    } else if (key == QLatin1String("LISTFIELD")) {
      list->setListField(value);
    }
    return;
  }
  case OptionKind::Group:
  case OptionKind::Sort: {
    auto *list = as<QComboBox>(e.input);
    if (key == QLatin1String("LIST")) {
      QString item = value;
      if (gIsUSALocation) {
        // The match is on case and inside words too: "Labourer" becomes "Laborer", while "labour"
        // stays.
        item.replace(QLatin1String("Labour"), QLatin1String("Labor"), Qt::CaseSensitive);
      }
      const QSignalBlocker block(list);
      list->addItem(item);
      // A combo box picks its first item by itself when it is added to an empty list. This takes
      // the choice back, so nothing is chosen until a "VALUE" line or a stored value says so.
      list->setCurrentIndex(list->count() == 1 ? -1 : list->currentIndex());
    } else if (key == QLatin1String("VALUE")) {
      // The position is judged against the items added so far, so the "LIST" lines have to come
      // before "VALUE". Without a position the choice stays as it is.
      if (const std::optional<int> position = scriptListPosition(value, list->count())) {
        list->setCurrentIndex(*position);
      }
    }
    return;
  }
  case OptionKind::Text:
    if (key == QLatin1String("VALUE")) {
      as<QLineEdit>(e.input)->setText(value);
    }
    return;
  case OptionKind::Memo:
    if (key == QLatin1String("VALUE")) {
      as<QPlainTextEdit>(e.input)->setPlainText(value);
    }
    return;
  case OptionKind::Currency:
  case OptionKind::Number: {
    const double number = gMath().ToNumber(rt::Variant(value));
    if (key == QLatin1String("MINVALUE")) {
      // The other bound gives way when the new one passes it. From 0 to 10, "MINVALUE=50" gives 50
      // to 50, and "MAXVALUE=100" after it gives 50 to 100. A value left outside the range is
      // moved onto a bound, so "VALUE" is best written after both.
      setBounds(e.input, number, std::max(number, maximumOf(e.input)));
    } else if (key == QLatin1String("MAXVALUE")) {
      setBounds(e.input, std::min(number, minimumOf(e.input)), number);
    } else if (key == QLatin1String("VALUE")) {
      setNumber(e.input, number);
    }
    return;
  }
  case OptionKind::Date:
    if (key == QLatin1String("VALUE")) {
      const rt::Variant text(value);
      // A text that does not read as a date, such as a word, gives the server's current date.
      setDate(e.input, rt::IsDate(text) ? rt::CDate(text) : mod35General::GetServerDate());
    }
    return;
  case OptionKind::Check:
    if (key == QLatin1String("VALUE")) {
      as<QCheckBox>(e.input)->setChecked(scriptCheck(value));
    }
    return;
  }
}

// With placed cleared, the list is neither loaded nor saved, and its stored row stays untouched.
void CustomOptionsPanel::withdraw(int index) {
  Element &e = element(OptionKind::DBGroup, index);
  e.label->hide();
  e.input->hide();
  e.placed = false;
}

// Needs the block's "RECORDSET" line to have been carried out before. A closed recordset, a
// missing "Location" column and an empty list are tested in that order, and each raises an error
// that applyScript() reports with the line of the "MULTILOCATION" key.
void CustomOptionsPanel::fixToLocation(int index) {
  Element &e = element(OptionKind::DBGroup, index);
  if (!e.records.IsOpen()) {
    throw ado::Error(ado::ErrObjectClosed,
                     QStringLiteral("Operation is not allowed when the object is closed."));
  }
  ado::Recordset rows = e.records.Clone();
  if (rows.FieldIndex(QStringLiteral("Location")) < 0) {
    throw ado::Error(ado::ErrItemNotFound,
                     QStringLiteral("Item cannot be found in the collection corresponding to "
                                    "the requested name or ordinal."));
  }
  if (rows.Eof()) {
    throw ado::Error(ado::ErrNoCurrentRecord,
                     QStringLiteral("Either BOF or EOF is True, or the current record has been "
                                    "deleted. Requested operation requires a current record."));
  }
  e.label->setEnabled(false);
  auto *list = as<CustomOptionRowsCombo>(e.input);
  // setText() chooses the row whose list field equals the location and shows the location even
  // when no row does.
  list->setText(rt::TextOf(rows.value(QStringLiteral("Location"))));
  list->setEnabled(false);
}

QWidget *CustomOptionsPanel::firstOption() const {
  return first_ ? control(first_->kind, first_->index, first_->control) : nullptr;
}

QList<QWidget *> CustomOptionsPanel::tabOrder() const {
  QList<Placement> shown = plan_.shown();
  // The sort is stable, so placements with the same tab number keep the order in which the plan
  // lists them.
  std::stable_sort(shown.begin(), shown.end(),
                   [](const Placement &a, const Placement &b) { return a.tab < b.tab; });
  QList<QWidget *> order;
  for (const Placement &p : shown) {
    if (p.ref.control == Control::Label) {
      continue;
    }
    QWidget *w = control(p.ref.kind, p.ref.index, p.ref.control);
    // Visibility is asked relative to the panel, because the dialog around it may not be on screen
    // yet. Withdrawn lists drop out here, and a control that was placed twice is taken once.
    if (w && w->isVisibleTo(this) && !order.contains(w)) {
      order << w;
    }
  }
  return order;
}

QString CustomOptionsPanel::specialWords() const {
  QString words;
  for (OptionKind kind : {OptionKind::Account, OptionKind::DBGroup}) {
    for (const Element &e : pools_[size_t(kind)]) {
      if (!e.special.isEmpty()) {
        // The words end up between semicolons: CUSTOMER and X give ";CUSTOMER;X;", and no words
        // give ";". A search for ";CUSTOMER;" therefore finds the whole word and not CUSTOMERS.
        words += QLatin1Char(';') + e.special;
      }
    }
  }
  return words + QLatin1Char(';');
}

bool CustomOptionsPanel::offersPerCustomerDestinations() const {
  return applied_ && specialWords().contains(QLatin1String(";CUSTOMER;"));
}

// --- Values.

void CustomOptionsPanel::forEachStored(
    const std::function<void(OptionKind, Element &, const QString &)> &visit) {
  for (OptionKind kind : kAllKinds) {
    auto &pool = pools_[size_t(kind)];
    for (size_t i = 0; i < pool.size(); ++i) {
      // The sort lists' choice is not kept; an option the script did not
      // place keeps whatever row it has.
      if (pool[i].placed && kind != OptionKind::Sort) {
        visit(kind, pool[i], storedKey(kind, int(i) + 1));
      }
    }
  }
}

// The present value of an input is handed over as the default of its read, so an option without a
// stored row keeps what the script's "VALUE" line gave it. This is why the script has to be
// applied first.
void CustomOptionsPanel::loadValues(const setupkit::OptionAccess &store) {
  quiet_ = true;
  forEachStored([&](OptionKind kind, Element &e, const QString &key) {
    switch (kind) {
    case OptionKind::Account:
    case OptionKind::Text: {
      auto *box = as<QLineEdit>(e.input);
      box->setText(rt::TextOf(store.get(key, rt::Variant(box->text()))));
      break;
    }
    case OptionKind::DBGroup: {
      auto *list = as<CustomOptionRowsCombo>(e.input);
      list->setText(rt::TextOf(store.get(key, rt::Variant(list->text()))));
      break;
    }
    case OptionKind::Group: {
      auto *list = as<QComboBox>(e.input);
      list->setCurrentIndex(
          loadedListPosition(store.get(key, rt::Variant(list->currentIndex())), list->count()));
      break;
    }
    case OptionKind::Memo: {
      auto *box = as<QPlainTextEdit>(e.input);
      QString text = store.getMemo(key, rt::Variant(box->toPlainText()));
      // The editor works with bare line feeds and saveValues() turns them back into pairs, so a
      // memo that is loaded and saved untouched keeps its line breaks.
      box->setPlainText(text.replace(QLatin1String("\r\n"), QLatin1String("\n")));
      break;
    }
    case OptionKind::Currency:
    case OptionKind::Number:
      // The limits go along with the stored value, so it is judged by the bounds the current
      // script has set.
      setNumber(e.input, loadedNumber(store.get(key, rt::Variant(numberOf(e.input))),
                                      minimumOf(e.input), maximumOf(e.input)));
      break;
    case OptionKind::Date: {
      const std::optional<double> current = dateOf(e.input);
      const rt::Variant def = current ? rt::Variant::fromDate(*current) : rt::Variant(QString());
      // No day from loadedDate() leaves the input as the script set it.
      if (const std::optional<double> day = loadedDate(store.get(key, def))) {
        setDate(e.input, day);
      }
      break;
    }
    case OptionKind::Check: {
      auto *box = as<QCheckBox>(e.input);
      box->setChecked(loadedCheck(store.get(key, rt::Variant(box->isChecked()))));
      break;
    }
    case OptionKind::Sort:
      break;
    }
  });
  quiet_ = false;
}

void CustomOptionsPanel::saveValues(const setupkit::OptionAccess &store) {
  const bool report = mode_ == Mode::Report;
  forEachStored([&](OptionKind kind, Element &e, const QString &key) {
    switch (kind) {
    case OptionKind::Account:
      store.save(key, savedText(as<QLineEdit>(e.input)->text()));
      // "SPECIAL" is accepted in report scripts only, so an export has no word to store.
      if (report) {
        store.save(QLatin1String(kSpecialAccountKey), savedText(e.special));
      }
      break;
    case OptionKind::DBGroup:
      store.save(key, savedText(as<CustomOptionRowsCombo>(e.input)->text()));
      if (report) {
        store.save(QLatin1String(kSpecialDBGroupKey), savedText(e.special));
      }
      break;
    case OptionKind::Group:
      store.save(key, savedListPosition(as<QComboBox>(e.input)->currentIndex()));
      break;
    case OptionKind::Text:
      store.save(key, savedText(as<QLineEdit>(e.input)->text()));
      break;
    case OptionKind::Memo: {
      // The memo keeps its line breaks as CR LF pairs, the form the runs
      // and the product's other programs store.
      QString text = as<QPlainTextEdit>(e.input)->toPlainText();
      store.saveMemo(key, text.replace(QLatin1Char('\n'), QLatin1String("\r\n")));
      break;
    }
    case OptionKind::Currency:
    case OptionKind::Number:
      store.save(key, savedNumber(numberOf(e.input)));
      break;
    case OptionKind::Date:
      store.save(key, savedDate(dateOf(e.input)));
      break;
    case OptionKind::Check:
      store.save(key, savedCheck(as<QCheckBox>(e.input)->isChecked()));
      break;
    case OptionKind::Sort:
      break;
    }
  });
}

// --- The account look-ups.

namespace {

void reportLookupFailure(const QString &step, const rt::RuntimeError &e) {
  modMsgBox::MsgBox(step + QStringLiteral(" failed:\r\n") + e.description(),
                    modMsgBox::vbExclamation);
}

// Lets the events that wait run once, so that a burst of keystrokes or row
// moves is handled by its last event alone; false when a later event of the
// burst has come in meanwhile and will do the work.
bool lastOfBurst(int &pending, bool quiet) {
  // While the panel itself writes, the handlers must finish at once: waiting would let other
  // events run in the middle of a script or a load.
  if (quiet) {
    return true;
  }
  // The calls nest inside processEvents(). With three keystrokes waiting, pending climbs to 3; the
  // two inner calls leave it at 2 and 1 and return false, and the outermost brings it to 0 and
  // returns true.
  ++pending;
  processHost().processEvents();
  --pending;
  return pending == 0;
}

} // namespace

void CustomOptionsPanel::setAccountListText(Element &e, const QString &text, int row) {
  // Two guards keep the list from writing back into the box it follows: the blocker silences its
  // signals, and syncing makes accountRowChosen() return early. The row is set before the text
  // because a change of row rewrites the text.
  e.syncing = true;
  {
    const QSignalBlocker block(e.list);
    e.list->setCurrentIndex(row);
    e.list->setEditText(text);
  }
  e.syncing = false;
}

void CustomOptionsPanel::accountTextChanged(int index) {
  markChanged();
  if (!lastOfBurst(pendingLookups_, quiet_)) {
    return;
  }
  Element &e = element(OptionKind::Account, index);
  // Errors are reported here because this runs from a Qt signal, and an exception must not travel
  // through Qt's event loop.
  try {
    // The box is read after the wait, so the look-up sees the text as the whole burst left it. A
    // result that is neither Clear nor Set leaves the list alone.
    const auto found = e.account->lookUp(as<QLineEdit>(e.input)->text());
    if (found.action == CustomOptionAccountLookup::ListText::Clear) {
      setAccountListText(e, QString(), -1);
    } else if (found.action == CustomOptionAccountLookup::ListText::Set) {
      setAccountListText(e, found.text, found.row);
    }
  } catch (const rt::RuntimeError &error) {
    reportLookupFailure(QStringLiteral("Look up account name"), error);
  }
}

void CustomOptionsPanel::accountRowChosen(int index, int row) {
  markChanged();
  if (!lastOfBurst(pendingPicks_, quiet_)) {
    return;
  }
  Element &e = element(OptionKind::Account, index);
  // A negative row means the choice was taken away, which gives no number to copy.
  if (e.syncing || row < 0) {
    return;
  }
  auto *box = as<QLineEdit>(e.input);
  const double number = e.account->numberAt(row);
  // Numbers are compared, not texts, so a box with "123" is not rewritten when the row's number is
  // 123 in a padded form. Account 0 is written in any case, as a text that reads as 0 need not
  // show a number.
  if (number != gMath().ToNumber(rt::Variant(box->text())) || number == 0) {
    box->setText(accountNumberText(number));
  }
}

// Loads the full account list on first need and then lines the shown row up with the number in the
// box. It runs before the drop-down opens and on keys pressed in the list.
void CustomOptionsPanel::accountDropDown(int index) {
  Element &e = element(OptionKind::Account, index);
  CustomOptionAccountLookup &lookup = *e.account;
  auto *box = as<QLineEdit>(e.input);
  bool loadedNow = false;
  try {
    loadedNow = lookup.loadAll();
  } catch (const rt::RuntimeError &error) {
    reportLookupFailure(QStringLiteral("Load the account list"), error);
    return;
  }
  if (loadedNow) {
    e.syncing = true;
    e.list->bind(lookup.records(), lookup.listRowCount(), true);
    e.list->setListField(QStringLiteral("AcctName"));
    e.list->setPalette(QWidget::palette());
    e.syncing = false;
  }
  // With a number in the box and the rows already there, the look-up has kept the name up to date.
  // Only fresh rows or an empty box call for finding the row.
  if (!box->text().isEmpty() && !loadedNow) {
    return;
  }
  const int row = lookup.rowOf(gMath().ToNumber(rt::Variant(box->text())));
  if (row < 0) {
    return;
  }
  e.syncing = true;
  if (box->text().isEmpty()) {
    box->setText(QStringLiteral("0000000"));
  }
  // Comes after the box is written, because that runs a look-up which may set the list's text
  // itself.
  setAccountListText(e, lookup.nameAt(row), row);
  e.syncing = false;
}

void CustomOptionsPanel::validateAccount(int index) {
  Element &e = element(OptionKind::Account, index);
  // Cleared before the look-up, so validateEnteredAccounts() does not take up the same account
  // again.
  e.entered = false;
  auto *box = as<QLineEdit>(e.input);
  try {
    const QString text = e.account->validate(box->text());
    if (text != box->text()) {
      // The new text runs accountTextChanged(), which brings the name in the list into line with
      // it.
      box->setText(text);
    }
  } catch (const rt::RuntimeError &error) {
    reportLookupFailure(QStringLiteral("Look up account number"), error);
  }
}

// Covers the accounts whose box or list still has the focus, for which the validation on leaving
// has not run. A caller that saves without moving the focus needs this first, or the text is
// stored as typed.
void CustomOptionsPanel::validateEnteredAccounts() {
  auto &pool = pools_[size_t(OptionKind::Account)];
  for (size_t i = 0; i < pool.size(); ++i) {
    if (pool[i].placed && pool[i].entered) {
      validateAccount(int(i) + 1);
    }
  }
}

// Returning true swallows an event and false lets the widget handle it; of the events handled
// here, only refused or replaced keys in an account box are swallowed.
bool CustomOptionsPanel::eventFilter(QObject *watched, QEvent *event) {
  auto &pool = pools_[size_t(OptionKind::Account)];
  for (size_t i = 0; i < pool.size(); ++i) {
    Element &e = pool[i];
    const int index = int(i) + 1;
    if (watched == e.input) {
      auto *box = as<QLineEdit>(e.input);
      if (event->type() == QEvent::FocusIn) {
        e.entered = true;
        // Selects as many characters as the box can hold, so the next key typed replaces the old
        // number.
        box->setSelection(0, 7);
      } else if (event->type() == QEvent::FocusOut) {
        validateAccount(index);
      } else if (event->type() == QEvent::KeyPress) {
        // Digits, letters (upper-cased) and backspace only.
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        if (text.size() == 1 && text.at(0).isPrint()) {
          const int code = mod35General::FilterAlphanumericKey(text.at(0).unicode());
          // A code of 0 refuses the key, and an unchanged code lets it through. For "a" the filter
          // gives the code of "A", which is inserted here in place of the swallowed key. Backspace
          // is not printable and does not reach this test.
          if (code != 0 && code != text.at(0).unicode()) {
            box->insert(QString(QChar(code)));
          }
          return code == 0 || code != text.at(0).unicode();
        }
      }
      return false;
    }
    if (watched == e.list || (e.list && watched == e.list->lineEdit())) {
      if (event->type() == QEvent::FocusIn) {
        // Leaving counts for the list itself and not for its line edit, so one departure is
        // validated once.
        e.entered = true;
      } else if (event->type() == QEvent::FocusOut && watched == e.list) {
        validateAccount(index);
      } else if (event->type() == QEvent::KeyPress &&
                 !static_cast<QKeyEvent *>(event)->text().isEmpty()) {
        // Keys without text, such as the arrows, do not load the list.
        accountDropDown(index);
      }
      return false;
    }
  }
  return QFrame::eventFilter(watched, event);
}

} // namespace customoptions
