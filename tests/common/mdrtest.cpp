#include "mdrtest.h"

#include <QMetaMethod>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <ftw.h>
#include <memory>
#include <string>
#include <sys/prctl.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

namespace mdrtest {

std::map<QString, Factory> &registry() {
  static std::map<QString, Factory> r;
  return r;
}

namespace {

// The memory file system, when the test asks for its scratch folder there
// and it has room.
QString memoryRoot() {
  if (qEnvironmentVariableIntValue("MDR_TEST_SCRATCH_IN_MEMORY") == 0) {
    return QString();
  }
  const char *root = "/dev/shm";
  struct statvfs st {};
  if (::statvfs(root, &st) != 0 || ::access(root, W_OK | X_OK) != 0 ||
      qint64(st.f_bavail) * qint64(st.f_frsize) < (qint64(64) << 20)) {
    return QString();
  }
  return QString::fromLatin1(root);
}

} // namespace

QString scratchDir() {
  static std::unique_ptr<QTemporaryDir> dir;
  if (!dir) {
    const QString root = memoryRoot();
    if (!root.isEmpty()) {
      dir = std::make_unique<QTemporaryDir>(root + QStringLiteral("/mdrtest-XXXXXX"));
    }
    if (!dir || !dir->isValid()) {
      dir = std::make_unique<QTemporaryDir>();
    }
  }
  return dir->path();
}

QString peerEnv(const char *name) {
  return qEnvironmentVariable(name);
}

QStringList testFunctions(const QObject &test, const QStringList &but) {
  static const QStringList framing{QStringLiteral("initTestCase"),
                                   QStringLiteral("cleanupTestCase"), QStringLiteral("init"),
                                   QStringLiteral("cleanup")};
  QStringList names;
  const QMetaObject *meta = test.metaObject();
  for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
    const QMetaMethod m = meta->method(i);
    const QString name = QString::fromLatin1(m.name());
    if (m.methodType() == QMetaMethod::Slot && m.access() == QMetaMethod::Private &&
        m.parameterCount() == 0 && !name.endsWith(QLatin1String("_data")) &&
        !framing.contains(name) && !but.contains(name)) {
      names << name;
    }
  }
  return names;
}

namespace {

// The environment variable that marks the processes of one watched test.
constexpr const char *kWatchMark = "MDR_TEST_WATCHED";

std::string readAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The process group of a process, or -1 when it is gone.
pid_t groupOf(pid_t pid) {
  const std::string stat = readAll("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) {
    return -1;
  }
  char state = 0;
  int parent = 0, group = -1;
  if (std::sscanf(stat.c_str() + close + 1, " %c %d %d", &state, &parent, &group) != 3 ||
      state == 'Z') {
    return -1;
  }
  return group;
}

bool carriesMark(pid_t pid, const std::string &mark) {
  const std::string env = readAll("/proc/" + std::to_string(pid) + "/environ");
  size_t at = 0;
  while (at < env.size()) {
    const size_t end = env.find('\0', at);
    if (env.compare(at, (end == std::string::npos ? env.size() : end) - at, mark) == 0) {
      return true;
    }
    if (end == std::string::npos) {
      break;
    }
    at = end + 1;
  }
  return false;
}

// Kills every process of the group (when the test has one of its own) and
// every one with the mark; how many there were.
int endLeftovers(pid_t group, const std::string &mark) {
  DIR *proc = ::opendir("/proc");
  if (!proc) {
    return 0;
  }
  int ended = 0;
  while (const dirent *entry = ::readdir(proc)) {
    char *end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 1 || *end != '\0' || pid == ::getpid()) {
      continue;
    }
    const pid_t g = groupOf(pid_t(pid));
    if (g < 0 || !((group > 0 && g == group) || carriesMark(pid_t(pid), mark))) {
      continue;
    }
    std::string name = readAll("/proc/" + std::to_string(pid) + "/comm");
    while (!name.empty() && name.back() == '\n') {
      name.pop_back();
    }
    if (::kill(pid_t(pid), SIGKILL) == 0) {
      std::fprintf(stderr, "mdrtest: ended process %ld (%s), left behind by the test\n", pid,
                   name.c_str());
      ++ended;
    }
  }
  ::closedir(proc);
  return ended;
}

int removeEntry(const char *path, const struct stat *, int, struct FTW *) {
  ::remove(path);
  return 0;
}

// The watcher's life: wait for the test process to go, then end what it
// left and remove its scratch folder (a test ended by a signal runs no
// destructor).
[[noreturn]] void watch(pid_t test, pid_t group, const std::string &mark,
                        const std::string &scratch) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
    std::signal(sig, SIG_IGN);
  }
  sigset_t gone;
  sigemptyset(&gone);
  sigaddset(&gone, SIGUSR2);
  sigprocmask(SIG_BLOCK, &gone, nullptr);
  ::prctl(PR_SET_PDEATHSIG, SIGUSR2);
  // The test may have gone before the watcher asked to be told.
  while (::getppid() == test && sigwaitinfo(&gone, nullptr) < 0 && errno == EINTR) {
  }
  for (int pass = 0; pass < 20 && endLeftovers(group, mark) > 0; ++pass) {
    ::usleep(50 * 1000);
  }
  if (!scratch.empty() && ::access(scratch.c_str(), F_OK) == 0) {
    ::nftw(scratch.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
  }
  ::_exit(0);
}

} // namespace

void watchOverChildren() {
  if (!qEnvironmentVariableIsEmpty(kWatchMark)) {
    return;
  }
  const pid_t test = ::getpid();
  // A group of its own, made here, so that whatever is in it is the test's;
  // not in a terminal's foreground, where Ctrl+C must still reach the test.
  // A test that leads a group already (a shell's job) shares it with the
  // rest of its pipeline: there only the mark counts.
  const bool ownGroup = ::getpgrp() != test && !(::isatty(0) && ::tcgetpgrp(0) == ::getpgrp()) &&
                        ::setpgid(0, 0) == 0;
  const pid_t group = ownGroup ? test : 0;
  timespec now{};
  ::clock_gettime(CLOCK_BOOTTIME, &now);
  const std::string value =
      std::to_string(test) + "-" + std::to_string(now.tv_sec) + "." + std::to_string(now.tv_nsec);
  qputenv(kWatchMark, QByteArray::fromStdString(value));
  const std::string scratch = scratchDir().toStdString();
  std::fflush(nullptr);
  if (::fork() == 0) {
    watch(test, group, std::string(kWatchMark) + "=" + value, scratch);
  }
}

} // namespace mdrtest
