#pragma once
// Remote-desktop sessions and the printers that such sessions redirect
// (their names carry " in session " and the session number). A Linux desktop
// has no session-redirected printers, so the program runs outside a remote
// session unless a caller (or a test) says otherwise.

#include <QString>

class clsTerminalServer {
public:
  clsTerminalServer() = default;
  clsTerminalServer(bool terminalSession, int sessionId)
      : terminal_(terminalSession), sessionId_(sessionId) {}

  bool IsTerminalSession() const { return terminal_; }
  int TerminalSessionID() const { return terminal_ ? sessionId_ : 0; }
  QString ChangePrinterNameToCurrentTerminalSession(const QString &printerName) const;
  bool IsPrinterNameForAnotherTerminalSession(const QString &printerName) const;

private:
  bool terminal_ = false;
  int sessionId_ = 0;
};

clsTerminalServer &gTerminalServer();
