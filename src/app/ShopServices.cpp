/*
 * Passes the calls that opening the shop database and the queue runner make through IShopServices
 * on to the session, scheduler, version, security and caption modules. The object itself holds
 * nothing but a chosen MySQL driver name. Template definitions take another way: subsystems put
 * functions into a shared map, and CompleteTemplateDefinitions runs what it finds there, so they
 * must have registered before a database is opened.
 */
#include "ShopServices.h"

#include "app/AppGlobals.h"
#include "app/mod35Scheduler.h"
#include "app/mod35Version.h"
#include "database/mod35CustomCaptions.h"
#include "database/mod35Session.h"
#include "dbservers/clsMySQLServer.h"
#include "shopenv/mod35Security.h"

namespace mdrapp {

bool DefaultShopServices::CheckDatabaseVersion() {
  return mod35Version::CheckDatabaseVersion();
}

void DefaultShopServices::StartSession(int sessionType) {
  mod35Session::StartSession(sessionType);
}

void DefaultShopServices::EndSession(bool keepSession) {
  mod35Session::EndSession(keepSession);
}

int DefaultShopServices::SessionID() const {
  return gSessionID;
}

int DefaultShopServices::SetRecordLock(const QString &moduleCode, int recordKey) {
  return mod35Session::SetRecordLock(moduleCode, recordKey);
}

void DefaultShopServices::ReleaseRecordLock(const QString &moduleCode, int recordKey) {
  mod35Session::ReleaseRecordLock(moduleCode, recordKey);
}

bool DefaultShopServices::HoldsRecordLock(const QString &moduleCode, int recordKey) {
  return mod35Session::HoldsRecordLock(moduleCode, recordKey);
}

void DefaultShopServices::WriteProcessLog(const QString &message, int level, int processId,
                                          int logType, int errorNumber, const QString &details) {
  // A negative logType, the interface's default, is written as 0 (leInformation), so a caller that
  // names no type logs plain information.
  mod35Scheduler::WriteProcessLog(message, level, processId, logType < 0 ? 0 : logType, errorNumber,
                                  details);
}

QString DefaultShopServices::GetProcessOption(int processType, int processKey, const QString &name,
                                              const QString &defaultValue) {
  return mod35Scheduler::GetProcessOption(processType, processKey, name, rt::Variant(defaultValue));
}

std::optional<double> DefaultShopServices::GetNextRunTime(int processType, int processKey,
                                                          double lastRun, double now) {
  return mod35Scheduler::GetNextRunTime(processType, processKey, lastRun, now);
}

QString DefaultShopServices::GetGlobalSetting(const QString &name, const QString &defaultValue) {
  const rt::Variant v = mod35Security::GetGlobalSetting(name, rt::Variant(defaultValue));
  // A null or Empty variant gives the default too, so CStr is reached only with a value to
  // convert.
  return v.isNull() || v.isEmpty() ? defaultValue : rt::CStr(v);
}

void DefaultShopServices::UpdateCustomCaptionsFromStaticData() {
  mod35CustomCaptions::UpdateCustomCaptionsFromStaticData();
}

QString DefaultShopServices::LatestMySQLODBCDriverName() {
  // A name given through setMySQLDriverName wins; the MySQL server object is asked only while none
  // is set.
  return driver_.isEmpty() ? gMySQLServer().LatestMySQLODBCDriverName() : driver_;
}

void DefaultShopServices::CompleteTemplateDefinitions() {
  for (const auto &[type, complete] : templateDefinitionCompleters()) {
    // An empty function registered for a type is skipped, as calling it would throw
    // std::bad_function_call.
    if (complete) {
      complete();
    }
  }
}

std::map<int, std::function<void()>> &templateDefinitionCompleters() {
  // Built on the first call, so a subsystem can register during static initialisation whatever
  // order the source files start in.
  static std::map<int, std::function<void()>> completers;
  return completers;
}

} // namespace mdrapp
