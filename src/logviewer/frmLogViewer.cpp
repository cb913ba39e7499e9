/*
 * Builds the log viewer window and turns clicks, typing and tab changes into queries and grid
 * updates. Activating the window first fills the grid: activateLog reads the stored sort order,
 * and while sortOrder_ is empty RefreshBrowseGrid returns at once. After that the lists, the
 * filter, the headings and Refresh all end in RefreshBrowseGrid, which counts, loads model_ and
 * restores the selection by selectedLogKey_. Browse queries use ctx_.read and changes to the log
 * ctx_.shop, while export, settings and status text go through callbacks in ctx_ that may be
 * empty. The slots that reach the database run inside guarded.
 */
#include "logviewer/frmLogViewer.h"

#include "database/DatabaseGlobals.h"
#include "database/mod35General.h"
#include "database/mod35Session.h"
#include "environment/WindowPageKeys.h"
#include "environment/cls35Folders.h"
#include "environment/mod35Error.h"
#include "environment/mod35General.h"
#include "environment/mod35GeneralUi.h"
#include "environment/modMsgBox.h"
#include "logviewer/LogRowsModel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <limits>

namespace logviewer {

namespace {

const QString kOrderKey = QStringLiteral("VavarazoRozezuvLogOrderBy");
// Sizes below are written in twips as the layout was drawn: 15 to a pixel.
constexpr int px(int twips) {
  // The division drops the remainder: 9180 gives 612 pixels, 1000 gives 66.
  return twips / 15;
}

// Qt keeps override cursors on a stack, so each one set has to be taken back. The destructor does
// that after an exception too, and holders may nest, as when deleteEntries calls RefreshBrowseGrid
// between batches.
struct WaitCursor {
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// The order of the steps counts: the lists are filled before the signals are connected, so filling
// them starts no query. The grid stays empty here; the first WindowActivate event loads it.
frmLogViewer::frmLogViewer(const LogViewerContext &context, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint |
                          Qt::WindowTitleHint | Qt::CustomizeWindowHint),
      ctx_(context) {
  setObjectName(QStringLiteral("frmVavarazoRozezuvLog"));
  setWindowTitle(QStringLiteral("Vavarazo Rozezuv Log"));
  // Closing deletes the window, so it has to be created with new, and a plain pointer to it is no
  // longer valid after the close.
  setAttribute(Qt::WA_DeleteOnClose);
  setMinimumSize(px(9180), px(5475));

  auto *outer = new QVBoxLayout(this);
  auto *title = new QLabel(QStringLiteral("Vavarazo Rozezuv Log"), this);
  QFont titleFont(QStringLiteral("Arial"));
  titleFont.setPointSize(14);
  titleFont.setBold(true);
  title->setFont(titleFont);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(title);
  buttons->addStretch();
  auto button = [this, buttons](const QString &caption, const QString &tip) {
    auto *b = new QPushButton(caption, this);
    b->setToolTip(tip);
    buttons->addWidget(b);
    return b;
  };
  cmdRefresh_ =
      button(QStringLiteral("&Refresh"), QStringLiteral("Click here to refresh the browse"));
  cmdDelete_ = button(QStringLiteral("&Delete"),
                      QStringLiteral("Click here to delete log entries for the selected process"));
  cmdExport_ = button(QStringLiteral("&Export"),
                      QStringLiteral("Click here to export log entries for the selected process"));
  cmdSend_ =
      button(QStringLiteral("&Send"),
             QStringLiteral(
                 "Click here to send the entire log file to Mendora technical support via e-mail"));
  cmdHelp_ = button(QStringLiteral("&Help"), QStringLiteral("Click here for help"));
  cmdClose_ = button(QStringLiteral("&Close"), QStringLiteral("Click here to close this window"));
  // Delete and Export stay disabled until RefreshBrowseGrid finds rows, Send until tabSwitch has
  // counted the whole log.
  cmdDelete_->setEnabled(false);
  cmdExport_->setEnabled(false);
  cmdSend_->setEnabled(false);
  outer->addLayout(buttons);

  tabLog_ = new QTabWidget(this);
  tabLog_->setObjectName(QStringLiteral("tabLog"));
  outer->addWidget(tabLog_, 1);

  // Browse frame.
  auto *fraBrowse = new QFrame;
  fraBrowse->setObjectName(QStringLiteral("fraBrowse"));
  auto *grid = new QGridLayout(fraBrowse);
  cmbProcess_ = new QComboBox;
  cmbProcess_->setToolTip(
      QStringLiteral("Select a process to view the log entries for that process"));
  cmbLogType_ = new QComboBox;
  cmbLogType_->setToolTip(
      QStringLiteral("Select a message type to view log entries for that message type"));
  txtFilter_ = new QLineEdit;
  lblTotal_ = new QLabel;
  // Without this a label does not paint its window colour, and the colour RefreshBrowseGrid sets
  // for a count above the limit would not show.
  lblTotal_->setAutoFillBackground(true);
  lblTotal_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // As wide as the widest count it can show, so that the lists and the
  // filter box beside it keep their widths while a filter is typed.
  lblTotal_->setMinimumWidth(
      lblTotal_->fontMetrics().horizontalAdvance(
          LogViewerLogic::totalLabelText(std::numeric_limits<qint32>::max())) +
      2 * lblTotal_->margin() + lblTotal_->fontMetrics().averageCharWidth());
  auto label = [](const QString &text, QWidget *buddy) {
    auto *l = new QLabel(text);
    l->setBuddy(buddy);
    return l;
  };
  grid->addWidget(label(QStringLiteral("Vavarazo Rozezuv &Process:"), cmbProcess_), 0, 0);
  grid->addWidget(cmbProcess_, 0, 1, 1, 2);
  grid->addWidget(label(QStringLiteral("Message &Type:"), cmbLogType_), 1, 0);
  grid->addWidget(cmbLogType_, 1, 1);
  grid->addWidget(label(QStringLiteral("Message &Filter:"), txtFilter_), 2, 0);
  grid->addWidget(txtFilter_, 2, 1);
  grid->addWidget(lblTotal_, 2, 2);
  dbgBrowse_ = new QTableView;
  dbgBrowse_->setObjectName(QStringLiteral("dbgBrowse"));
  model_ = new LogRowsModel(this);
  dbgBrowse_->setModel(model_);
  dbgBrowse_->setSelectionBehavior(QAbstractItemView::SelectRows);
  dbgBrowse_->setSelectionMode(QAbstractItemView::SingleSelection);
  dbgBrowse_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  dbgBrowse_->verticalHeader()->setVisible(false);
  dbgBrowse_->horizontalHeader()->setStretchLastSection(true);
  dbgBrowse_->horizontalHeader()->setSectionsClickable(true);
  dbgBrowse_->setColumnWidth(LogRowsModel::ColProcess, px(900));
  dbgBrowse_->setColumnWidth(LogRowsModel::ColDateTime, px(1900));
  dbgBrowse_->setColumnWidth(LogRowsModel::ColType, px(1000));
  dbgBrowse_->setColumnWidth(LogRowsModel::ColErrNo, px(1200));
  grid->addWidget(dbgBrowse_, 3, 0, 1, 3);
  grid->setRowStretch(3, 1);
  txtLogDetails_ = new QPlainTextEdit;
  txtLogDetails_->setReadOnly(true);
  txtLogDetails_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QPalette pal = txtLogDetails_->palette();
  pal.setColor(QPalette::Base, QColor(224, 224, 224));
  txtLogDetails_->setPalette(pal);
  txtLogDetails_->setMaximumHeight(px(1400));
  grid->addWidget(txtLogDetails_, 4, 0, 1, 3);
  tabLog_->addTab(fraBrowse, QStringLiteral("&Browse Log"));

  // Export frame: laid out; the export itself runs through the export engine.
  auto *fraExport = new QFrame;
  fraExport->setObjectName(QStringLiteral("fraExport"));
  auto *eg = new QGridLayout(fraExport);
  cmbFileType_ = new QComboBox;
  cmbFileType_->setToolTip(QStringLiteral("Select the desired export file type"));
  // The code stored with each entry is what exportLog receives, and the extension does not
  // identify it: txt occurs with 1 and with 6, while tab and tsv share 12.
  const struct {
    const char *start;
    const char *ext;
    int code;
  } types[] = {
      {"Comma-Separated Values (.", "csv", 0}, {"Comma-Separated Values (.", "txt", 1},
      {"Microsoft Excel (.", "xls", 3},        {"Microsoft Excel (.", "xlsb", 4},
      {"Microsoft Excel (.", "xlsx", 5},       {"Semicolon-Separated Values (.", "ssv", 13},
      {"Tab-Separated Values (.", "tab", 12},  {"Tab-Separated Values (.", "tsv", 12},
      {"Tab-Separated Values (.", "txt", 6},   {"XML (.", "xml", 7}};
  for (const auto &t : types) {
    cmbFileType_->addItem(
        QString::fromUtf8(t.start) + QString::fromUtf8(t.ext) + QStringLiteral(")"), t.code);
  }
  cmbFileType_->setCurrentIndex(0);
  txtDiskFolder_ = new QLineEdit;
  txtDiskFolder_->setObjectName(QStringLiteral("txtDiskFolder"));
  txtDiskFolder_->setToolTip(
      QStringLiteral("Enter the folder path to which the exported data file will be saved"));
  eg->addWidget(label(QStringLiteral("File &Type:"), cmbFileType_), 0, 0);
  eg->addWidget(cmbFileType_, 0, 1);
  eg->addWidget(label(QStringLiteral("Destination &Folder:"), txtDiskFolder_), 1, 0);
  eg->addWidget(txtDiskFolder_, 1, 1);
  cmdDiskFolder_ = new QPushButton(QStringLiteral("..."));
  cmdDiskFolder_->setObjectName(QStringLiteral("cmdDiskFolder"));
  cmdDiskFolder_->setToolTip(QStringLiteral(
      "Click here to browse for the folder to which the exported data file will be saved"));
  eg->addWidget(cmdDiskFolder_, 1, 2);
  txtDiskFolder_->setText(mod35General::GetUNCPath(LogViewerLogic::defaultExportFolder(
      mod35General::GetSpecialFolderPath(0), QDir::homePath())));
  eg->setRowStretch(2, 1);
  tabLog_->addTab(fraExport, QStringLiteral("E&xport Log"));

  auto *fraSend = new QFrame;
  fraSend->setObjectName(QStringLiteral("fraSend"));
  auto *sl = new QVBoxLayout(fraSend);
  sl->addWidget(
      new QLabel(QStringLiteral("Send Entire Log to Mendora Technical Support via E-mail")));
  sl->addStretch();
  tabLog_->addTab(fraSend, QStringLiteral("Se&nd Log"));

  // Load.
  loading_ = true;
  if (QScreen *screen = QApplication::primaryScreen()) {
    // Six tenths of a large screen; on a small one as much of it as leaves
    // room for the window's frame, and never less than its minimum.
    const QSize s = screen->availableGeometry().size();
    // On a 1920 by 1040 screen the window gets 1152 by 624, six tenths each way. On 1000 by 700
    // six tenths would be 600 by 420, so the wanted size rises to 960 by 600, and the width is
    // then cut to 900, nine tenths of the screen.
    const QSize room = s * 9 / 10;
    resize(qMax(minimumWidth(), qMin(room.width(), qMax(s.width() * 6 / 10, px(14400)))),
           qMax(minimumHeight(), qMin(room.height(), qMax(s.height() * 6 / 10, px(9000)))));
    move(screen->availableGeometry().center() - rect().center());
  }
  loadProcessList();
  cmbLogType_->addItems(LogViewerLogic::logTypeItems());
  cmbLogType_->setCurrentIndex(0);
  loading_ = false;

  // The window has no error handling of its own: a database error in a
  // handler (a closed or lost connection) goes to the central error routine
  // and the window stays.
  const auto refresh = [this](const char *handler) {
    // The closure keeps the bare pointer to the handler name, so pass string literals only.
    return [this, handler] { guarded(handler, [this] { RefreshBrowseGrid(false); }); };
  };
  connect(cmbProcess_, &QComboBox::activated, this, refresh("cmbProcess_Click"));
  connect(cmbLogType_, &QComboBox::activated, this, refresh("cmbLogType_Click"));
  connect(txtFilter_, &QLineEdit::textChanged, this,
          [this] { guarded("txtFilter_Change", [this] { filterChanged(); }); });
  connect(cmdRefresh_, &QPushButton::clicked, this, refresh("cmdRefresh_Click"));
  connect(cmdDelete_, &QPushButton::clicked, this,
          [this] { guarded("cmdDelete_Click", [this] { deleteEntries(); }); });
  connect(cmdExport_, &QPushButton::clicked, this,
          [this] { guarded("cmdExport_Click", [this] { exportOrSend(-1); }); });
  connect(cmdSend_, &QPushButton::clicked, this,
          [this] { guarded("cmdSend_Click", [this] { exportOrSend(-2); }); });
  connect(cmdDiskFolder_, &QPushButton::clicked, this, [this] {
    guarded("cmdDiskFolder_Click", [this] {
      const QString chosen = g35Folders().BrowseToSelectFolder(
          QString(), QStringLiteral("Select the Export Folder"), false);
      if (!chosen.isEmpty()) {
        txtDiskFolder_->setText(mod35General::GetUNCPath(chosen));
      }
    });
  });
  // Entering the folder box marks its text as unchecked, and checkFolder clears the mark. The tab
  // bar and exportOrSend look at it because neither a click on a tab nor a button's shortcut has
  // to take the focus from the box, and editingFinished would then not have come yet.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
    if (now == txtDiskFolder_) {
      folderCheckPending_ = true;
    }
  });
  connect(txtDiskFolder_, &QLineEdit::editingFinished, this,
          [this] { guarded("txtDiskFolder_Validate", [this] { checkFolder(); }); });
  connect(tabLog_->tabBar(), &QTabBar::tabBarClicked, this, [this](int) {
    if (folderCheckPending_) {
      guarded("tabLog_MouseDown", [this] { checkFolder(); });
    }
  });
  connect(cmdHelp_, &QPushButton::clicked, this,
          [this] { guarded("cmdHelp_Click", [] { mod35General::ShowHelp(); }); });
  connect(cmdClose_, &QPushButton::clicked, this, &QWidget::close);
  connect(dbgBrowse_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
    guarded("dbgBrowse_HeadClick", [this, column] { headClick(column); });
  });
  // setModel gives the view its selection model, so this connection has to come after it, and a
  // different model set later would lose it.
  connect(dbgBrowse_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { guarded("dbgBrowse_RowColChange", [this] { showDetails(); }); });
  connect(tabLog_, &QTabWidget::currentChanged, this,
          [this](int i) { guarded("tabLog_Click", [this, i] { tabSwitch(i); }); });
  tabLog_->setCurrentIndex(0);
  // The first tab added is already current, so the line above sends no signal; this call hides
  // Export and Send for the start.
  tabSwitch(0);
  // The window sees its key presses before its controls do (a drop-down
  // list would take Alt+PgUp / Alt+PgDn as its own keys).
  qApp->installEventFilter(this);
  windowkeys::installKeyGuard();
}

