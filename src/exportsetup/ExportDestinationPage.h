#pragma once
// The Destination page of the export setup: the destination kinds on their
// own tabs (folder, FTP folder, e-mail; the web service and SQL Server tabs
// are built but not offered), the skip-empty box and Test FTP. It shows and
// hands back a Destination; the checks and keys are ExportDestination's.
#include "exportsetup/ExportDestination.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace exportsetup {

class ExportDestinationPage : public QWidget {
  Q_OBJECT
public:
  explicit ExportDestinationPage(QWidget *parent = nullptr);

  // Fills every box (the dialog's loading and New: nothing is marked
  // changed while the dialog loads).
  void setDestination(const Destination &d);
  Destination destination() const;
  int kind() const;
  void setKind(int kind);
  void setLoading(bool loading) { loading_ = loading; }
  // A control by its name, for a failed check.
  QWidget *control(const QString &name) const;
  QWidget *focusTarget() const;

  void cmdTestFTP_Click();
  void cmdDiskFolder_Click();

  std::function<void()> formDirty;
  // The sub-page changed: the file options follow the destination.
  std::function<void()> destinationChanged;
  std::function<void(bool busy)> testBusy;

private:
  void dirty();
  void tabDestination_Click();
  void EnableTestFTPButton();

  bool loading_ = false;
  QTabWidget *tabDestination_ = nullptr;
  QCheckBox *chkSkipEmptyExport_ = nullptr;
  QLineEdit *txtDiskFolder_ = nullptr, *txtFTPServer_ = nullptr, *txtFTPUserID_ = nullptr,
            *txtFTPPassword_ = nullptr, *txtFTPFolder_ = nullptr, *txtEmailTo_ = nullptr,
            *txtEmailCC_ = nullptr, *txtEmailBCC_ = nullptr, *txtEmailSubject_ = nullptr;
  QPlainTextEdit *txtEmailBody_ = nullptr;
  QString emailBodyLoaded_; // the body as stored, for an unchanged save
  QComboBox *cmbEmailToSpecial_ = nullptr;
  QPushButton *cmdDiskFolder_ = nullptr, *cmdTestFTP_ = nullptr;
  QString ftpPasswordTag_;
};

} // namespace exportsetup
