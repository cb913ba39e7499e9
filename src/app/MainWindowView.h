#pragma once
// What the shop-database opener and the queue runner need of the main
// window. The window implements it; HeadlessMainWindow is the default for
// the service and the tests: it keeps the texts and does nothing visible.

#include "platform/service/StopSignal.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

namespace mdrapp {

class IMainWindowView {
public:
  virtual ~IMainWindowView() = default;
  virtual void SetStatusText(int panel, const QString &text) = 0;
  virtual void ShowStatusPanel(int panel, bool visible) = 0;
  virtual void SetCaption(const QString &caption) = 0;
  virtual void SetDatabaseLabel(const QString &text) = 0;
  virtual void ShowQueue(bool visible) = 0;
  virtual void DrawProcessQueue() = 0;
  virtual void SetBusyCursor(bool busy) = 0;
  // Lets pending window events run.
  virtual void DoEvents() { QCoreApplication::processEvents(); }
  // About a second with events running, between tries of a lock held by
  // another workstation; less when the program is told to stop.
  virtual void WaitBetweenLockTries() {
    QDeadlineTimer until(1000);
    while (!until.hasExpired() && !service::stopRequested()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
  }
  // "Could not locate ..." and the like: a message box (style 48) on the
  // desktop, an event-log warning with identifier 110 in service mode.
  virtual void ReportProblem(const QString &text) = 0;
  // The central error routine; true: retry the failing step.
  virtual bool HandleError(const QString &context, const QString &source, int number,
                           const QString &description) = 0;
  // The recent list: moves the database to the top; the caption of the
  // first item (such as "&1 MDR - path").
  virtual void MoveToTopOfRecentList(const QString &path, int format) = 0;
  virtual QString FirstRecentCaption() const = 0;
  // Releases the open report and the report section sinks.
  virtual void ReleaseReportObjects() {}
  // The File menu's Exit command (the runner's stop request ends here).
  virtual void ExitProgram() {}
};

class HeadlessMainWindow : public IMainWindowView {
public:
  void SetStatusText(int panel, const QString &text) override {
    if (panel == 1) {
      statusTexts << text;
    } else if (panel == 2) {
      lastRunTexts << text;
    }
  }
  void ShowStatusPanel(int, bool) override {}
  void SetCaption(const QString &c) override { caption = c; }
  void SetDatabaseLabel(const QString &t) override { databaseLabel = t; }
  void ShowQueue(bool v) override { queueVisible = v; }
  void DrawProcessQueue() override { ++redraws; }
  void SetBusyCursor(bool) override {}
  void ReportProblem(const QString &text) override { problems << text; }
  bool HandleError(const QString &context, const QString &source, int number,
                   const QString &description) override {
    errors << context + QLatin1Char('|') + source + QLatin1Char('|') + QString::number(number) +
                  QLatin1Char('|') + description;
    return false;
  }
  void MoveToTopOfRecentList(const QString &path, int format) override {
    const QString item =
        format == 1 ? QStringLiteral("MDR - ") + path : QStringLiteral("SQL - ") + path;
    recent.removeAll(item);
    recent.prepend(item);
  }
  QString FirstRecentCaption() const override {
    return recent.isEmpty() ? QString() : QStringLiteral("&1 ") + recent.first();
  }
  void ExitProgram() override { exited = true; }

  QStringList statusTexts, lastRunTexts, problems, errors, recent;
  QString caption, databaseLabel;
  bool queueVisible = false, exited = false;
  int redraws = 0;
};

} // namespace mdrapp
