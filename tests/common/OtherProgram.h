#pragma once
// Another program that holds the embedded shop file: its write lock taken
// on a thread of its own, as another program on the machine would take it,
// from the start until it is let go (the end of the object) or holdMs have
// passed.
#include <QFile>
#include <QString>

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace mdrtest {

class OtherProgram {
public:
  OtherProgram(const QString &path, int holdMs) {
    thread_ = std::thread([this, path, holdMs] {
      sqlite3 *db = nullptr;
      const bool opened = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                          SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
      const bool locked =
          opened && sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
      std::unique_lock<std::mutex> lock(mutex_);
      held_ = locked;
      started_ = true;
      changed_.notify_all();
      changed_.wait_for(lock, std::chrono::milliseconds(holdMs), [this] { return letGo_; });
      if (locked) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      }
      held_ = false;
      lock.unlock();
      sqlite3_close_v2(db);
    });
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return started_; });
  }
  ~OtherProgram() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      letGo_ = true;
      changed_.notify_all();
    }
    thread_.join();
  }
  OtherProgram(const OtherProgram &) = delete;
  OtherProgram &operator=(const OtherProgram &) = delete;
  bool held() {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_;
  }

private:
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool started_ = false, held_ = false, letGo_ = false;
};

} // namespace mdrtest