// Puts the window's name before the handler's, as in "frmVavarazoRozezuvLog.cmdDelete_Click", and
// runs the work under the central guard. Qt does not support exceptions that leave a slot, so a
// new slot that can throw belongs in here as well.
void frmLogViewer::guarded(const char *handler, const std::function<void()> &work) {
  mod35Error::GuardEventHandler(
      QStringLiteral("frmVavarazoRozezuvLog.") + QString::fromLatin1(handler), work);
}

frmLogViewer::~frmLogViewer() = default;

// Each entry carries its process id as data, with -1 for all. The all entry must stay at index 0
// and the real ones from index 1 on, since currentFilter and deleteEntries go by these positions.
// System, id 0, is added by hand and not read from the queue table.
void frmLogViewer::loadProcessList() {
  cmbProcess_->clear();
  cmbProcess_->addItem(QStringLiteral("All Processes"), -1);
  cmbProcess_->addItem(QStringLiteral("System (000)"), 0);
  ado::Recordset rs = ctx_.read.OpenReadOnly(
      QStringLiteral("SELECT IUQDesc,IUQID FROM VavarazoRozezuvQueue ") +
      LogViewerLogic::noLockHint(ctx_.read.Format()) + QStringLiteral("ORDER BY IUQDesc"));
  while (!rs.Eof()) {
    const rt::Variant desc = rs.value(QStringLiteral("IUQDesc"));
    const qint32 id = rt::CLng(rs.value(QStringLiteral("IUQID")));
    cmbProcess_->addItem(
        LogViewerLogic::processItemText(desc.isNull() ? QString() : rt::CStr(desc), id), id);
    rs.MoveNext();
  }
  cmbProcess_->setCurrentIndex(0);
}

