#pragma once
// Test registry: every test class registers itself once with MDR_TEST(Class),
// and the one runner of a test folder runs the class named on its command line.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>

namespace mdrtest {

using Factory = std::function<QObject *()>;
std::map<QString, Factory> &registry();

struct Registrar {
  Registrar(const char *name, Factory f) { registry()[QString::fromLatin1(name)] = std::move(f); }
};

// A fresh folder under the system temp root that lives until the process ends;
// the XDG and product folder roots can be pointed at it. A test that syncs
// many small files (a fault sweep of some hundred runs) may ask for it in
// memory with MDR_TEST_SCRATCH_IN_MEMORY=1: there a sync costs nothing,
// where on a busy machine's disk each one waits for the disk. Without a
// memory file system with room the temp root serves.
QString scratchDir();

// Value of an environment variable that the test script sets for the peers;
// empty when the peer is not running.
QString peerEnv(const char *name);

// The test functions of a test class (the private slots but its _data
// functions and the four that frame them), without those named in `but`.
QStringList testFunctions(const QObject &test, const QStringList &but);

// Makes sure that nothing the test starts outlives it, however it ends: a
// normal end, Qt Test's abort at its time limit (SIGABRT), a crash, or
// CTest's SIGKILL at its own. The test process becomes a process group of
// its own (where it is not in a terminal's foreground or a group's leader
// already) and forks a small watcher before any thread exists; when the
// test process is gone the watcher kills every process still in that group
// and every process that carries the test's mark in its environment (a
// child that made a session of its own keeps it), saying on stderr what it
// ended, and removes the test's scratch folder. A copy of a test program started by
// a test is already watched: it starts no watcher of its own. Called by the
// runner (testmain.cpp) first thing.
void watchOverChildren();

} // namespace mdrtest

#define MDR_TEST(Class)                                                                            \
  static mdrtest::Registrar mdr_registrar_##Class(#Class, [] { return new Class; });
