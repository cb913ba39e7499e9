#pragma once
// The services of other parts of the program that opening the shop database
// and the queue runner call: the session, record locks, the version check,
// the process log writer, the option stores and the next-run computation.
// Each call goes through this one interface so that the owners of those
// parts can plug in the full versions; DefaultShopServices is a simple,
// working stand-in over the shop tables.

#include <QString>
#include <functional>
#include <map>
#include <optional>

namespace mdrapp {

// RecordLockResult
enum RecordLockResult { rlInUse = 0, rlInUseReadOnly = 1, rlObtained = 2 };
// LogErrorType
enum LogErrorType { leInformation = 0, leWarning = 1, leDataError = 2, leCriticalError = 3 };

class IShopServices {
public:
  virtual ~IShopServices() = default;

  // Accepts or refuses the open database by its version; on refusal it has
  // told the user why.
  virtual bool CheckDatabaseVersion() = 0;
  // The session row of this program (type 1 on opening) and its end.
  virtual void StartSession(int sessionType) = 0;
  virtual void EndSession(bool keepSession) = 0;
  virtual int SessionID() const = 0;
  // Cross-process record lock by module code and record key.
  virtual int SetRecordLock(const QString &moduleCode, int recordKey) = 0;
  virtual void ReleaseRecordLock(const QString &moduleCode, int recordKey) = 0;
  // Whether this session's lock is still its own (see mod35Session).
  virtual bool HoldsRecordLock(const QString &moduleCode, int recordKey) = 0;
  // The process log writer. processId -1: the override or the running process.
  virtual void WriteProcessLog(const QString &message, int level, int processId, int logType = -1,
                               int errorNumber = 0, const QString &details = QString()) = 0;
  // Next run of a process from its schedule options, after the last run
  // (minute) with `now` the server reading the last run was taken from;
  // empty when it cannot be computed.
  virtual std::optional<double> GetNextRunTime(int processType, int processKey, double lastRun,
                                               double now) = 0;
  // A shop-wide option as text, or the default when it is missing.
  virtual QString GetGlobalSetting(const QString &name, const QString &defaultValue) = 0;
  // The custom captions from the static data; may do nothing.
  virtual void UpdateCustomCaptionsFromStaticData() {}
  // The definition rows of the report, import and export template rows of
  // the queue (they need the definition catalogues); may do nothing.
  virtual void CompleteTemplateDefinitions() {}
  // The driver name of MySQL connections built from a server name.
  virtual QString LatestMySQLODBCDriverName() = 0;
};

// The program's own services: the session and record locks of
// database/mod35Session, the version check of mod35Version, and the log
// writer, option stores and next-run computation of mod35Scheduler. Tests
// override single members.
class DefaultShopServices : public IShopServices {
public:
  bool CheckDatabaseVersion() override;
  void StartSession(int sessionType) override;
  void EndSession(bool keepSession) override;
  int SessionID() const override;
  int SetRecordLock(const QString &moduleCode, int recordKey) override;
  void ReleaseRecordLock(const QString &moduleCode, int recordKey) override;
  bool HoldsRecordLock(const QString &moduleCode, int recordKey) override;
  void WriteProcessLog(const QString &message, int level, int processId, int logType = -1,
                       int errorNumber = 0, const QString &details = QString()) override;
  std::optional<double> GetNextRunTime(int processType, int processKey, double lastRun,
                                       double now) override;
  QString GetGlobalSetting(const QString &name, const QString &defaultValue) override;
  void UpdateCustomCaptionsFromStaticData() override;
  // Runs the completers registered below, in the order of their types.
  void CompleteTemplateDefinitions() override;
  QString LatestMySQLODBCDriverName() override;

  // A process option by the process's type and key, as text.
  virtual QString GetProcessOption(int processType, int processKey, const QString &name,
                                   const QString &defaultValue);
  void setMySQLDriverName(const QString &name) { driver_ = name; }

private:
  QString driver_;
};

// What completes the template row of a process type (6, 7, 8) from its
// definition catalogue; each subsystem with a catalogue registers its own at
// start.
std::map<int, std::function<void()>> &templateDefinitionCompleters();

} // namespace mdrapp
