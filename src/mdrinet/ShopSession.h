#pragma once
// What the main window needs from the shop database opener, the queue runner
// and the session layer, which are built elsewhere. Each piece has a plain
// default here: the connection pair is opened directly on an Access file, the
// runner tick only redraws the queue, and the shop session is a no-op.
#include "database/Ado.h"
#include <QString>
#include <functional>

namespace mdrinet {

struct ShopSession {
  ado::Connection connection;     // gShopConnection: statements
  ado::Connection readConnection; // gShopReadConnection: look-ups
  // Ends the shop session (session row, print file); must run before the
  // connections close.
  std::function<void()> endSession;
  // One tick of the queue runner.
  std::function<void()> runnerTick;
  // Writes one process log line under a process (level, text).
  std::function<void(int processId, int level, const QString &text)> processLog;

  bool isOpen() const { return connection.IsOpen(); }
  // Opens an Access-format shop database file for both connections; sets the
  // shared database format.
  void openAccess(const QString &path);
  // The stop path: session first, then both connections.
  void close();
  static ShopSession &instance();
};

} // namespace mdrinet
