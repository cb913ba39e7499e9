// The window over its rules: filled from the globals (also from bad stored
// values), read-only and refused users, the gateway and method choices as
// the pages show them, the proxy check, Save (saved, read back by a fresh
// settings object, shown the same) and the close question.
#include "CommSetupFixture.h"
#include "commsetup/frmSetupCommunication.h"
#include "environment/DesktopHooks.h"
#include "environment/SettingsFileCache.h"
#include "environment/clsEncryption.h"
#include "environment/clsEncryptionLegacy.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <memory>

using namespace commsetup;

class tst_frmSetupCommunication : public QObject {
  Q_OBJECT
  std::unique_ptr<desktop::ScopedHooks> hooks_;
  QStringList notices_;

  std::unique_ptr<frmSetupCommunication> open() {
    auto w = std::make_unique<frmSetupCommunication>();
    w->Form_Load();
    return w;
  }

private slots:
  void init() {
    hooks_ = std::make_unique<desktop::ScopedHooks>();
    notices_.clear();
    desktop::hooks().skipMessageBox = [this](const QString &id) {
      notices_ << id;
      return true; // answered without a window
    };
    commtest::setAccess(2);
    ApplyToGlobals(commtest::knownValues());
  }
  void cleanup() {
    commtest::closeShop();
    commtest::setAccess(2);
    hooks_.reset();
  }

  void fillsFromTheGlobals() {
    commtest::Boxes boxes;
    auto w = open();
    QCOMPARE(w->windowTitle(), QStringLiteral("Setup Communication Options"));
    QCOMPARE(w->cmbEmailMethod->currentIndex(), 2);
    QCOMPARE(w->txtSMTPServer[0]->text(), QStringLiteral("mail.shop.example"));
    QCOMPARE(w->cmbSSLType[0]->currentData().toInt(), 2);
    QCOMPARE(w->numSMTPPort[0]->value(), 587); // the stored port, not the type's default
    QCOMPARE(w->txtESMTPPassword[0]->echoMode(), QLineEdit::Password);
    QVERIFY(w->txtESMTPUser[0]->isEnabled());
    QCOMPARE(w->cmbFaxMethod->currentText(),
             QStringLiteral("j2 eFax Internet Fax Service (via e-mail)"));
    QVERIFY(w->fraSMTP[1]->isHidden() && w->fraMAPI[1]->isHidden()); // same as e-mail
    QVERIFY(w->cmbSMSEmailMethod->isHidden());                       // by HTTP
    QVERIFY(!w->fraSMTP[2]->isHidden());
    QCOMPARE(w->txtSMTPServer[2]->text(), QStringLiteral("sms.shop.example"));
    QCOMPARE(w->cmbProxyType->currentIndex(), 2);
    QCOMPARE(w->txtProxyAddress->text(), QStringLiteral("10.0.0.1"));
    for (int page = 5; page <= 7; ++page) {
      QVERIFY(!w->tabMethod->isTabVisible(page));
    }
    QVERIFY(!w->IsFormDirty());
    QVERIFY(!w->cmdSave->isEnabled());
    QCOMPARE(w->cmdCancel->text(), QStringLiteral("&Close"));
    QCOMPARE(w->ShownValues(), commtest::knownValues());
    QVERIFY(boxes.texts.isEmpty());
  }

