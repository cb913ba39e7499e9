#pragma once
// The program's main window: the process queue grid, the menus (states
// worked out when a menu opens), the pop-up menu, the status bar, the tray
// icon and the recent-database list.
#include "mdrinet/QueueModel.h"
#include <QMainWindow>

class QAction;
class QLabel;
class QMenu;
class QSystemTrayIcon;
class QTableView;

namespace mdrinet {

class frmMain : public QMainWindow {
  Q_OBJECT
public:
  explicit frmMain(ShopSession &session, QWidget *parent = nullptr);
  void DrawProcessQueue();
  QTableView *grid() const { return grid_; }
  QueueModel *model() const { return model_; }
  int SelectedProcessID() const { return selectedId_; }
  void selectProcess(int id);
  // Works out the Queue menu's and pop-up's states for the selection.
  void mnuQue_Click();
  void preparePopup();
  QMenu *queueMenu() const { return mnuQue_; }
  QMenu *popupMenu() const { return mnuPopup_; }
  QMenu *trayMenu() const { return mnuTray_; }
  QMenu *setupMenu() const { return mnuSetup_; }
  QAction *action(const QString &name) const;
  // The recent-database entries shown in the File menu.
  void LoadRecentFiles();
  QStringList recentCaptions() const;
  // Moves a file to the top of the recent list and saves it.
  void AddRecentFile(const QString &path);
  void OpenRecentDatabase(const QString &path);
  void setStatusText(const QString &text);
  QString statusText() const;
  bool IsTrayIconShown() const { return trayShown_; }
  // File Exit and the tray's Exit: ends the program through the stop path.
  void Exit();

protected:
  void changeEvent(QEvent *e) override;

private:
  void buildMenus();
  void onRowChanged();
  QAction *add(QMenu *m, const QString &name, const QString &caption);
  ShopSession &s_;
  QueueModel *model_;
  QTableView *grid_;
  QMenu *mnuQue_ = nullptr, *mnuPopup_ = nullptr, *mnuTray_ = nullptr, *mnuSetup_ = nullptr, *mnuFile_ = nullptr;
  QLabel *panel1_ = nullptr, *lblServiceStatus_ = nullptr, *txtDatabase_ = nullptr;
  QSystemTrayIcon *tray_ = nullptr;
  bool trayShown_ = false;
  int selectedId_ = 0;
  QString selectedDesc_;
  int menuId_ = 0;
  QString menuDesc_;
};
} // namespace mdrinet
