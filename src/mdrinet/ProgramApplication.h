#pragma once
// The program's application object. An error that an event handler lets
// through reaches the central error routine here rather than ending the
// program; the handlers catch their own errors first, so this is the net
// under them.

#include <QApplication>

class ProgramApplication : public QApplication {
public:
  ProgramApplication(int &argc, char **argv);
  bool notify(QObject *receiver, QEvent *event) override;
};
