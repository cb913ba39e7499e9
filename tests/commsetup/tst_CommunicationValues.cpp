// Save's values: the "Same as E-mail settings" copies, the round trip through
// the settings file (read back by a fresh settings object as the program's
// start reads it), the credentials encrypted in the file, and a write that
// cannot be completed leaving both the file and the running program as they
// were.
#include "CommSetupFixture.h"
#include "environment/clsEncryption.h"
#include "environment/clsEncryptionLegacy.h"

#include <QTest>

using namespace commsetup;

class tst_CommunicationValues : public QObject {
  Q_OBJECT
private slots:
  void sameAsEmailCopiesTheEmailValues() {
    CommunicationValues shown = commtest::knownValues();
    shown.email.smtpServers = QStringLiteral("  mail.shop.example ");
    shown.faxEmailMethod = 0;
    shown.fax = {QStringLiteral("own.fax.example"),
                 QStringLiteral("fax@x"),
                 1,
                 false,
                 QStringLiteral("f"),
                 QStringLiteral("fp"),
                 465,
                 QStringLiteral("fax profile")};
    shown.smsEmailMethod = 3;
    shown.sms.smtpServers = QStringLiteral(" smtp.gmail.com ");
    shown.smsUserName = QStringLiteral(" shopuser ");
    shown.proxyAddress = QStringLiteral(" 10.0.0.1");
    const CommunicationValues v = ValuesToSave(shown);
    QCOMPARE(v.email.smtpServers, QStringLiteral("mail.shop.example"));
    QCOMPARE(v.fax, v.email); // the channel's own frame is not saved
    QCOMPARE(v.sms.smtpServers, QStringLiteral("smtp.gmail.com"));
    QCOMPARE(v.smsUserName, QStringLiteral("shopuser"));
    QCOMPARE(v.proxyAddress, QStringLiteral(" 10.0.0.1")); // as shown
  }

  void roundTrip() {
    CommunicationValues v = ValuesToSave(commtest::knownValues());
    v.smsSenderID = QStringLiteral("Shop & Co");
    QString why;
    QVERIFY2(SaveCommunicationSettings(gMDRRegistrySettings(), v, &why), qPrintable(why));
    QCOMPARE(ValuesFromGlobals(), v);
    QCOMPARE(gCommunicationSettings.EmailSMTPServers, v.email.smtpServers);
    QVERIFY(gEmailUseSSL && gFaxUseSSL && !gSMSUseSSL);

    // The file holds no secret in the clear.
    const QString file = commtest::sharedSettingsText();
    QVERIFY(file.contains(QStringLiteral("mail.shop.example")));
    for (const QString &secret :
         {v.email.password, v.smsPassword, v.smsUserName, v.email.userName}) {
      QVERIFY2(!file.contains(secret), qPrintable(secret));
    }

    // A fresh settings object, as the next start of the program reads it.
    ApplyToGlobals(CommunicationValues());
    clsMDRRegistry store;
    clsMDRRegistrySettings fresh(store, gEncryption(), gEncryptionLegacy());
    LoadCommunicationSettings(fresh);
    QCOMPARE(ValuesFromGlobals(), v);
  }

  // A value the file cannot hold (a control character in the proxy
  // address) is the last of the 39: before, everything up to it had been
  // written and the globals changed; now nothing is.
  void allOrNothing() {
    CommunicationValues before = ValuesToSave(commtest::knownValues());
    QString why;
    QVERIFY(SaveCommunicationSettings(gMDRRegistrySettings(), before, &why));
    const QString fileBefore = commtest::sharedSettingsText();

    CommunicationValues after = before;
    after.email.smtpServers = QStringLiteral("new.mail.example");
    after.smsPassword = QStringLiteral("new-gw-pass");
    after.proxyAddress = QStringLiteral("10.0.0.2") + QChar(1);
    QVERIFY(!SaveCommunicationSettings(gMDRRegistrySettings(), after, &why));
    QVERIFY(!why.isEmpty());
    QCOMPARE(commtest::sharedSettingsText(), fileBefore);
    QCOMPARE(ValuesFromGlobals(), before);
    QCOMPARE(gMDRRegistrySettings().EmailSMTPServers(), before.email.smtpServers);

    // Without an encryption key no credential is written in the clear, and
    // nothing else is written either.
    clsEncryption noKey{QString()};
    QVERIFY(!noKey.isReady());
    clsMDRRegistrySettings keyless(gMDRRegistry(), noKey, gEncryptionLegacy());
    after.proxyAddress = QStringLiteral("10.0.0.2");
    QVERIFY(!SaveCommunicationSettings(keyless, after, &why));
    QCOMPARE(commtest::sharedSettingsText(), fileBefore);
    QCOMPARE(ValuesFromGlobals(), before);
  }
};

MDR_TEST(tst_CommunicationValues)
#include "tst_CommunicationValues.moc"
