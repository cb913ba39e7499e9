#pragma once
// The Standard Options page of the export setup: the file type, the file
// name with its wildcard menu and running number, the extension, the
// passwords, the action when the file exists, the trigger file and the
// compression. The lists follow the destination (FillFileTypeList); the
// rules are ExportFileOptions'.
#include "exportsetup/ExportFileOptions.h"

#include <QSpinBox>
#include <QWidget>
#include <functional>

class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;

namespace exportsetup {

// The next-file-number box: as many digits as the name's running number.
class FileNumberEdit : public QSpinBox {
  Q_OBJECT
public:
  explicit FileNumberEdit(QWidget *parent = nullptr);
  void setDigits(int digits);

protected:
  QString textFromValue(int value) const override;

private:
  int digits_ = 6;
};

class ExportFileOptionsPage : public QWidget {
  Q_OBJECT
public:
  explicit ExportFileOptionsPage(QWidget *parent = nullptr);

  // The lists that follow the destination (the file type kept by its code).
  void FillFileTypeList(int destination);
  void FillFileExistsActions(int destination);
  // Fills every box (loading and New), the lists for the destination first.
  void setOptions(const FileOptions &o, int destination);
  FileOptions options() const;
  int fileType() const;
  // Chooses a file type as the user would (the extension follows).
  void chooseFileType(int code, bool setExtension);
  void setFileName(const QString &name);
  void setExtension(const QString &extension);
  void setCompression(int position);
  // The boxes the save checks have looked at take the form the checks left
  // them in (trimmed), also when a check refused the save.
  void showChecked(const FileOptions &checked);
  void setLoading(bool loading) { loading_ = loading; }
  QWidget *control(const QString &name) const;
  QWidget *focusTarget() const;
  // The leave checks of the boxes being edited (before a page switch).
  void finishEditing();

  std::function<void()> formDirty;
  // The file type changed: the field format lists follow.
  std::function<void()> fileTypeChanged;

private:
  void dirty();
  void cmbFileType_Click(bool byUser);
  void cmbFileCompression_Click();
  void txtFileNameExport_Change();
  void cleanBox(QLineEdit *box, bool fileName);

  bool loading_ = false;
  int destination_ = 0;
  QComboBox *cmbFileType_ = nullptr, *cmbFileExistsAction_ = nullptr,
            *cmbFileNameTrigger_ = nullptr, *cmbFileCompression_ = nullptr;
  QLineEdit *txtFileNameExport_ = nullptr, *txtFileExtensionExport_ = nullptr,
            *txtFilePasswordExport_ = nullptr, *txtFileExtensionTrigger_ = nullptr,
            *txtZipPassword_ = nullptr;
  FileNumberEdit *numNextFileNumber_ = nullptr;
  QPushButton *cmdFilenameWildcards_ = nullptr;
  QMenu *mnuFilenameWildcards_ = nullptr;
  QWidget *fraOptionsFile_ = nullptr, *fraOptionsWeb_ = nullptr, *fraOptionsSQL_ = nullptr;
  QString filePasswordTag_, zipPasswordTag_;
};

} // namespace exportsetup
