#pragma once
// What the communication setup's tests share: the message boxes captured and
// answered, the access level of the user, an embedded shop database, the
// communication globals set to known values, and the peers' addresses.

#include "HttpPeer.h"
#include "ShopFiles.h"
#include "app/AppGlobals.h"
#include "commsetup/CommunicationValues.h"
#include "database/ConnectionText.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "environment/clsMDRRegistry.h"
#include "environment/clsMDRRegistrySettings.h"
#include "environment/modMsgBox.h"
#include "mdrtest.h"
#include "shopenv/mod35Security.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QUuid>
#include <functional>

namespace commtest {

// Every message box: its text and style, answered by `answer` (Yes/No
// boxes) or OK.
struct Boxes {
  QStringList texts;
  QList<int> styles;
  int answer = modMsgBox::IDYES;
  Boxes() {
    modMsgBox::setPresenter([this](const QString &prompt, int style, const QString &) {
      texts << prompt;
      styles << style;
      return (style & 7) == modMsgBox::vbYesNo ? answer : modMsgBox::IDOK;
    });
  }
  ~Boxes() { modMsgBox::setPresenter(nullptr); }
  QString all() const { return texts.join(QStringLiteral("\n---\n")); }
};

// The access level the security check answers for the module: 2 through the
// program's own log-in, 0 or 1 through a row of a fresh security database.
inline void setAccess(int level) {
  gSecurityBypass = level == 2;
  if (level == 2) {
    return;
  }
  if (gSecurityConnection.IsOpen()) {
    gSecurityConnection.Close();
  }
  gSecurityConnection = ado::Connection();
  gSecurityConnection.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") +
                               shoptest::newSecurityFile(),
                           1);
  gSecurityUserID = 7;
  if (level == 1) {
    gSecurityConnection.Execute(
        QStringLiteral("INSERT INTO UserSecurity (UserID,ModuleName,ReadAccess,WriteAccess) "
                       "VALUES (7,'Setup Communication Options',True,False)"));
  }
}

inline void openShop() {
  const QString path = shoptest::newShopFile();
  gShopConnection = ado::Connection();
  gShopConnection.Open(ConnectionText::jetConnectionText(path, gJetDatabasePassword), 1);
  gShopReadConnection = gShopConnection;
  gDatabaseFormat = 1;
  gNoLockHint.clear();
}

inline void closeShop() {
  gShopReadConnection = ado::Connection();
  if (gShopConnection.IsOpen()) {
    gShopConnection.Close();
  }
  gShopConnection = ado::Connection();
  gDatabaseFormat = 0;
}

// Known communication settings in the globals (what the main window loaded).
inline commsetup::CommunicationValues knownValues() {
  commsetup::CommunicationValues v;
  v.emailMethod = 2;
  v.email = {
      QStringLiteral("mail.shop.example"), QStringLiteral("desk@shop.example"), 2,   true,
      QStringLiteral("mailacct"),          QStringLiteral("s3cret pass"),       587, QString()};
  v.emailMapiReplyEmail = QStringLiteral("mapi@shop.example");
  v.faxMethod = 5;
  v.faxEmailMethod = 0;
  v.fax = v.email;
  v.smsMethod = 2;
  v.smsEmailMethod = 2;
  v.sms = {QStringLiteral("sms.shop.example"),
           QStringLiteral("sms@shop.example"),
           0,
           false,
           QString(),
           QString(),
           25,
           QString()};
  v.smsUserName = QStringLiteral("shopuser");
  v.smsPassword = QStringLiteral("gw-pass");
  v.smsNetworkID = QStringLiteral("3301");
  v.smsSenderID = QStringLiteral("Shop");
  v.smsAuto1Prefix = true;
  v.printer = QStringLiteral("Windows Default Printer");
  v.proxyType = 2;
  v.proxyAddress = QStringLiteral("10.0.0.1");
  v.proxyPort = 1080;
  return v;
}

inline QString sharedSettingsText() {
  QFile f(gMDRRegistry().SharedXMLFilename());
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

inline QString peer(const char *name) {
  return mdrtest::peerEnv(name);
}

inline QString token() {
  return QUuid::createUuid().toString(QUuid::Id128).left(12);
}

using httppeer::requests;
using httppeer::servedFile;

} // namespace commtest