// A list without a selection has index -1 and then counts as standing on its first entry, so the
// filter falls back to all processes and all messages.
LogFilter frmLogViewer::currentFilter() const {
  LogFilter f;
  f.processId = cmbProcess_->currentIndex() > 0 ? cmbProcess_->currentData().toInt() : -1;
  f.logTypeIndex = qMax(0, cmbLogType_->currentIndex());
  f.text = txtFilter_->text();
  return f;
}

qint32 frmLogViewer::readCount(const QString &sql) {
  ado::Recordset rs = ctx_.read.OpenReadOnly(sql);
  return rt::CLng(rs.value(QStringLiteral("Total")));
}

// Runs the count first, because browseSql needs it to decide whether to cut the result. With
// countOnly only the label changes, and the grid, the selection and the buttons are left alone;
// deleteEntries uses that between batches.
void frmLogViewer::RefreshBrowseGrid(bool countOnly) {
  if (sortOrder_.isEmpty()) {
    return;
  }
  WaitCursor wait;
  // Kept before the load, since choosing a row below runs showDetails, which overwrites
  // selectedLogKey_.
  const qint32 remembered = selectedLogKey_;
  const int format = ctx_.read.Format();
  const LogFilter filter = currentFilter();
  const qint32 count = readCount(LogViewerLogic::countSql(filter, format));
  if (!countOnly) {
    model_->load(
        ctx_.read.OpenReadOnly(LogViewerLogic::browseSql(filter, sortOrder_, count, format)));
    const bool hasRows = model_->rowCount() > 0;
    cmdDelete_->setEnabled(hasRows);
    cmdExport_->setEnabled(hasRows && bool(ctx_.exportLog));
    // The entry chosen before is found again by its key, as its row number may have changed. If it
    // is gone the first row is taken. With no rows there is no new current row to make showDetails
    // run, so the details are cleared here.
    int row = model_->rowOfKey(remembered);
    if (row < 0 && hasRows) {
      row = 0;
    }
    if (row >= 0) {
      dbgBrowse_->setCurrentIndex(model_->index(row, LogRowsModel::ColDateTime));
    } else {
      txtLogDetails_->clear();
    }
    // The sort mark first: a heading with the mark shown asks room for it,
    // and fitting before it is shown would widen the columns at the next
    // refresh, under a filter being typed.
    dbgBrowse_->horizontalHeader()->setSortIndicatorShown(true);
    // Rows are ordered by LogKey, but the mark sits on Date/Time, the heading that switches the
    // direction.
    dbgBrowse_->horizontalHeader()->setSortIndicator(
        LogRowsModel::ColDateTime,
        LogViewerLogic::isDescending(sortOrder_) ? Qt::DescendingOrder : Qt::AscendingOrder);
    // The designed widths, wider where a heading or the cells need it.
    mod35General::FitGridColumn(dbgBrowse_, LogRowsModel::ColProcess, px(900));
    mod35General::FitGridColumn(dbgBrowse_, LogRowsModel::ColDateTime, px(1900));
    mod35General::FitGridColumn(dbgBrowse_, LogRowsModel::ColType, px(1000));
    mod35General::FitGridColumn(dbgBrowse_, LogRowsModel::ColErrNo, px(1200));
  }
  lblTotal_->setText(LogViewerLogic::totalLabelText(count));
  QPalette pal = lblTotal_->palette();
  const auto colour = LogViewerLogic::totalLabelColor(count);
  // The normal colour is set as well, or the red of an earlier, larger count would remain.
  pal.setColor(QPalette::Window,
               colour ? *colour : QApplication::palette().color(QPalette::Button));
  lblTotal_->setPalette(pal);
}

