#include "mdrinet/ProgramServices.h"

#include "app/QueueRunner.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/clsDatabaseCredentials.h"
#include "environment/DesktopHooks.h"
#include "environment/clsEncryption.h"
#include "environment/clsEncryptionLegacy.h"
#include "environment/clsLog.h"
#include "environment/clsMDRRegistry.h"
#include "environment/mod35General.h"
#include "environment/modMsgBox.h"
#include "environment/modRegionalRegistry.h"
#include "mdrinet/clsSplashWindow.h"
#include "purchasing/mod35ScheduledPurchaseOrders.h"
#include "shopenv/clsMDRStaticData.h"
#include "shopenv/mod35Language.h"
#include "shopenv/mod35Security.h"

#include <QCoreApplication>

bool gProgramEndRequested = false;

namespace programservices {

void InstallProgramServices() {
  clsDatabaseCredentials::setCipher(
      [](const QString &plain) { return gEncryption().Encrypt(plain); },
      [](const QString &stored) { return gEncryption().Decrypt(stored); });
  modRegionalRegistry::InstallTwoDigitYearMaxReader();
  clsMDRRegistry::setRunningAsService(gRunningAsService);
  gJetDatabasePassword = gMDRRegistry().GetSharedXMLTextValue(
      QStringLiteral("RadavodAriradi\\JetDatabasePassword"), gJetDatabasePassword);

  shopservices::writeTextLog = [](const QString &text) { gLog().WriteText(text); };
  shopservices::msgBox = [](const QString &text, int style) {
    return modMsgBox::MsgBox(text, style);
  };
  shopservices::globalSetting = [](const QString &name) {
    const rt::Variant v = mod35Security::GetGlobalSetting(name, rt::Variant(false));
    return !v.isNull() && !v.isEmpty() && rt::CBool(v);
  };
  shopservices::encryptNumber = [](double n) { return gEncryptionLegacy().EncryptNumber(n); };
  shopservices::makeSingular = [](const QString &t) { return mod35General::MakeSingular(t); };
  shopservices::translatePhrase = [](const QString &t) {
    return mod35Language::TranslatePhrase(t);
  };
  shopservices::translateHTMLPhrase = [](const QString &t) {
    return mod35Language::TranslateHTMLPhrase(t);
  };
  shopservices::staticDataCaptionReferences = [] {
    QStringList references;
    ado::Recordset rs = gMDRStaticData().CustomCaptionsRecordset();
    for (; !rs.Eof(); rs.MoveNext()) {
      references << rt::CStr(rs.value(0));
    }
    return references;
  };

  auto &h = desktop::hooks();
  h.closeSplashWindow = [] { gSplashWindow().CloseForm(); };
  h.databaseFormat = [] { return gDatabaseFormat; };
  // The program ends through its event loop, so that the main window's
  // unload has run; before the loop runs, the start checks the request.
  h.endProgram = [] {
    gProgramEndRequested = true;
    QCoreApplication::exit(0);
  };

  // The processes the queue runner runs, by type.
  mod35ScheduledPurchaseOrders::RegisterProcessRunner(mdrapp::processRunners());
}

} // namespace programservices
