#include "mdrinet/Startup.h"
#include "mdrinet/frmMain.h"
#include <QApplication>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  mdrinet::ShopSession &s = mdrinet::ShopSession::instance();
  mdrinet::StartResult r = mdrinet::Start(s);
  if (r.ended) {
    s.close();
    return r.exitCode;
  }
  if (r.window) {
    QObject::connect(&app, &QApplication::lastWindowClosed, &app, [&s] { s.close(); QApplication::quit(); });
  }
  const int rc = app.exec();
  s.close();
  delete r.window;
  return rc;
}
