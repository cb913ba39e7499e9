/*
 * Shows the export file settings in widgets and converts between them and a FileOptions value.
 * setOptions fills the boxes and options reads them back; the rules themselves come from the free
 * functions of ExportFileOptions. User actions and code both go through the same handlers, which
 * adjust the dependent boxes and then report through formDirty and fileTypeChanged. While loading_
 * is set, formDirty stays quiet. The destination must be set before the options that depend on it,
 * since it decides which frame and which entries exist, and the two password tags hold stored
 * values that the boxes show as a placeholder.
 */
#include "exportsetup/ExportFileOptionsPage.h"

#include "setupkit/ScheduleModel.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace exportsetup {

namespace {

// The object name matters: control() looks widgets up by it, and the save checks name the failing
// box with the same strings.
QLineEdit *box(QWidget *parent, const char *name, int limit, const QString &tip = QString()) {
  auto *b = new QLineEdit(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setMaxLength(limit);
  b->setToolTip(tip);
  return b;
}

QComboBox *list(QWidget *parent, const char *name, const QString &tip = QString()) {
  auto *c = new QComboBox(parent);
  c->setObjectName(QString::fromLatin1(name));
  c->setToolTip(tip);
  return c;
}

// A password box that applies or not.
void setApplicable(QLineEdit *box, bool applies, QString *tag) {
  // Text other than the marker is left in place, so calling this again for a box that already
  // applies loses neither a typed password nor the placeholder and its tag.
  if (applies) {
    if (box->text() == kNotApplicable) {
      box->clear();
    }
    box->setEchoMode(QLineEdit::Password);
    box->setEnabled(true);
  } else {
    // Normal echo makes the marker readable instead of showing it as dots. The tag is emptied too,
    // so a stored password does not come back when the box applies again.
    box->setEchoMode(QLineEdit::Normal);
    box->setText(kNotApplicable);
    tag->clear();
    box->setEnabled(false);
  }
}

// Copies the list's items so that KeptRow's rule decides here as well. An unknown code therefore
// yields row 0, and -1 means that the list is empty.
int dataRow(const QComboBox *c, int code) {
  QList<ListEntry> entries;
  for (int i = 0; i < c->count(); ++i) {
    entries.append({c->itemText(i), c->itemData(i).toInt()});
  }
  return KeptRow(entries, code);
}

} // namespace

FileNumberEdit::FileNumberEdit(QWidget *parent) : QSpinBox(parent) {
  setRange(0, 999999);
}

void FileNumberEdit::setDigits(int digits) {
  digits_ = digits;
  update();
  setValue(value()); // redraws the text with its digits
}

// Pads with leading zeros to the current digit count: 7 with four digits reads "0007". A number
// with more digits is not cut.
QString FileNumberEdit::textFromValue(int value) const {
  return QStringLiteral("%1").arg(value, digits_, 10, QLatin1Char('0'));
}

// Creates the controls first, then connects them, and runs the first fill last.
ExportFileOptionsPage::ExportFileOptionsPage(QWidget *parent) : QWidget(parent) {
  auto *v = new QVBoxLayout(this);
  auto *file = new QGroupBox(this);
  file->setObjectName(QStringLiteral("fraOptionsFile"));
  fraOptionsFile_ = file;
  auto *form = new QFormLayout(file);
  cmbFileType_ = list(file, "cmbFileType", QStringLiteral("Select the desired export file type"));
  txtFileNameExport_ =
      box(file, "txtFileNameExport", 50,
          QStringLiteral("Enter the desired export file name (without extension)"));
  cmdFilenameWildcards_ = new QPushButton(QStringLiteral("{ }"), file);
  cmdFilenameWildcards_->setObjectName(QStringLiteral("cmdFilenameWildcards"));
  cmdFilenameWildcards_->setToolTip(
      QStringLiteral("Click here to add a special naming convention"));
  // In a dialog a push button is an auto-default button, so Enter could open the wildcard menu
  // without this.
  cmdFilenameWildcards_->setAutoDefault(false);
  mnuFilenameWildcards_ = new QMenu(this);
  mnuFilenameWildcards_->setObjectName(QStringLiteral("mnuFilenameWildcards"));
  for (const QString &w : FileNameWildcards()) {
    QAction *a = mnuFilenameWildcards_->addAction(w);
    // The wildcard is captured by value because the list it comes from is gone once the loop ends.
    // Inserting at the cursor raises textChanged, which refits the number box at once.
    connect(a, &QAction::triggered, this, [this, w] {
      txtFileNameExport_->insert(w);
      txtFileNameExport_->setFocus();
    });
  }
  connect(cmdFilenameWildcards_, &QPushButton::clicked, this, [this] {
    mnuFilenameWildcards_->popup(
        cmdFilenameWildcards_->mapToGlobal(QPoint(0, cmdFilenameWildcards_->height())));
  });
  auto *nameRow = new QHBoxLayout;
  nameRow->addWidget(txtFileNameExport_, 1);
  nameRow->addWidget(cmdFilenameWildcards_);
  txtFileExtensionExport_ = box(file, "txtFileExtensionExport", 50);
  txtFilePasswordExport_ = box(file, "txtFilePasswordExport", 50);
  numNextFileNumber_ = new FileNumberEdit(file);
  numNextFileNumber_->setObjectName(QStringLiteral("numNextFileNumber"));
  numNextFileNumber_->setToolTip(QStringLiteral("Enter or select the next sequential file number"));
  cmbFileExistsAction_ = list(file, "cmbFileExistsAction");
  cmbFileNameTrigger_ = list(file, "cmbFileNameTrigger");
  cmbFileNameTrigger_->setEditable(true);
  cmbFileNameTrigger_->addItem(QStringLiteral("{SameAsExportFile}"));
  // Adding the first item to an empty combo box selects it; resetting the index leaves the trigger
  // name blank.
  cmbFileNameTrigger_->setCurrentIndex(-1);
  // The line edit exists only once the combo box is editable, so this has to follow setEditable.
  cmbFileNameTrigger_->lineEdit()->setMaxLength(40);
  txtFileExtensionTrigger_ = box(file, "txtFileExtensionTrigger", 50);
  cmbFileCompression_ = list(file, "cmbFileCompression");
  cmbFileCompression_->addItems({QStringLiteral("None"), QStringLiteral("Zip File")});
  txtZipPassword_ = box(file, "txtZipPassword", 50);
  form->addRow(QStringLiteral("File T&ype:"), cmbFileType_);
  // A form row that takes a layout gives its label no buddy, so the label is made by hand to keep
  // the Alt shortcut working.
  auto *nameLabel = new QLabel(QStringLiteral("Export File Na&me:"), file);
  nameLabel->setBuddy(txtFileNameExport_);
  form->addRow(nameLabel, nameRow);
  form->addRow(QStringLiteral("Export File &Extension:"), txtFileExtensionExport_);
  form->addRow(QStringLiteral("Export File Pass&word:"), txtFilePasswordExport_);
  form->addRow(QStringLiteral("Next Se&quential File Number:"), numNextFileNumber_);
  form->addRow(QStringLiteral("&Action if File Exists:"), cmbFileExistsAction_);
  form->addRow(QStringLiteral("Trigger &File Name:"), cmbFileNameTrigger_);
  form->addRow(QStringLiteral("Trigger F&ile Extension:"), txtFileExtensionTrigger_);
  form->addRow(QStringLiteral("C&ompression:"), cmbFileCompression_);
  form->addRow(QStringLiteral("&Zip File Password:"), txtZipPassword_);
  v->addWidget(file);

  // The frames of the destinations that are not offered.
  auto *web = new QGroupBox(this);
  web->setObjectName(QStringLiteral("fraOptionsWeb"));
  auto *webForm = new QFormLayout(web);
  QComboBox *webType =
      list(web, "cmbWebDataType", QStringLiteral("Select the desired export file type"));
  webType->addItems({QStringLiteral("JSON"), QStringLiteral("XML")});
  webForm->addRow(QStringLiteral("Data T&ype:"), webType);
  QComboBox *webZip = list(web, "cmbWebCompression");
  webZip->addItems({QStringLiteral("None"), QStringLiteral("Gzip")});
  webForm->addRow(QStringLiteral("C&ompression:"), webZip);
  fraOptionsWeb_ = web;
  auto *sql = new QGroupBox(this);
  sql->setObjectName(QStringLiteral("fraOptionsSQL"));
  auto *sqlForm = new QFormLayout(sql);
  QComboBox *exists = list(sql, "cmbSQLDataExistsAction");
  exists->addItems({QStringLiteral("Abort Export"),
                    QStringLiteral("Clear Existing Data Rows in SQL Table"),
                    QStringLiteral("Append Data Rows in SQL Table")});
  sqlForm->addRow(QStringLiteral("&Action if Data Rows Exists in SQL Table:"), exists);
  fraOptionsSQL_ = sql;
  v->addWidget(web);
  v->addWidget(sql);
  web->hide();
  sql->hide();
  v->addStretch(1);

  // The activated signal answers to the user and not to setCurrentIndex, so code that changes a
  // selection has to call the handler itself, as chooseFileType and setCompression do.
  connect(cmbFileType_, &QComboBox::activated, this, [this] { cmbFileType_Click(true); });
  connect(cmbFileCompression_, &QComboBox::activated, this, [this] { cmbFileCompression_Click(); });
  connect(cmbFileExistsAction_, &QComboBox::activated, this, [this] { dirty(); });
  // Unlike activated, textChanged also fires when code sets a different text, which is how
  // setFileName reaches this handler.
  connect(txtFileNameExport_, &QLineEdit::textChanged, this,
          [this] { txtFileNameExport_Change(); });
  // Cleaning waits until the edit is finished, so half-typed wildcards are not altered under the
  // user's hands.
  connect(txtFileNameExport_, &QLineEdit::editingFinished, this,
          [this] { cleanBox(txtFileNameExport_, true); });
  for (QLineEdit *b : {txtFileExtensionExport_, txtFileExtensionTrigger_}) {
    connect(b, &QLineEdit::editingFinished, this, [this, b] { cleanBox(b, false); });
  }
  connect(cmbFileNameTrigger_->lineEdit(), &QLineEdit::editingFinished, this,
          [this] { cleanBox(cmbFileNameTrigger_->lineEdit(), false); });
  for (QLineEdit *b : {txtFileExtensionExport_, txtFileExtensionTrigger_, txtFilePasswordExport_,
                       txtZipPassword_}) {
    connect(b, &QLineEdit::textChanged, this, [this] { dirty(); });
  }
  connect(cmbFileNameTrigger_, &QComboBox::currentTextChanged, this, [this] { dirty(); });
  connect(numNextFileNumber_, &QSpinBox::valueChanged, this, [this] { dirty(); });
  // Starts as a folder export with no compression. It must come after all controls exist, because
  // the fill reaches into the password, trigger and file-exists boxes.
  FillFileTypeList(0);
  cmbFileCompression_Click();
}

// The callback is optional, and changes made while loading do not count as edits.
void ExportFileOptionsPage::dirty() {
  if (!loading_ && formDirty) {
    formDirty();
  }
}

// With nothing selected this returns 0, the same value as ftCommaCsv.
int ExportFileOptionsPage::fileType() const {
  return cmbFileType_->currentIndex() < 0 ? 0 : cmbFileType_->currentData().toInt();
}

// The choice is remembered by code, not by row. Overwrite File (2) survives a change from folder
// to FTP, but e-mail knows only code 0, so going back to a folder lands on Abort Export.
void ExportFileOptionsPage::FillFileExistsActions(int destination) {
  const int remembered =
      cmbFileExistsAction_->currentIndex() < 0 ? 0 : cmbFileExistsAction_->currentData().toInt();
  const FileExistsList l = FileExistsActionsFor(destination);
  const QSignalBlocker block(cmbFileExistsAction_);
  cmbFileExistsAction_->clear();
  for (const ListEntry &e : l.entries) {
    cmbFileExistsAction_->addItem(e.text, e.data);
  }
  if (l.enabled) {
    cmbFileExistsAction_->setEnabled(*l.enabled);
  }
  cmbFileExistsAction_->setCurrentIndex(KeptRow(l.entries, remembered));
}

// Switches the page to a destination. For web and SQL it only swaps frames, so the file boxes keep
// their contents for a later return.
void ExportFileOptionsPage::FillFileTypeList(int destination) {
  // Stored before anything else because cmbFileType_Click reads it to refill the file-exists list.
  destination_ = destination;
  if (destination == dkWeb || destination == dkSQL) {
    fraOptionsFile_->hide();
    fraOptionsWeb_->setVisible(destination == dkWeb);
    fraOptionsSQL_->setVisible(destination == dkSQL);
    return;
  }
  // Web and SQL have returned by now, so past this test the destination is a folder, FTP or
  // e-mail.
  if (destination < dkFolder || destination > dkSQL) {
    return;
  }
  fraOptionsFile_->show();
  fraOptionsWeb_->hide();
  fraOptionsSQL_->hide();
  const int remembered = cmbFileType_->currentIndex() < 0 ? 0 : fileType();
  const QList<ListEntry> types = FileTypeEntries();
  {
    // Clearing and refilling moves the current row several times; the handler is run once
    // afterwards instead.
    const QSignalBlocker block(cmbFileType_);
    cmbFileType_->clear();
    for (const ListEntry &e : types) {
      cmbFileType_->addItem(e.text, e.data);
    }
    cmbFileType_->setCurrentIndex(KeptRow(types, remembered));
  }
  // The refill's selection runs the list's own handling, as a user's does.
  cmbFileType_Click(false);
  FillFileExistsActions(destination);
  // The text goes into the line edit, but for the trigger name the whole combo box is enabled or
  // disabled, so its drop-down follows too.
  for (QLineEdit *b : {cmbFileNameTrigger_->lineEdit(), txtFileExtensionTrigger_}) {
    const auto t = TriggerBoxFor(destination, b->text());
    if (t) {
      b->setText(t->text);
      (b == txtFileExtensionTrigger_ ? static_cast<QWidget *>(b) : cmbFileNameTrigger_)
          ->setEnabled(t->enabled);
    }
  }
}

void ExportFileOptionsPage::chooseFileType(int code, bool setExtension) {
  {
    const QSignalBlocker block(cmbFileType_);
    const int row = dataRow(cmbFileType_, code);
    // Guards against KeptRow's fallback: for a code the list lacks, row 0 holds another code and
    // the present type stays. Row 0 is taken only if nothing was selected.
    if (row >= 0 &&
        (cmbFileType_->itemData(row).toInt() == code || cmbFileType_->currentIndex() < 0)) {
      cmbFileType_->setCurrentIndex(row);
    }
  }
  cmbFileType_Click(setExtension);
}

// Runs for the user's choice, a refill and a load. The callback comes last, so its receiver finds
// the extension, password and file-exists boxes already adjusted.
void ExportFileOptionsPage::cmbFileType_Click(bool setExtension) {
  dirty();
  const int code = fileType();
  // A plain refill keeps the user's extension, but during loading it is replaced even then. Code
  // that loads an extension must therefore set it after the type.
  if (setExtension || loading_) {
    txtFileExtensionExport_->setText(DefaultExtension(code));
  }
  setApplicable(txtFilePasswordExport_, TakesFilePassword(code), &filePasswordTag_);
  FillFileExistsActions(destination_);
  if (fileTypeChanged) {
    fileTypeChanged();
  }
}

void ExportFileOptionsPage::cmbFileCompression_Click() {
  dirty();
  // Index 1 is the "Zip File" entry added in the constructor; no selection counts as no
  // compression.
  setApplicable(txtZipPassword_, cmbFileCompression_->currentIndex() == 1, &zipPasswordTag_);
}

// Calls the handler even if the position is unchanged, so the zip password box is sure to match
// the selection.
void ExportFileOptionsPage::setCompression(int position) {
  cmbFileCompression_->setCurrentIndex(position == 1 ? 1 : 0);
  cmbFileCompression_Click();
}

void ExportFileOptionsPage::txtFileNameExport_Change() {
  dirty();
  // The new value is worked out before the maximum changes. Going from no wildcard to "{##}" with
  // 1234 gives 34, whereas the spin box alone would clamp to 99.
  const NumberBox b = NumberBoxFor(txtFileNameExport_->text(), numNextFileNumber_->value());
  // The name change has already been reported, so refitting the number does not report a second
  // one.
  const QSignalBlocker block(numNextFileNumber_);
  numNextFileNumber_->setEnabled(b.enabled);
  numNextFileNumber_->setMaximum(b.maximum);
  numNextFileNumber_->setDigits(b.digits);
  numNextFileNumber_->setValue(b.value);
}

void ExportFileOptionsPage::setFileName(const QString &name) {
  // Setting an identical text raises no textChanged, so the handler is called directly to fit the
  // number box to the name.
  if (txtFileNameExport_->text() == name) {
    txtFileNameExport_Change();
  } else {
    txtFileNameExport_->setText(name);
  }
}

void ExportFileOptionsPage::setExtension(const QString &extension) {
  txtFileExtensionExport_->setText(extension);
}

// Puts the values that CheckFileOptions trimmed back on the page; it changes just these three
// fields, so the trigger name and passwords are not touched.
void ExportFileOptionsPage::showChecked(const FileOptions &checked) {
  for (const auto &[box, text] :
       {std::pair{txtFileNameExport_, checked.fileName},
        std::pair{txtFileExtensionExport_, checked.extension},
        std::pair{txtFileExtensionTrigger_, checked.triggerExtension}}) {
    // Setting a text moves the cursor to the end, so equal boxes are left alone.
    if (box->text() != text) {
      box->setText(text);
    }
  }
}

// Outside the file name box, "{SameAsExportFile}" and "Not Applicable" are fixed words with a
// meaning of their own and skip the cleaning when they are the entire text.
void ExportFileOptionsPage::cleanBox(QLineEdit *b, bool fileName) {
  const QString clean =
      fileName ? CleanExportFileName(b->text())
               : (b->text() == QLatin1String("{SameAsExportFile}") || b->text() == kNotApplicable
                      ? b->text()
                      : CleanFileNamePart(b->text()));
  if (clean != b->text()) {
    b->setText(clean);
  }
}

// A box raises editingFinished on Enter or on losing focus, so an action taken while the cursor is
// still in it could otherwise read text that was not cleaned.
void ExportFileOptionsPage::finishEditing() {
  cleanBox(txtFileNameExport_, true);
  cleanBox(txtFileExtensionExport_, false);
  cleanBox(cmbFileNameTrigger_->lineEdit(), false);
  cleanBox(txtFileExtensionTrigger_, false);
}

// The order counts: the destination fills the lists, the type then resets the extension and
// password, and the stored values go in on top. Set loading_ beforehand if this should not report
// edits through formDirty.
void ExportFileOptionsPage::setOptions(const FileOptions &o, int destination) {
  FillFileTypeList(destination);
  chooseFileType(o.fileType, true);
  // The number first: the name's change fits it to the name's wildcard.
  {
    const QSignalBlocker block(numNextFileNumber_);
    // An earlier name with a short wildcard may have lowered the maximum, which would clamp the
    // incoming number.
    numNextFileNumber_->setMaximum(999999);
    numNextFileNumber_->setValue(o.nextFileNumber);
  }
  setFileName(o.fileName);
  // Replaces the default extension that choosing the type has just put there.
  txtFileExtensionExport_->setText(o.extension);
  // Asks the page for its type and not the options, since an unknown code leaves the earlier type
  // selected. For other types the box already shows the marker.
  if (TakesFilePassword(fileType())) {
    // The tag is taken over only together with the placeholder; beside a typed password it would
    // be meaningless, so it is emptied.
    filePasswordTag_ =
        o.filePasswordText == setupkit::passwordPlaceholder() ? o.filePasswordTag : QString();
    txtFilePasswordExport_->setText(o.filePasswordText == kNotApplicable ? QString()
                                                                         : o.filePasswordText);
  }
  {
    const QSignalBlocker block(cmbFileExistsAction_);
    // An action the destination does not offer falls back to the first row: for e-mail that is
    // "Not Applicable" with code 0.
    const int row = dataRow(cmbFileExistsAction_, o.existsAction);
    cmbFileExistsAction_->setCurrentIndex(row);
  }
  // Also into disabled boxes: an e-mail export shows what it stored there.
  cmbFileNameTrigger_->setEditText(o.triggerName);
  txtFileExtensionTrigger_->setText(o.triggerExtension);
  cmbFileCompression_->setEnabled(true);
  // Has to run before the password is set, as it clears the marker and enables the box, or blocks
  // it and empties the tag.
  setCompression(o.compression);
  if (o.compression == 1) {
    zipPasswordTag_ =
        o.zipPasswordText == setupkit::passwordPlaceholder() ? o.zipPasswordTag : QString();
    txtZipPassword_->setText(o.zipPasswordText == kNotApplicable ? QString() : o.zipPasswordText);
  }
}

// Returns the texts as they stand, marker and outer spaces included. Trimming and turning the
// marker into an empty value are left to CheckFileOptions and FileOptionWrites.
FileOptions ExportFileOptionsPage::options() const {
  FileOptions o;
  o.fileType = fileType();
  o.fileName = txtFileNameExport_->text();
  o.nextFileNumber = numNextFileNumber_->value();
  o.extension = txtFileExtensionExport_->text();
  o.filePasswordText = txtFilePasswordExport_->text();
  o.filePasswordTag = filePasswordTag_;
  o.existsAction =
      cmbFileExistsAction_->currentIndex() < 0 ? 0 : cmbFileExistsAction_->currentData().toInt();
  o.triggerName = cmbFileNameTrigger_->currentText();
  o.triggerExtension = txtFileExtensionTrigger_->text();
  o.compression = cmbFileCompression_->currentIndex() == 1 ? 1 : 0;
  o.zipPasswordText = txtZipPassword_->text();
  o.zipPasswordTag = zipPasswordTag_;
  return o;
}

// Searches nested children too, and gives nullptr for a name that no widget on the page bears.
QWidget *ExportFileOptionsPage::control(const QString &name) const {
  return findChild<QWidget *>(name);
}

QWidget *ExportFileOptionsPage::focusTarget() const {
  // isVisible is also false while a parent is hidden, so ask once the page is on screen; callers
  // must be ready for nullptr.
  return fraOptionsFile_->isVisible() ? cmbFileType_ : nullptr;
}

} // namespace exportsetup
