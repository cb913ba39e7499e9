// A second copy of the program for the session tests: argv = format,
// connection text, database name, data folder, installation root. Opens a
// session, prints "id <SessionID>", then follows commands on stdin:
// "lock CODE KEY" -> "result <r>", "release CODE KEY" -> "released",
// "numbers N" -> N customer numbers, one a line, then "done"; "end" ends
// the session cleanly. Killing the process leaves its rows behind.
#include "../SessionFixture.h"
#include "database/mod35Series.h"
#include "database/mod35Session.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  if (argc < 6) {
    return 2;
  }
  try {
    sessiontest::openShop(std::atoi(argv[1]), QString::fromLocal8Bit(argv[2]),
                          QString::fromLocal8Bit(argv[3]));
    gDataFolder = QString::fromLocal8Bit(argv[4]);
    gInstalledRoot = QString::fromLocal8Bit(argv[5]);
    mod35Session::StartSession(1);
    std::printf("id %d\n", gSessionID);
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
      std::istringstream in(line);
      std::string command, code;
      int n = 0;
      in >> command >> code >> n;
      if (command == "lock") {
        std::printf("result %d\n", mod35Session::SetRecordLock(QString::fromStdString(code), n));
      } else if (command == "release") {
        mod35Session::ReleaseRecordLock(QString::fromStdString(code), n);
        std::printf("released\n");
      } else if (command == "numbers") {
        const int count = std::atoi(code.c_str());
        for (int i = 0; i < count; ++i) {
          std::printf("%d\n", mod35Series::GetCustomerNo());
        }
        std::printf("done\n");
      } else if (command == "end") {
        mod35Session::EndSession(false);
        std::printf("ended\n");
        std::fflush(stdout);
        return 0;
      }
      std::fflush(stdout);
    }
  } catch (const std::exception &e) {
    std::printf("error %s\n", e.what());
    return 1;
  }
  return 0;
}
