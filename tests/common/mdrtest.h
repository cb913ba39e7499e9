#pragma once
// Test registry: every test class registers itself once with MDR_TEST(Class),
// and the one runner of a test folder runs the class named on its command line.
#include <QObject>
#include <QString>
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

} // namespace mdrtest

#define MDR_TEST(Class)                                                                            \
  static mdrtest::Registrar mdr_registrar_##Class(#Class, [] { return new Class; });
