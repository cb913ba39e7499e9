#pragma once
// The log viewer window: browse the process log with its filters, the sort
// order, the details of the selected entry, and delete the entries of one
// process or of all; export it to a file in a folder, or send the whole log
// to support, through the export engine that the context hands in.

#include "database/Ado.h"
#include "environment/WindowPageKeys.h"
#include "logviewer/LogViewerLogic.h"

#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace logviewer {

class LogRowsModel;

// What the window needs of the program around it.
struct LogViewerContext {
  ado::Connection shop; // writes (delete, IUQLogStatus)
  ado::Connection read; // reads
  int sqlServerVersion = 0;
  // The stored sort order; empty functions keep it in GlobalOptions of
  // the shop database.
  std::function<QString(const QString &key, const QString &defaultValue)> getGlobalSetting;
  std::function<void(const QString &key, const QString &value)> saveGlobalSetting;
  // Redraws the main window's process queue once the log has been seen.
  std::function<void()> drawProcessQueue;
  // The export engine in its log modes: key -1 exports the log of a process
  // (-1 all) as a file type into a folder, key -2 sends it to support; true
  // when the file was delivered. Empty: export and sending stay disabled.
  std::function<bool(int key, int process, int fileType, const QString &folder)> exportLog;
  // The first panel of the main window's status bar.
  std::function<void(const QString &)> setStatusText;
};

class frmLogViewer : public QWidget {
  Q_OBJECT
public:
  explicit frmLogViewer(const LogViewerContext &context, QWidget *parent = nullptr);
  ~frmLogViewer() override;

  // Fills the browse tab; countOnly only recounts and updates the label.
  void RefreshBrowseGrid(bool countOnly);
  // What the window does each time it becomes active (also callable).
  void activateLog();
  // The Delete button's action (asks first).
  void deleteEntries();

  QString sortOrder() const { return sortOrder_; }
  qint32 selectedLogKey() const { return selectedLogKey_; }

  // Parts for the window's own tests.
  QComboBox *processList() const { return cmbProcess_; }
  QComboBox *logTypeList() const { return cmbLogType_; }
  QLineEdit *filterField() const { return txtFilter_; }
  QLabel *totalLabel() const { return lblTotal_; }
  QTableView *grid() const { return dbgBrowse_; }
  QPlainTextEdit *detailsBox() const { return txtLogDetails_; }
  QPushButton *deleteButton() const { return cmdDelete_; }
  QPushButton *exportButton() const { return cmdExport_; }
  QPushButton *sendButton() const { return cmdSend_; }
  QComboBox *fileTypeList() const { return cmbFileType_; }
  QLineEdit *folderField() const { return txtDiskFolder_; }
  // The Export and Send buttons' actions (key -1 or -2).
  void exportOrSend(int key);
  QTabWidget *tabs() const { return tabLog_; }
  LogRowsModel *model() const { return model_; }
  // A click on a heading of the grid.
  void headClick(int column);

protected:
  bool event(QEvent *e) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void keyPressEvent(QKeyEvent *e) override;
  void closeEvent(QCloseEvent *e) override;

private:
  // Runs an event handler's work; an error goes to the central error routine.
  void guarded(const char *handler, const std::function<void()> &work);
  void loadProcessList();
  void tabSwitch(int index);
  void filterChanged();
  void showDetails();
  LogFilter currentFilter() const;
  QString globalSetting(const QString &key, const QString &defaultValue) const;
  void saveGlobalSetting(const QString &key, const QString &value);
  qint32 readCount(const QString &sql);
  void checkFolder();
  bool folderCheckPending_ = false;

  LogViewerContext ctx_;
  QString sortOrder_;
  qint32 selectedLogKey_ = 0;
  int filterDepth_ = 0;
  windowkeys::PageKeys tabKeys_;
  bool loading_ = false;

  QTabWidget *tabLog_ = nullptr;
  QComboBox *cmbProcess_ = nullptr;
  QComboBox *cmbLogType_ = nullptr;
  QLineEdit *txtFilter_ = nullptr;
  QLabel *lblTotal_ = nullptr;
  QTableView *dbgBrowse_ = nullptr;
  QPlainTextEdit *txtLogDetails_ = nullptr;
  QPushButton *cmdRefresh_ = nullptr;
  QPushButton *cmdDelete_ = nullptr;
  QPushButton *cmdExport_ = nullptr;
  QPushButton *cmdSend_ = nullptr;
  QPushButton *cmdHelp_ = nullptr;
  QPushButton *cmdClose_ = nullptr;
  QComboBox *cmbFileType_ = nullptr;
  QLineEdit *txtDiskFolder_ = nullptr;
  QPushButton *cmdDiskFolder_ = nullptr;
  LogRowsModel *model_ = nullptr;
};

} // namespace logviewer
