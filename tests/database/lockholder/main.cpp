// Holds a pessimistic edit of one row of an Access stand-in file until told
// to let go: argv = database path, SELECT text. Prints "locked" once the
// lock is held (or "refused <number>"), then waits for a line on stdin; at
// the end of input it releases the lock and ends.
#include "database/Ado.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  if (argc < 3) {
    return 2;
  }
  try {
    ado::Connection c;
    c.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + QString::fromLocal8Bit(argv[1]), 1);
    c.setProperty(QStringLiteral("Jet OLEDB:Lock Retry"), rt::Variant(0));
    ado::Recordset rs = c.OpenKeyset(QString::fromLocal8Bit(argv[2]), ado::adLockPessimistic);
    try {
      rs.setValue(0, rt::Variant(1));
    } catch (const ado::Error &e) {
      std::printf("refused %d\n", e.number());
      std::fflush(stdout);
      return 0;
    }
    std::printf("locked\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    rs.CancelUpdate();
  } catch (const std::exception &e) {
    std::printf("error %s\n", e.what());
    return 1;
  }
  return 0;
}