// Runs when the current row changes. Without a valid row selectedLogKey_ keeps its value, so when
// a filter empties the grid and is then removed, the refresh finds the same entry again.
void frmLogViewer::showDetails() {
  const QModelIndex current = dbgBrowse_->currentIndex();
  if (!current.isValid() || current.row() >= model_->rowCount()) {
    txtLogDetails_->clear();
    return;
  }
  const LogRow &r = model_->rows().at(current.row());
  selectedLogKey_ = r.logKey;
  txtLogDetails_->setPlainText(r.details);
}

// Only Date/Time turns the order round; a click on another heading keeps it, yet still saves it
// and reloads. The saved text is what activateLog reads at the next activation.
void frmLogViewer::headClick(int column) {
  if (column == LogRowsModel::ColDateTime) {
    sortOrder_ = LogViewerLogic::toggledSortOrder(sortOrder_);
  }
  saveGlobalSetting(kOrderKey, sortOrder_);
  RefreshBrowseGrid(false);
}

void frmLogViewer::filterChanged() {
  if (loading_) {
    return;
  }
  // Typing that is already waiting is handled inside processEvents and calls this method again one
  // level deeper. Those inner calls come back to a depth above 0 and skip the query, so three
  // quick changes give one refresh, by the outermost call, with the final text.
  ++filterDepth_;
  QCoreApplication::processEvents();
  --filterDepth_;
  if (filterDepth_ == 0) {
    RefreshBrowseGrid(false);
  }
}

