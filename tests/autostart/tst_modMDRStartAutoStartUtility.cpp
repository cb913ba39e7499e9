// The auto-start program as the desktop runs it at log-on: the Exec line of
// the entry the main program writes starts the built auto-start program,
// which starts the main program beside it, minimised, only while the flag
// is on.
#include "ProgressDeadline.h"
#include "environment/clsMDRRegistrySettings.h"
#include "mdrtest.h"
#include "platform/registry/AutoStartFlag.h"

#include <QtTest>

namespace {

// The one argument of an Exec line the way a desktop reads it: the quoted
// word with its escapes undone.
QString execProgram(const QString &entry) {
  const QRegularExpression line(QStringLiteral("\nExec=\"((?:[^\"\\\\]|\\\\.)*)\"\n"));
  const QRegularExpressionMatch m = line.match(entry);
  if (!m.hasMatch()) {
    return QString();
  }
  QString word = m.captured(1);
  word.replace(QStringLiteral("%%"), QStringLiteral("%"));
  static const QRegularExpression escape(QStringLiteral("\\\\(.)"));
  return word.replace(escape, QStringLiteral("\\1"));
}

} // namespace

class tst_modMDRStartAutoStartUtility : public QObject {
  Q_OBJECT

  QString bin_;    // a folder holding the auto-start program and a stand-in main program
  QString record_; // what the stand-in main program writes when it is started

  void setFlag(bool on) {
    // Written by the main program's settings, read by the auto-start program.
    QVERIFY(clsMDRRegistrySettings().setWillAutoStartVavarazoRozezuv(on));
  }

  // Runs the entry's Exec line; true when the main program was started.
  // The main program is started without waiting for it: a start it was
  // expected to make is waited for for as long as a busy machine may take,
  // one it was not expected to make for a few seconds.
  bool runEntry(bool expected) {
    QFile::remove(record_);
    const QString program =
        execProgram(clsMDRRegistrySettings::AutoStartEntryText(bin_ + "/MDRINetAutoStart"));
    if (program != bin_ + "/MDRINetAutoStart") {
      qWarning() << "Exec line names" << program;
      return false;
    }
    QProcess p;
    p.start(program, QStringList());
    if (!p.waitForFinished(20000) || p.exitCode() != 0) {
      qWarning() << "the auto-start program did not end by itself";
      return false;
    }
    const qint64 limitMs = expected ? mdrtest::stallLimitMs(120) : 3000;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < limitMs && !QFile::exists(record_)) {
      QTest::qWait(50);
    }
    return QFile::exists(record_);
  }

private slots:
  void initTestCase() {
    bin_ = mdrtest::scratchDir() + "/My Programs";
    record_ = mdrtest::scratchDir() + "/started";
    QVERIFY(QDir().mkpath(bin_));
    const QString built = QStringLiteral(MDR_BUILD_DIR "/bin/MDRINetAutoStart");
    QVERIFY2(QFile::copy(built, bin_ + "/MDRINetAutoStart"), qPrintable(built));
    QFile main(bin_ + "/MDRINet");
    QVERIFY(main.open(QIODevice::WriteOnly));
    // Records how it was started: minimised (the variable) and its arguments.
    // The record is written under another name and then given its own, so
    // that it is whole once it is there: a busy machine may keep the writer
    // between making the file and filling it.
    main.write("#!/bin/sh\nprintf '%s|%s' \"$MDR_START_MINIMIZED\" \"$*\" > "
               "\"$MDR_TEST_RECORD.part\" && mv -f \"$MDR_TEST_RECORD.part\" "
               "\"$MDR_TEST_RECORD\"\n");
    main.close();
    QFile::setPermissions(bin_ + "/MDRINet", QFile::ReadOwner | QFile::WriteOwner |
                                                 QFile::ExeOwner | QFile::ReadGroup |
                                                 QFile::ExeGroup);
    qputenv("MDR_TEST_RECORD", record_.toLocal8Bit());
  }

  void startsTheMainProgramMinimisedWhileTheFlagIsOn() {
    setFlag(true);
    QVERIFY(runEntry(true));
    QFile f(record_);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(f.readAll()), QStringLiteral("1|"));
  }

  void startsNothingWhileTheFlagIsOff() {
    setFlag(false);
    QVERIFY(!runEntry(false));
  }

  void endsSilentlyWithoutTheMainProgram() {
    setFlag(true);
    QVERIFY(QFile::rename(bin_ + "/MDRINet", bin_ + "/MDRINet.away"));
    QVERIFY(!runEntry(false));
    QVERIFY(QFile::rename(bin_ + "/MDRINet.away", bin_ + "/MDRINet"));
  }

  void flagTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("on");
    QTest::newRow("1") << "1" << true;
    QTest::newRow("-1") << "-1" << true;
    QTest::newRow("2") << "2" << true;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("yes in any case") << "yEs" << true;
    QTest::newRow("T") << "T" << true;
    QTest::newRow("False") << "False" << false;
    QTest::newRow("N") << "N" << false;
    QTest::newRow("No") << "No" << false;
    QTest::newRow("empty") << "" << false;
  }
  void flagTexts() {
    QFETCH(QString, text);
    QFETCH(bool, on);
    QCOMPARE(mdrregistry::isTrueText(text), on);
  }
};

MDR_TEST(tst_modMDRStartAutoStartUtility)
#include "tst_modMDRStartAutoStartUtility.moc"
