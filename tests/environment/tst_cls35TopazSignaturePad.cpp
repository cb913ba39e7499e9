#include "environment/cls35TopazSignaturePad.h"
#include "environment/modMsgBox.h"
#include "mdrtest.h"

#include <QtTest>

// No pad control exists here: the class behaves as on a workstation without it.
class tst_cls35TopazSignaturePad : public QObject {
  Q_OBJECT
private slots:
  void withoutTheControlEverythingPassesThrough() {
    cls35TopazSignaturePad pad;
    QCOMPARE(pad.QuickDecrypt(QStringLiteral("ENC123"), QStringLiteral("key")),
             QStringLiteral("ENC123"));
    QCOMPARE(pad.QuickDecrypt(QString(), QStringLiteral("key")), QString());
    QCOMPARE(pad.QuickReEncrypt(QStringLiteral("ENC"), QStringLiteral("a"), QStringLiteral("b")),
             QStringLiteral("ENC"));
    pad.setUnencryptedSignatureData(QStringLiteral("SIG"));
    pad.setJPGFilename(mdrtest::scratchDir() + QStringLiteral("/sig.jpg"));
    QVERIFY(!pad.SaveSignatureToJPG());
    QVERIFY(!QFile::exists(pad.JPGFilename()));
    QVERIFY(pad.SignatureTimeStamp().isEmpty());
    QVERIFY(pad.GetSignaturePicture().isNull());
    QCOMPARE(pad.JPGWidthInches(), 2.5f);
    QCOMPARE(pad.JPGHeightInches(), 0.5f);
  }

  void padKeyIsSixteenCharacters() {
    QCOMPARE(cls35TopazSignaturePad::PadKey(QStringLiteral("abc")),
             QStringLiteral("abc0000000000000"));
    QCOMPARE(cls35TopazSignaturePad::PadKey(QStringLiteral("12345678901234567890")),
             QStringLiteral("1234567890123456"));
  }

  void checksTellTheUser() {
    QStringList prompts;
    modMsgBox::setPresenter([&](const QString &p, int style, const QString &) {
      prompts << QString::number(style) + QLatin1Char(' ') + p;
      return 1;
    });
    cls35TopazSignaturePad pad;
    QVERIFY(!pad.IsSigPlusControlInstalled(false));
    QVERIFY(!pad.IsSignaturePadPluggedIn(false));
    QVERIFY(prompts.isEmpty());
    QVERIFY(!pad.IsSigPlusControlInstalled(true));
    QVERIFY(!pad.IsSignaturePadPluggedIn(true));
    modMsgBox::setPresenter(nullptr);
    QCOMPARE(
        prompts,
        (QStringList{QStringLiteral(
                         "0 Unable to find an installed Topaz® signature pad.\r\n"
                         "Please make sure it is properly installed and plugged in and try again."),
                     QStringLiteral("0 Unable to find a connected Topaz® signature pad.\r\n"
                                    "Please make sure it is plugged in and try again.")}));
  }
};

MDR_TEST(tst_cls35TopazSignaturePad)
#include "tst_cls35TopazSignaturePad.moc"