  // Values beyond their lists and a shop without a location row: the window
  // opens with the first entries and without an error.
  void badStoredValuesKeepItUsable() {
    gEmailMethod = 9;
    gFaxEmailMethod = 7;
    gSMSEmailMethod = -1;
    gProxyType = 5;
    gEmailSMTPPort = 70000;
    gFaxMethod = 7;
    gSMSMethod = 3;
    gEmailSMTPReplyEmail.clear();
    commtest::openShop();
    gShopConnection.Execute(QStringLiteral("DELETE FROM Company"));
    commtest::Boxes boxes;
    auto w = open();
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.all()));
    QCOMPARE(w->cmbEmailMethod->currentIndex(), 0);
    QCOMPARE(w->cmbFaxEmailMethod->currentIndex(), 0);
    QCOMPARE(w->cmbSMSEmailMethod->currentIndex(), 0);
    QCOMPARE(w->cmbProxyType->currentIndex(), 0);
    QCOMPARE(w->numSMTPPort[0]->value(), 65535);
    QCOMPARE(w->cmbFaxMethod->currentIndex(), 0);
    QCOMPARE(w->cmbSMSMethod->currentIndex(), 0);
    QVERIFY(w->LocationEmail().isEmpty());
    QVERIFY(w->txtSMTPReplyEmail[0]->text().isEmpty());
  }

  void locationEmailFillsEmptyReplyAddresses() {
    gEmailSMTPReplyEmail.clear();
    gFaxReplyEmail.clear();
    commtest::openShop();
    gShopConnection.Execute(QStringLiteral("DELETE FROM Company"));
    gShopConnection.Execute(
        QStringLiteral("INSERT INTO Company (CoKey,CoEmail) VALUES (3,'other@shop.example')"));
    gShopConnection.Execute(
        QStringLiteral("INSERT INTO Company (CoKey,CoEmail) VALUES (1,'here@shop.example')"));
    gLocationKey = 1;
    auto w = open();
    QCOMPARE(w->LocationEmail(), QStringLiteral("here@shop.example"));
    QCOMPARE(w->txtSMTPReplyEmail[0]->text(), QStringLiteral("here@shop.example"));
    QCOMPARE(w->StartingReplyEmails().value(0), QStringLiteral("here@shop.example"));
    gLocationKey = 9;
    auto other = open();
    QCOMPARE(other->LocationEmail(), QStringLiteral("other@shop.example"));
  }

  // Read-only: nothing enables Save, no stored password is in a box, and the
  // tests still use the stored password behind the placeholder.
  void readOnlyUser() {
    commtest::setAccess(1);
    auto w = open();
    QVERIFY(!w->HasWriteAccess());
    QCOMPARE(w->txtESMTPPassword[0]->text(), frmSetupCommunication::StoredPasswordPlaceholder());
    QCOMPARE(w->txtSMSPassword->text(), frmSetupCommunication::StoredPasswordPlaceholder());
    for (QLineEdit *e : w->findChildren<QLineEdit *>()) {
      QVERIFY(!e->text().contains(QStringLiteral("s3cret")));
      QVERIFY(!e->text().contains(QStringLiteral("gw-pass")));
    }
    QCOMPARE(w->ShownValues().email.password, QStringLiteral("s3cret pass"));
    QVERIFY(!w->cmbEmailMethod->isEnabled());
    QVERIFY(!w->txtSMSUser->isEnabled());
    QVERIFY(!w->cmbSSLType[0]->isEnabled());
    w->txtSMTPServer[0]->setText(QStringLiteral("changed.example"));
    w->cmbPrinter->setCurrentIndex(w->cmbPrinter->count() - 1);
    QVERIFY(!w->IsFormDirty());
    QVERIFY(!w->cmdSave->isEnabled());
    commtest::Boxes boxes;
    w->show();
    w->reject();
    QVERIFY(boxes.texts.isEmpty());
    QVERIFY(!w->isVisible());
  }

  void userWithoutAccessIsRefused() {
    commtest::setAccess(0);
    commtest::Boxes boxes;
    bool shown = false;
    QTimer::singleShot(0, [&] {
      for (QWidget *t : QApplication::topLevelWidgets()) {
        if (qobject_cast<frmSetupCommunication *>(t) && t->isVisible()) {
          shown = true;
          t->close();
        }
      }
    });
    frmSetupCommunication::ShowModal(nullptr);
    QCoreApplication::processEvents();
    QVERIFY(!shown);
    QCOMPARE(boxes.texts,
             QStringList{QStringLiteral("You do not have access to Setup Communication Options.")});
  }

  void gatewayChoices() {
    auto w = open();
    w->cmbSSLType[0]->setCurrentIndex(0); // None
    QCOMPARE(w->numSMTPPort[0]->value(), 25);
    w->cmbEmailMethod->setCurrentIndex(3); // Gmail
    QVERIFY(w->txtSMTPServer[0]->isHidden() && !w->cmbSMTPServer[0]->isHidden());
    QCOMPARE(w->txtSMTPServer[0]->text(), QStringLiteral("smtp.gmail.com"));
    QCOMPARE(w->cmbSSLType[0]->currentText(), QStringLiteral("SSL"));
    QCOMPARE(w->numSMTPPort[0]->value(), 465);
    QVERIFY(!w->numSMTPPort[0]->isEnabled() && !w->chkESMTPAuth[0]->isEnabled());
    QVERIFY(w->chkESMTPAuth[0]->isChecked());
    w->cmbEmailMethod->setCurrentIndex(2); // back to SMTP
    QVERIFY(!w->txtSMTPServer[0]->isHidden());
    QCOMPARE(w->txtSMTPServer[0]->text(), QStringLiteral("smtp.gmail.com"));
    QCOMPARE(w->cmbSSLType[0]->count(), 3);
    QCOMPARE(w->cmbSSLType[0]->currentText(), QStringLiteral("SSL"));
    QVERIFY(w->numSMTPPort[0]->isEnabled() && w->chkESMTPAuth[0]->isEnabled());
    w->cmbEmailMethod->setCurrentIndex(4); // Windows Live Hotmail
    QCOMPARE(w->txtSMTPServer[0]->text(), QStringLiteral("smtp.live.com"));
    QCOMPARE(w->numSMTPPort[0]->value(), 587);
    QVERIFY(w->txtESMTPUser[0]->isEnabled());
    QVERIFY(w->IsFormDirty() && w->cmdSave->isEnabled());
    QCOMPARE(w->cmdCancel->text(), QStringLiteral("&Cancel"));

    // A fax service that takes MAPI only locks its gateway at "MAPI".
    w->tabMethod->setCurrentIndex(1);
    w->cmbFaxMethod->setCurrentIndex(6);
    QCOMPARE(w->cmbFaxEmailMethod->currentIndex(), 1);
    QVERIFY(!w->cmbFaxEmailMethod->isEnabled());
    QVERIFY(!w->fraMAPI[1]->isHidden());
    w->cmbFaxMethod->setCurrentIndex(4);
    QVERIFY(w->cmbFaxEmailMethod->isEnabled());
    QCOMPARE(w->cmbFaxEmailMethod->currentIndex(), 1);

    // SMS by e-mail shows its gateway list; "None" hides the account.
    w->tabMethod->setCurrentIndex(2);
    w->cmbSMSMethod->setCurrentIndex(1);
    QVERIFY(!w->cmbSMSEmailMethod->isHidden());
    w->cmbSMSMethod->setCurrentIndex(0);
    QVERIFY(w->txtSMSUser->isHidden() && w->fraSMTP[2]->isHidden());
  }

  void smsTestButtonAndTestNumber() {
    auto w = open();
    w->tabMethod->setCurrentIndex(2);
    QVERIFY(!w->cmdSMSTest->isEnabled());
    w->txtTestPhone->setText(QStringLiteral("555-1234"));
    QVERIFY(w->cmdSMSTest->isEnabled());
    QVERIFY(!w->IsFormDirty()); // the test number is no setting
    w->txtSMSNetworkID->setText(QStringLiteral("  "));
    QVERIFY(!w->cmdSMSTest->isEnabled());
    QVERIFY(w->IsFormDirty());
  }

  void proxyPage() {
    commtest::Boxes boxes;
    auto w = open();
    w->txtProxyAddress->setText(QStringLiteral("10.0.0.1:8080"));
    QVERIFY(!w->txtProxyAddress_Validate());
    QCOMPARE(w->txtProxyAddress->text(), QStringLiteral("10.0.0.18080"));
    QCOMPARE(boxes.texts, QStringList{QStringLiteral(
                              "The proxy address does not appear to be a valid IP Address.")});
    w->txtProxyAddress->setText(QStringLiteral("192.168.1.20"));
    QVERIFY(w->txtProxyAddress_Validate());

    // Leaving the box with a refused address: the focus comes back with the
    // whole text selected.
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    w->tabMethod->setCurrentIndex(4);
    w->txtProxyAddress->setFocus();
    QCoreApplication::processEvents();
    w->txtProxyAddress->setText(QStringLiteral("10.0.0"));
    w->numProxyPort->setFocus();
    QTRY_VERIFY(w->txtProxyAddress->hasFocus());
    QCOMPARE(w->txtProxyAddress->selectedText(), QStringLiteral("10.0.0"));
    QCOMPARE(boxes.texts.size(), 2);
    w->txtProxyAddress->setText(QStringLiteral("10.0.0.2"));
    w->numProxyPort->setFocus();
    QCoreApplication::processEvents();
    w->cmbProxyType->setCurrentIndex(0);
    QVERIFY(w->txtProxyAddress->text().isEmpty());
    QCOMPARE(w->numProxyPort->value(), 1080);
  }

  // Leaving the window from the proxy box with an address it refuses
  // (Escape, or Cancel with the mouse) asks only whether to discard the
  // changes; answered No, the window stays, and moving on to another field
  // still checks the address.
  void leavingFromARefusedProxyAddressAsksOnce_data() {
    QTest::addColumn<bool>("mouse");
    QTest::newRow("Escape") << false;
    QTest::newRow("Cancel clicked") << true;
  }
  void leavingFromARefusedProxyAddressAsksOnce() {
    QFETCH(bool, mouse);
    commtest::Boxes boxes;
    auto w = open();
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    w->tabMethod->setCurrentIndex(4);
    w->txtProxyAddress->setFocus();
    QCoreApplication::processEvents();
    w->txtProxyAddress->selectAll();
    QTest::keyClicks(w->txtProxyAddress, QStringLiteral("10.0.0"));
    const QString discard = QStringLiteral("Do you want to discard all changes?");
    auto leave = [&] {
      if (mouse) {
        QTest::mouseClick(w->cmdCancel, Qt::LeftButton);
      } else {
        QTest::keyClick(w->txtProxyAddress, Qt::Key_Escape);
      }
      QCoreApplication::processEvents();
    };
    boxes.answer = modMsgBox::IDNO;
    leave();
    QCOMPARE(boxes.texts, QStringList{discard});
    QVERIFY(w->isVisible());
    w->txtProxyAddress->setFocus();
    QCoreApplication::processEvents();
    w->numProxyPort->setFocus();
    QCoreApplication::processEvents();
    QCOMPARE(boxes.texts.value(1),
             QStringLiteral("The proxy address does not appear to be a valid IP Address."));
    QTRY_VERIFY(w->txtProxyAddress->hasFocus());
    boxes.texts.clear();
    boxes.answer = modMsgBox::IDYES;
    leave();
    QCOMPARE(boxes.texts, QStringList{discard});
    QVERIFY(!w->isVisible());
  }

  // Saved, read back by a fresh settings object as the next start reads
  // it, and shown the same by a new window.
  void saveRoundTrip() {
    commtest::Boxes boxes;
    auto w = open();
    w->show();
    w->txtSMTPServer[0]->setText(QStringLiteral(" smtp.new.example "));
    w->txtESMTPPassword[0]->setText(QStringLiteral("new secret"));
    w->txtSMTPReplyEmail[0]->setText(QStringLiteral("front@shop.example"));
    w->cmbSMSMethod->setCurrentIndex(2);
    w->txtSMSPassword->setText(QStringLiteral("new-gw"));
    QVERIFY(w->cmdSave->isEnabled());
    const CommunicationValues expected = ValuesToSave(w->ShownValues());
    QVERIFY(w->cmdSave_Click());
    QCOMPARE(w->result(), int(QDialog::Accepted));
    QVERIFY(!w->isVisible());
    QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.all())); // no close question
    QCOMPARE(notices_, QStringList{QStringLiteral("ChangedReplyEmail")});
    QCOMPARE(ValuesFromGlobals(), expected);
    QCOMPARE(gEmailSMTPServers, QStringLiteral("smtp.new.example"));
    QVERIFY(!commtest::sharedSettingsText().contains(QStringLiteral("new secret")));

    ApplyToGlobals(CommunicationValues());
    clsMDRRegistry store;
    clsMDRRegistrySettings fresh(store, gEncryption(), gEncryptionLegacy());
    LoadCommunicationSettings(fresh);
    QCOMPARE(ValuesFromGlobals(), expected);
    auto again = open();
    QCOMPARE(ValuesToSave(again->ShownValues()), expected);
    QCOMPARE(again->txtESMTPPassword[0]->text(), QStringLiteral("new secret"));
  }

  // The gateway e-mail carries the gateway password: Save says so when the
  // SMTP connection that takes it is not secure.
  void smsByEmailWithoutTlsIsPointedOut_data() {
    QTest::addColumn<int>("sslType");
    QTest::addColumn<bool>("notice");
    QTest::newRow("no secure connection") << 0 << true;
    QTest::newRow("TLS") << 2 << false;
  }
  void smsByEmailWithoutTlsIsPointedOut() {
    QFETCH(int, sslType);
    QFETCH(bool, notice);
    auto w = open();
    w->tabMethod->setCurrentIndex(2);
    w->cmbSMSMethod->setCurrentIndex(1);
    w->cmbSMSEmailMethod->setCurrentIndex(2);
    w->cmbSSLType[2]->setCurrentIndex(sslType);
    QVERIFY(w->cmdSave_Click());
    QCOMPARE(notices_.contains(QStringLiteral("SMSGatewayEmailNotSecure")), notice);
  }

  // A channel that sends by SMTP is not saved without its server; one that
  // sends another way needs none.
  void saveRefusesAnSMTPChannelWithoutServer_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("refusedPage"); // -1: saved
    QTest::newRow("e-mail by SMTP") << "email" << 0;
    QTest::newRow("fax through its own SMTP") << "fax" << 1;
    QTest::newRow("SMS by e-mail through its own SMTP") << "sms" << 2;
    QTest::newRow("SMS by HTTP needs none") << "smshttp" << -1;
    QTest::newRow("e-mail by MAPI needs none") << "mapi" << -1;
  }
  void saveRefusesAnSMTPChannelWithoutServer() {
    QFETCH(QString, setup);
    QFETCH(int, refusedPage);
    commtest::Boxes boxes;
    auto w = open();
    w->show();
    if (setup == QLatin1String("email")) {
      w->txtSMTPServer[0]->setText(QStringLiteral("  "));
    } else if (setup == QLatin1String("fax")) {
      w->tabMethod->setCurrentIndex(1);
      w->cmbFaxEmailMethod->setCurrentIndex(2);
      w->txtSMTPServer[1]->clear();
    } else if (setup == QLatin1String("sms") || setup == QLatin1String("smshttp")) {
      w->tabMethod->setCurrentIndex(2);
      w->cmbSMSMethod->setCurrentIndex(setup == QLatin1String("sms") ? 1 : 2);
      if (setup == QLatin1String("sms")) {
        w->cmbSMSEmailMethod->setCurrentIndex(2);
      }
      w->txtSMTPServer[2]->clear();
    } else {
      w->cmbEmailMethod->setCurrentIndex(1);
      w->txtSMTPServer[0]->clear();
    }
    w->tabMethod->setCurrentIndex(4);
    const bool saved = w->cmdSave_Click();
    QCOMPARE(saved, refusedPage < 0);
    if (refusedPage >= 0) {
      QCOMPARE(boxes.texts.size(), 1);
      QVERIFY2(boxes.texts[0].startsWith(QStringLiteral("Please enter the SMTP mail server(s).")),
               qPrintable(boxes.all()));
      QCOMPARE(boxes.styles.value(0), int(modMsgBox::vbExclamation));
      QCOMPARE(w->tabMethod->currentIndex(), refusedPage);
      QVERIFY(w->isVisible() && w->IsFormDirty());
      QCOMPARE(ValuesFromGlobals(), commtest::knownValues()); // nothing saved
    }
  }

  // A settings file that cannot be written (here locked by another
  // program): the message names the file and the reason; Cancel keeps the
  // window with what was typed, Retry saves once the file can be written.
  void aSettingsFileThatCannotBeWritten_data() {
    QTest::addColumn<bool>("retry");
    QTest::newRow("cancel") << false;
    QTest::newRow("retry") << true;
  }
  void aSettingsFileThatCannotBeWritten() {
    QFETCH(bool, retry);
    auto w = open();
    w->show();
    w->txtSMTPServer[0]->setText(QStringLiteral("typed.shop.example"));
    const QString file = gMDRRegistry().SharedXMLFilename();
    settingsfiles::FileLock held(file);
    QVERIFY(held.tryLock(0));
    clsMDRRegistry::setLockWaitMs(0);
    QStringList texts;
    QList<int> styles;
    modMsgBox::setPresenter([&](const QString &prompt, int style, const QString &) {
      texts << prompt;
      styles << style;
      if ((style & 7) != modMsgBox::vbRetryCancel) {
        return int(modMsgBox::IDOK);
      }
      if (retry) {
        held.unlock();
        return int(modMsgBox::IDRETRY);
      }
      return int(modMsgBox::IDCANCEL);
    });
    const bool saved = w->cmdSave_Click();
    clsMDRRegistry::setLockWaitMs(10000);
    modMsgBox::setPresenter(nullptr);
    QCOMPARE(saved, retry);
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts[0].contains(file) && texts[0].contains(QStringLiteral("locked")),
             qPrintable(texts[0]));
    QCOMPARE(styles[0], int(modMsgBox::vbRetryCancel | modMsgBox::vbExclamation));
    if (retry) {
      QVERIFY(!w->isVisible());
      QCOMPARE(gEmailSMTPServers, QStringLiteral("typed.shop.example"));
    } else {
      QVERIFY(w->isVisible());
      QVERIFY(w->IsFormDirty());
      QCOMPARE(w->txtSMTPServer[0]->text(), QStringLiteral("typed.shop.example"));
      QCOMPARE(gEmailSMTPServers, QStringLiteral("mail.shop.example"));
      QVERIFY(!commtest::sharedSettingsText().contains(QStringLiteral("typed.shop.example")));
    }
  }

  void saveRefusesOneFolderForTemporaryAndPermanent() {
    commtest::Boxes boxes;
    commtest::openShop();
    auto w = open();
    w->txtPhotoPathTemp->setText(QStringLiteral(" /srv/photos"));
    w->txtPhotoPathPerm->setText(QStringLiteral("/srv/photos "));
    w->txtSMTPServer[0]->setText(QStringLiteral("not.saved.example"));
    QVERIFY(!w->cmdSave_Click());
    QCOMPARE(boxes.texts,
             QStringList{QStringLiteral(
                 "The paths for temporary and permanent photos may not be the same.")});
    QCOMPARE(gEmailSMTPServers, QStringLiteral("mail.shop.example"));
    QVERIFY(w->IsFormDirty());
    commtest::closeShop();
    QVERIFY(w->cmdSave_Click()); // no shop database: not checked
  }

  // Alt+PgUp and Alt+PgDn with the focus in the e-mail gateway list move
  // between the pages as in the other setup windows: the list keeps SMTP and
  // the SMTP port its number (a gateway changed to MAPI and back would have
  // put the port back to 25). Only the shown pages are visited.
  void pageKeysLeaveTheGatewayList() {
    commtest::Boxes boxes;
    auto w = open();
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QCOMPARE(w->cmbEmailMethod->currentIndex(), 2); // SMTP
    w->numSMTPPort[0]->setValue(41509);
    // From page 0: Alt+PgUp one page on, Alt+PgDn back round to the last
    // page shown (Proxy), never to a hidden one.
    const QList<QPair<Qt::Key, int>> steps = {{Qt::Key_PageUp, 1}, {Qt::Key_PageDown, 4}};
    for (const auto &[k, page] : steps) {
      w->tabMethod->setCurrentIndex(0);
      w->cmbEmailMethod->setFocus();
      QTest::keyClick(w->cmbEmailMethod, k, Qt::AltModifier);
      QCOMPARE(w->tabMethod->currentIndex(), page);
      QCOMPARE(w->cmbEmailMethod->currentIndex(), 2);
      QCOMPARE(w->numSMTPPort[0]->value(), 41509);
    }
    // Walking on from page to page reaches each shown page once a round.
    w->tabMethod->setCurrentIndex(0);
    QStringList round;
    for (int i = 0; i < 5; ++i) {
      QWidget *f = QApplication::focusWidget();
      QTest::keyClick(f ? f : w.get(), Qt::Key_PageUp, Qt::AltModifier);
      round << QString::number(w->tabMethod->currentIndex());
    }
    QCOMPARE(round, (QStringList{"1", "2", "3", "4", "0"}));
    QCOMPARE(w->cmbEmailMethod->currentIndex(), 2);
    QCOMPARE(w->numSMTPPort[0]->value(), 41509);
    boxes.answer = modMsgBox::IDYES;
    w->reject();
  }

  // Alt+S saves once the window is changed, though the SMS page's tab
  // takes the S too: the window's button goes before a page tab. Alt+M
  // shows the SMS page, Alt+X the proxy page.
  void altSSavesAlthoughATabTakesTheS() {
    commtest::Boxes boxes;
    auto w = open();
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    w->txtSMTPServer[0]->setFocus();
    QTest::keyClicks(w->txtSMTPServer[0], QStringLiteral(".example"));
    QVERIFY(w->cmdSave->isEnabled());
    const QString servers = w->txtSMTPServer[0]->text();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_M, Qt::AltModifier);
    QCOMPARE(w->tabMethod->currentIndex(), 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_X, Qt::AltModifier);
    QCOMPARE(w->tabMethod->currentIndex(), 4);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
    QTRY_VERIFY(!w->isVisible());
    QCOMPARE(w->result(), int(QDialog::Accepted));
    QCOMPARE(gEmailSMTPServers, servers.trimmed());
  }

  void closingAsksWhenChanged() {
    commtest::Boxes boxes;
    auto w = open();
    w->show();
    w->reject();
    QVERIFY(boxes.texts.isEmpty()); // unchanged: no question
    w->show();
    w->chkSMSAuto1Prefix->toggle();
    boxes.answer = modMsgBox::IDNO;
    w->reject();
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("Do you want to discard all changes?")});
    QCOMPARE(boxes.styles.value(0), 292);
    QVERIFY(w->isVisible());
    boxes.answer = modMsgBox::IDYES;
    w->reject();
    QVERIFY(!w->isVisible());
    QCOMPARE(gSMSAuto1Prefix, true); // nothing saved
  }
};

MDR_TEST(tst_frmSetupCommunication)
#include "tst_frmSetupCommunication.moc"
