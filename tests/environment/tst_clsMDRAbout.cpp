#include "core/Clock.h"
#include "core/RegionalProvider.h"
#include "environment/DesktopHooks.h"
#include "environment/clsMDRAbout.h"
#include "environment/modMsgBox.h"
#include "mdrtest.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QtTest>

class tst_clsMDRAbout : public QObject {
  Q_OBJECT

  std::unique_ptr<desktop::ScopedHooks> scoped;
  std::unique_ptr<rt::ScopedRegionalProvider> region;

  QString expectedProgram() {
    return QStringLiteral("<b>PROGRAM</b>\r\nExecutable:\t") +
           QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() +
           QStringLiteral("\r\nProgram version:\t2026 December Release "
                          "(26.12.101)\r\nInstaller version:\tUnknown\r\n"
                          "Installation date:\tUnknown");
  }

private slots:
  void init() {
    scoped = std::make_unique<desktop::ScopedHooks>();
    region = std::make_unique<rt::ScopedRegionalProvider>(QStringLiteral("en-US"));
    rt::setClockProvider(
        std::make_shared<rt::FixedClock>(QDateTime(QDate(2026, 3, 2), QTime(14, 5, 9))));
    auto &h = desktop::hooks();
    h.versionDescription = [] { return QStringLiteral("2026 December Release (26.12.101)"); };
    h.localTimeZoneName = [] { return QStringLiteral("Eastern Standard Time"); };
    h.isServer = [] { return false; };
    h.isDEPDisabledForExecutable = [](const QString &) { return false; };
  }
  void cleanup() {
    rt::setClockProvider(nullptr);
    region.reset();
    scoped.reset();
  }

  void richAndPlainForms() {
    const QString rich = clsMDRAbout::instance().BasicInformationRichText();
    const QString expected =
        QStringLiteral("<b>TIME STAMP</b>\r\nLocal date:\tMonday, March 2, 2026\r\n"
                       "Local time:\t2:05:09 pm Eastern Standard Time\r\n\r\n") +
        expectedProgram() + QStringLiteral("\r\n\r\n<b>USER</b>\r\nNot logged in");
    QCOMPARE(rich, expected);
    QString plain = expected;
    plain.remove(QStringLiteral("<b>")).remove(QStringLiteral("</b>"));
    QCOMPARE(clsMDRAbout::instance().BasicInformationPlainText(), plain);
  }

  void datesFollowTheRegionalSettings() {
    rt::ScopedRegionalProvider german(QStringLiteral("de-DE"));
    QVERIFY(clsMDRAbout::instance().BasicInformationRichText().contains(
        QStringLiteral("Local date:\tMontag, März 2, 2026\r\n")));
  }

  // Linux has no per-program Data Execution Prevention: whatever the
  // machine and the stored switches, the report has no line for it.
  void noDataExecutionPreventionLine_data() {
    QTest::addColumn<bool>("server");
    QTest::addColumn<bool>("disabled");
    QTest::newRow("workstation") << false << false;
    QTest::newRow("server, switched on") << true << false;
    QTest::newRow("server, switched off") << true << true;
  }
  void noDataExecutionPreventionLine() {
    QFETCH(bool, server);
    QFETCH(bool, disabled);
    desktop::hooks().isServer = [=] { return server; };
    desktop::hooks().isDEPDisabledForExecutable = [=](const QString &) { return disabled; };
    const QString rich = clsMDRAbout::instance().BasicInformationRichText();
    QVERIFY2(rich.contains(expectedProgram() + QStringLiteral("\r\n\r\n")), qPrintable(rich));
    QVERIFY(!rich.contains(QStringLiteral("Data Execution Prevention")));
    QVERIFY(!rich.contains(QStringLiteral(".exe")));
  }

  void emailLine_data() {
    QTest::addColumn<QString>("smtp");
    QTest::addColumn<QString>("mapi");
    QTest::addColumn<QString>("line");
    QTest::newRow("none") << ""
                          << ""
                          << "";
    QTest::newRow("same address once") << "desk@shop.example"
                                       << "desk@shop.example"
                                       << "\r\nEmail:\tdesk@shop.example";
    QTest::newRow("both") << "a@shop.example"
                          << "b@shop.example"
                          << "\r\nEmail:\ta@shop.example; b@shop.example";
    QTest::newRow("only mapi") << ""
                               << "b@shop.example"
                               << "\r\nEmail:\tb@shop.example";
    QTest::newRow("other case is another address") << "A@shop.example"
                                                   << "a@shop.example"
                                                   << "\r\nEmail:\tA@shop.example; a@shop.example";
  }
  void emailLine() {
    QFETCH(QString, smtp);
    QFETCH(QString, mapi);
    QFETCH(QString, line);
    desktop::hooks().emailSMTPReplyEmail = [=] { return smtp; };
    desktop::hooks().emailMAPIReplyEmail = [=] { return mapi; };
    QVERIFY(clsMDRAbout::instance().BasicInformationRichText().endsWith(
        QStringLiteral("<b>USER</b>\r\nNot logged in") + line));
  }

  void betaDisclaimer() {
    int ended = 0, closed = 0;
    QStringList prompts;
    desktop::hooks().endProgram = [&] { ++ended; };
    desktop::hooks().closeSplashWindow = [&] { ++closed; };
    modMsgBox::setPresenter([&](const QString &p, int style, const QString &) {
      prompts << p;
      return style == 36 ? int(modMsgBox::IDNO) : 0;
    });
    clsMDRProgramVersionNotices::RequestUserToAcceptBetaVersionDisclaimer();
    QVERIFY(prompts.isEmpty()); // a release build shows nothing
    desktop::hooks().isBetaVersion = [] { return true; };
    clsMDRProgramVersionNotices::RequestUserToAcceptBetaVersionDisclaimer();
    modMsgBox::setPresenter(nullptr);
    QVERIFY(closed >= 1); // the splash window goes before the box (every box closes it too)
    QCOMPARE(ended, 1);
    QVERIFY(prompts.value(0).startsWith(QStringLiteral("This is a beta release of Mendora - ")));
    QVERIFY(prompts.value(0).endsWith(
        QStringLiteral(".\r\nWould you like to accept the above conditions and continue?")));
  }
};

MDR_TEST(tst_clsMDRAbout)
#include "tst_clsMDRAbout.moc"