// Runs on every activation, so also when the user comes back from another window. The stored order
// replaces the one in memory, and in ascending order the selection moves to the last row, the
// highest key, instead of the row RefreshBrowseGrid restored.
void frmLogViewer::activateLog() {
  QCoreApplication::processEvents();
  sortOrder_ = LogViewerLogic::acceptedSortOrder(globalSetting(kOrderKey, QString()));
  RefreshBrowseGrid(false);
  if (!LogViewerLogic::isDescending(sortOrder_) && model_->rowCount() > 0) {
    dbgBrowse_->setCurrentIndex(model_->index(model_->rowCount() - 1, LogRowsModel::ColDateTime));
    dbgBrowse_->scrollToBottom();
  }
  dbgBrowse_->setVisible(true);
  txtLogDetails_->setVisible(true);
  // Resets IUQLogStatus in every row of the queue table. It comes after the load, so a failed
  // query leaves the column as it was, and before the redraw callback, which can then see the new
  // values.
  ctx_.shop.Execute(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQLogStatus=0"));
  if (ctx_.drawProcessQueue) {
    ctx_.drawProcessQueue();
  }
}

void frmLogViewer::checkFolder() {
  // Cleared first, so a path lookup that throws does not keep the check pending. A blank box stays
  // blank without a lookup.
  folderCheckPending_ = false;
  const QString folder = txtDiskFolder_->text().trimmed();
  txtDiskFolder_->setText(folder.isEmpty() ? folder : mod35General::GetUNCPath(folder));
}

// The key is -1 for an export of the chosen process and -2 for sending the whole log. Without the
// export callback nothing happens, not even a message.
void frmLogViewer::exportOrSend(int key) {
  if (!ctx_.exportLog) {
    return;
  }
  if (folderCheckPending_) {
    checkFolder();
  }
  // The lock the queue runner holds while it runs processes: the log is
  // never exported in the middle of one.
  if (mod35Session::SetRecordLock(QString::fromLatin1(LockModuleCode::ProcessQueue), 0) !=
      rlrObtained) {
    modMsgBox::MsgBox(QStringLiteral("Please try again when no other processes are running."),
                      modMsgBox::vbExclamation);
    return;
  }
  bool done = false;
  {
    WaitCursor wait;
    auto status = [this](const QString &text) {
      if (ctx_.setStatusText) {
        ctx_.setStatusText(text);
      }
    };
    status(QStringLiteral("Starting Process..."));
    try {
      // An exception counts as not done. It must not leave here, because the record lock taken
      // above has to be released and the status text set back to idle.
      done = key == -1 ? ctx_.exportLog(-1, cmbProcess_->currentData().toInt(),
                                        cmbFileType_->currentData().toInt(), txtDiskFolder_->text())
                       : ctx_.exportLog(-2, -1, 0, QString());
    } catch (...) {
      done = false;
    }
    try {
      mod35Session::ReleaseRecordLock(QString::fromLatin1(LockModuleCode::ProcessQueue), 0);
    } catch (...) {
    }
    status(QStringLiteral("Idle..."));
  }
  const QString message =
      key == -1 ? (done ? QStringLiteral("Completed exporting log file.")
                        : QStringLiteral("Unable to export log file."))
                : (done ? QStringLiteral("Completed sending export file to Mendora Technical "
                                         "Support.")
                        : QStringLiteral("Unable to send the export file to Mendora Technical "
                                         "Support."));
  modMsgBox::MsgBox(message, modMsgBox::vbInformation);
}

// Only the process list decides what is deleted: the message type and the text filter do not
// narrow it. The question starts on No, so Enter alone deletes nothing.
void frmLogViewer::deleteEntries() {
  const bool all = cmbProcess_->currentIndex() == 0;
  const int answer =
      modMsgBox::MsgBox(LogViewerLogic::deleteQuestion(all),
                        modMsgBox::vbYesNo | modMsgBox::vbQuestion | modMsgBox::vbDefaultButton2);
  if (answer != modMsgBox::IDYES) {
    return;
  }
  QList<int> ids;
  if (all) {
    for (int i = 1; i < cmbProcess_->count(); ++i) {
      ids.append(cmbProcess_->itemData(i).toInt());
    }
  } else {
    ids.append(cmbProcess_->currentData().toInt());
  }
  {
    WaitCursor wait;
    LogViewerLogic::deleteProcesses(ctx_.shop, ctx_.read, ids, ctx_.sqlServerVersion, [this] {
      // Between batches the window repaints and the label counts down. A database error in that
      // count is swallowed so that it does not end the deletion.
      QCoreApplication::processEvents();
      try {
        RefreshBrowseGrid(true);
      } catch (const ado::Error &) {
        // The final reload below shows what is left.
      }
    });
  }
  RefreshBrowseGrid(false);
}

// The index follows the order of the addTab calls: 0 Browse, 1 Export, 2 Send. Each page shows one
// of the three buttons.
void frmLogViewer::tabSwitch(int index) {
  // Qt paints once the handler is done, so nothing flickers while the
  // buttons change; the chosen page is repainted as a whole.
  cmdDelete_->setVisible(index == 0);
  cmdExport_->setVisible(index == 1);
  cmdSend_->setVisible(index == 2);
  if (index == 2) {
    // Counted afresh each time the tab opens, without the browse filter, because Send covers the
    // whole log.
    const qint32 total = readCount(LogViewerLogic::totalSql(ctx_.read.Format()));
    cmdSend_->setEnabled(total > 0 && bool(ctx_.exportLog));
  }
  if (QWidget *page = tabLog_->widget(index)) {
    page->update();
  }
  QCoreApplication::processEvents();
  // The constructor calls this before the window is shown, when the focus is not to be moved yet.
  if (isVisible()) {
    if (index == 0) {
      cmbProcess_->setFocus();
    } else if (index == 1) {
      cmbFileType_->setFocus();
    }
  }
}

bool frmLogViewer::event(QEvent *e) {
  if (e->type() == QEvent::WindowActivate) {
    const bool r = QWidget::event(e);
    try {
      activateLog();
    } catch (const std::exception &) {
      // The window shows what it could load; Refresh tries again and says why.
    }
    return r;
  }
  return QWidget::event(e);
}

bool frmLogViewer::eventFilter(QObject *watched, QEvent *event) {
  // The filter is installed on the application and so sees the events of all its objects;
  // windowKeyTarget picks those meant for this window. The cast below holds only if it returns a
  // widget for key events alone.
  QWidget *w = windowkeys::windowKeyTarget(this, watched, event);
  if (w && windowkeys::pageKeyPress(tabKeys_, tabLog_, w, static_cast<QKeyEvent *>(event))) {
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void frmLogViewer::keyPressEvent(QKeyEvent *e) {
  if (e->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(e);
}

void frmLogViewer::closeEvent(QCloseEvent *e) {
  QApplication::restoreOverrideCursor();
  e->accept();
}

// The callback has the first say; otherwise the value comes from GlobalOptions. A missing row
// gives the default, but a row holding null gives an empty string.
QString frmLogViewer::globalSetting(const QString &key, const QString &defaultValue) const {
  if (ctx_.getGlobalSetting) {
    return ctx_.getGlobalSetting(key, defaultValue);
  }
  ado::Connection read = ctx_.read;
  ado::Recordset rs =
      read.OpenReadOnly(QStringLiteral("SELECT OptValue FROM GlobalOptions WHERE OptProperty='") +
                        sqldialect::quoteText(key, read.Format()) + QStringLiteral("'"));
  if (rs.Eof()) {
    return defaultValue;
  }
  const rt::Variant v = rs.value(QStringLiteral("OptValue"));
  return v.isNull() ? QString() : rt::CStr(v);
}

void frmLogViewer::saveGlobalSetting(const QString &key, const QString &value) {
  if (ctx_.saveGlobalSetting) {
    ctx_.saveGlobalSetting(key, value);
    return;
  }
  const int format = ctx_.shop.Format();
  const QString k = QStringLiteral("'") + sqldialect::quoteText(key, format) + QStringLiteral("'");
  const QString v =
      QStringLiteral("'") + sqldialect::quoteText(value, format) + QStringLiteral("'");
  // Zero rows updated is taken to mean that the key has no row yet, and one is inserted.
  if (ctx_.shop.Execute(QStringLiteral("UPDATE GlobalOptions SET OptValue=") + v +
                        QStringLiteral(" WHERE OptProperty=") + k) == 0) {
    ctx_.shop.Execute(QStringLiteral("INSERT INTO GlobalOptions (OptProperty,OptValue) VALUES (") +
                      k + QStringLiteral(",") + v + QStringLiteral(")"));
  }
}

} // namespace logviewer
