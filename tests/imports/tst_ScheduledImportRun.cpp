// One scheduled import from a local folder to a recording importer, on the
// embedded shop database: the trigger modes, the folder checks, what the
// importer is given, the labels, and what happens to sources that fail, are
// refused or are malformed.
#include "ImportFixture.h"
#include "SmallDisk.h"
#include "app/ProcessQueue.h"
#include "app/ProcessStop.h"
#include "database/mod35General.h"
#include "imports/ImportDataSources.h"
#include "imports/ImportIntermediateFile.h"
#include "imports/ImportRunContext.h"
#include "imports/mod35Import.h"
#include "platform/service/StopSignal.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <algorithm>
#include <csignal>

using namespace importtest;
namespace imp = mod35ScheduledImports;

namespace {

using Options = QMap<QString, QString>;

// What one importer call was given, copied out while the call runs. A successful run deletes the
// intermediate file, so the tests compare lines with what was read from it at that moment and
// never open call.intermediateFile afterwards.
struct Recorded {
  QString label;
  QStringList lines;
  ImportCall call;
  int importType = 0;
};

// Gives the first line that holds the part, or a null string when none does, so callers test the
// result with isEmpty(). That works because a line holding a part that is not empty cannot itself
// be empty.
QString lineContaining(const QStringList &lines, const QString &part) {
  for (const QString &l : lines) {
    if (l.contains(part)) {
      return l;
    }
  }
  return QString();
}

// The names after "Moving file " in the log, sorted.
QStringList movedNames(const QStringList &lines) {
  QStringList names;
  for (const QString &l : lines) {
    if (l.startsWith(QLatin1String("Moving file \""))) {
      // The prefix up to and including the opening quote is 13 characters long, so mid(13) starts
      // at the name and section() ends it at the closing quote: Moving file "orders.csv" gives
      // orders.csv.
      names << l.mid(13).section(QLatin1Char('"'), 0, 0);
    }
  }
  // Sorting makes the comparison independent of the order in which files were collected. It is
  // case-sensitive, with capitals first, so an expected list has to read ORDERS.CSV, orders_2.csv.
  names.sort();
  return names;
}

} // namespace

// Each test sets up an import with folderImport() and an importer with registerImporter(), puts
// files in the folder and calls ProcessScheduledImport() directly. It then compares four things:
// the calls kept in recorded_, the log, the files left in the folder, and the work list that
// PendingDataSources() returns. Tests that act as a restarted program call
// ForgetDataSourcesForTests() between runs, so that the next run has to read the stored list.
class tst_ScheduledImportRun : public QObject {
  Q_OBJECT

  Shop shop_;
  QList<Recorded> recorded_;
  std::function<void(const ImportCall &)> fail_; // thrown by the importer when set

  // A recording importer for the kind, whose catalogue has three fields.
  void registerImporter(int type) {
    importkinds::Importer importer;
    // The fields are numbered from 1 in this order when a test asks fieldMap.column(). Aliases are
    // separated by a bar, so a header "Cust No" finds field 1 although its caption is "Customer
    // No*".
    importer.loadFields = [] {
      ImportFieldCatalogue c;
      c.captions = {QStringLiteral("Customer No*"), QStringLiteral("Name"), QStringLiteral("City")};
      c.aliases = {QStringLiteral("Customer No|Cust No"), QStringLiteral("Name"),
                   QStringLiteral("City|Town")};
      c.helpTexts = {QString(), QString(), QString()};
      return c;
    };
    // The registry keeps this function after registerImporter() has returned, so type is captured
    // by value. A reference to the parameter would dangle by the time a run calls it.
    importer.import = [this, type](const ImportCall &call) {
      // This comes before anything is recorded, so a call that throws leaves no entry in
      // recorded_. A fail_ that returns normally lets the import go on, which is how one test
      // fails a single source out of two.
      if (fail_) {
        fail_(call);
      }
      Recorded r;
      // The label belongs to the source being imported at this moment, so it is read during the
      // call and not after the run.
      r.label = imp::DataSourceLabel();
      r.call = call;
      r.importType = type;
      importfile::Reader reader;
      // A failed check here returns from this lambda and not from the test. The missing entry in
      // recorded_ then shows up in the test's own count.
      QVERIFY(reader.open(call.intermediateFile));
      while (!reader.atEnd()) {
        // Values are joined with a bar to make one comparable string per record: 7, Ann "A" and
        // Rye become 7|Ann "A"|Rye. Test data must not contain a bar itself, or two different
        // records could look equal.
        r.lines << reader.nextRecord().join(QLatin1Char('|'));
      }
      recorded_ << r;
    };
    importkinds::importers().registerImporter(type, importer);
  }

  // Import key 1 reads the folder with the options given.
  QString folderImport(int key, const Options &options, int type = 8) {
    const QString folder = newFolder();
    option(key, QStringLiteral("DataSourceDiskFolder"), folder);
    option(key, QStringLiteral("ImportProcessID"), QString::number(type));
    for (auto it = options.begin(); it != options.end(); ++it) {
      option(key, it.key(), it.value());
    }
    return folder;
  }

private slots:
  // Qt Test runs this before each test function and again before each data row. The registry
  // starts empty because the "no importer" row depends on kind 8 having none, and fail_ is reset
  // because a test that ended at a failed check may have left it set.
  void init() {
    QVERIFY(shop_.open());
    resetRun();
    importkinds::importers().clear();
    recorded_.clear();
    fail_ = nullptr;
  }
  // Runs after a failed check too. Some importers hold references to local variables of the test
  // function that registered them, so they are removed here before another run could call them.
  void cleanup() {
    importkinds::importers().clear();
    shop_.close();
  }

  // The collected column is compared with movedNames() and therefore has to be in its sort order.
  // The entries in lines are parts of log lines, which is why some of them stop at the quote
  // before the folder's path.
  void triggerModes_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<Options>("options");
    QTest::addColumn<QStringList>("collected");
    QTest::addColumn<QStringList>("remaining");
    QTest::addColumn<QStringList>("lines");
    // Name and extension are joined to the pattern orders*.csv and compared without regard to
    // letter case, so ORDERS.CSV is taken. The file orders.csv.bak does not end in the extension,
    // orders has none, and other.csv fails on the name.
    QTest::newRow("no trigger file")
        << QStringList{"ORDERS.CSV", "orders.csv.bak", "orders", "other.csv", "orders_2.csv"}
        << Options{{"ImportFileName", "orders*"}, {"ImportFileExtension", "csv"}}
        << QStringList{"ORDERS.CSV", "orders_2.csv"}
        << QStringList{"orders", "orders.csv.bak", "other.csv"}
        << QStringList{"Looking for import file \"orders*.csv\" in \"",
                       "Found import file \"ORDERS.CSV\""};
    // With no extension set, the pattern is the bare name: ord?rs matches orders, the question
    // mark standing for the e, but not orders.csv.
    QTest::newRow("no extension") << QStringList{"orders", "orders.csv"}
                                  << Options{{"ImportFileName", "ord?rs"}} << QStringList{"orders"}
                                  << QStringList{"orders.csv"} << QStringList{};
    // The log names orders.zip as the file looked for, yet a.ZIP and b.zip are both collected:
    // with compression on, the extension decides and the base name does not.
    QTest::newRow("zip archives, any base name")
        << QStringList{"a.ZIP", "b.zip", "c.csv"}
        << Options{{"ImportFileName", "orders"}, {"ImportFileCompression", "1"}}
        << QStringList{"a.ZIP", "b.zip"} << QStringList{"c.csv"}
        << QStringList{"Looking for import file \"orders.zip\" in \""};
    // With a trigger extension but no trigger name, the trigger file itself carries the data. The
    // file orders.trg is collected under the name orders.csv, and the orders.csv that was already
    // in the folder is left there.
    QTest::newRow("trigger extension only")
        << QStringList{"orders.trg", "orders.csv"}
        << Options{{"ImportFileName", "orders"},
                   {"ImportFileExtension", "csv"},
                   {"ImportTriggerFileExtension", "trg"}}
        << QStringList{"orders.trg"} << QStringList{"orders.csv"}
        << QStringList{"Looking for trigger file \"orders.trg\" in \"",
                       "Found trigger file \"orders.trg\"",
                       "Renaming trigger file from \"orders.trg\" to import file \"orders.csv\""};
    // The trigger's base name picks the import file: orders_17.trg releases orders_17.csv and is
    // deleted, while orders_18.csv matches orders* too but stays because it has no trigger.
    QTest::newRow("trigger same as import file")
        << QStringList{"orders_17.trg", "orders_17.csv", "orders_18.csv"}
        << Options{{"ImportFileName", "orders*"},
                   {"ImportFileExtension", "csv"},
                   {"ImportTriggerFileName", "{SameAsImportFile}"},
                   {"ImportTriggerFileExtension", "trg"}}
        << QStringList{"orders_17.csv"} << QStringList{"orders_18.csv"}
        << QStringList{"Deleting trigger file \"orders_17.trg\"",
                       "Looking for import file \"orders_17.csv\" in \""};
    // The trigger file is used up even when nothing is found to import: go.trg is missing from the
    // files that remain.
    QTest::newRow("named trigger without import files")
        << QStringList{"go.trg", "data.txt"}
        << Options{{"ImportFileName", "orders"},
                   {"ImportFileExtension", "csv"},
                   {"ImportTriggerFileName", "go"},
                   {"ImportTriggerFileExtension", "trg"}}
        << QStringList{} << QStringList{"data.txt"}
        << QStringList{"Critical Error:No import files found that correspond with the found "
                       "trigger file"};
    // The marker is compared with its exact letter case. In lower case it is an ordinary name, so
    // the run looks for a trigger called {sameasimportfile}.trg, finds none and touches neither
    // file.
    QTest::newRow("marker in other letter case is a pattern")
        << QStringList{"orders.trg", "orders.csv"}
        << Options{{"ImportFileName", "orders"},
                   {"ImportFileExtension", "csv"},
                   {"ImportTriggerFileName", "{sameasimportfile}"},
                   {"ImportTriggerFileExtension", "trg"}}
        << QStringList{} << QStringList{"orders.csv", "orders.trg"}
        << QStringList{"No trigger files found in \""};
    QTest::newRow("empty folder") << QStringList{} << Options{{"ImportFileName", "x"}}
                                  << QStringList{} << QStringList{}
                                  << QStringList{"Reading file list from \"",
                                                 "No import files found in \""};
  }
  void triggerModes() {
    QFETCH(QStringList, files);
    QFETCH(Options, options);
    QFETCH(QStringList, collected);
    QFETCH(QStringList, remaining);
    QFETCH(QStringList, lines);
    registerImporter(8);
    const QString folder = folderImport(1, options);
    for (const QString &f : files) {
      // Trigger files get the same two lines of comma text as import files, because in the
      // "trigger extension only" row the trigger is what gets imported.
      writeFile(folder + f, "No,Name\r\n1,Ann\r\n");
    }
    imp::ProcessScheduledImport(1);
    const QStringList log = logLines();
    QCOMPARE(movedNames(log), collected);
    QCOMPARE(filesIn(folder), remaining);
    // Each expected part may stand in any log line, so this loop says nothing about the order of
    // the lines.
    for (const QString &l : lines) {
      QVERIFY2(!lineContaining(log, l).isEmpty(), qPrintable(l));
    }
    // Every collected comma file reached the importer (zip files wait).
    int imported = 0;
    for (const QString &c : collected) {
      // Counts one import per collected file that is not a zip: ORDERS.CSV and orders_2.csv give
      // 2, a.ZIP and b.zip give 0. A collected orders.trg counts as 1, since it was renamed to an
      // import file.
      imported += c.endsWith(QLatin1String("zip"), Qt::CaseInsensitive) ? 0 : 1;
    }
    QCOMPARE(int(recorded_.size()), imported);
  }

  // A file that another program is still writing stays in its folder until
  // it is complete; a later run imports all of it. A finished file is
  // collected at once.
  void fileStillBeingWritten_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("finishedFirst");
    QTest::newRow("held open, not growing") << int(GrowingFile::HeldOpen) << false;
    QTest::newRow("appended line by line") << int(GrowingFile::LineByLine) << false;
    // The control row: the same writer, but finished before the run. It shows that the settle
    // check does not hold back a file that is complete.
    QTest::newRow("finished before the run") << int(GrowingFile::LineByLine) << true;
  }
  void fileStillBeingWritten() {
    QFETCH(int, mode);
    QFETCH(bool, finishedFirst);
    registerImporter(8);
    const QString folder =
        folderImport(1, {{"ImportFileName", "customers"}, {"ImportFileExtension", "csv"}});
    const QString path = folder + QStringLiteral("customers.csv");
    // Well above the pauses between the lines a writer appends.
    const SettleTime settle(500);
    // The 3000 is the number of lines in the complete file, which the checks at the end compare
    // with the records imported.
    GrowingFile writer(path, GrowingFile::Mode(mode), 1600, 3000);
    QVERIFY(writer.started());
    if (finishedFirst) {
      QVERIFY(writer.finish());
    } else {
      // A file left for later is no failure, so the run returns true. Nothing may have entered the
      // work list either, or part of the file would be imported without its end.
      QVERIFY(imp::ProcessScheduledImport(1));
      QVERIFY(recorded_.isEmpty());
      QVERIFY(imp::PendingDataSources().isEmpty());
      QCOMPARE(filesIn(folder), QStringList{"customers.csv"});
      const QStringList log = logLines();
      // Contains() on a list compares whole lines, so this fixes the full wording, including the
      // folder's path. The log is passed along as the message shown when the check fails.
      QVERIFY2(log.contains(QStringLiteral("The file \"customers.csv\" is still being written "
                                           "and stays in \"") +
                            folder + QStringLiteral("\" for a later run")),
               qPrintable(log.join(QLatin1Char('\n'))));
      QVERIFY(lineContaining(log, QStringLiteral("Moving file")).isEmpty());
      // The writer finishes between the two runs, so the second run below finds the complete file
      // in the same folder.
      QVERIFY(writer.finish());
    }
    QVERIFY(imp::ProcessScheduledImport(1));
    QCOMPARE(recorded_.size(), 1);
    QCOMPARE(recorded_.first().lines.size(), 3000);
    // The count alone could be right with the wrong content; the last record shows that the end of
    // the file arrived too.
    QCOMPARE(recorded_.first().lines.last(), QStringLiteral("3000|Name 3000"));
    QVERIFY(filesIn(folder).isEmpty());
  }

  // Mended: the settle wait read the clock twice, for its test and for its
  // pause. Time that passed between the two readings made the pause
  // negative, an endless sleep as an unsigned count of milliseconds, and the
  // run held the queue lock "IQ" for good. A clock that moves on at every
  // reading shows it: every pause stays within 0 to 20 ms and the file is
  // collected.
  void settleWaitWithAClockThatMoves() {
    registerImporter(8);
    const QString folder =
        folderImport(1, {{"ImportFileName", "customers"}, {"ImportFileExtension", "csv"}});
    writeFile(folder + QStringLiteral("customers.csv"), "1,Ann,Oslo\r\n");
    const SettleTime settle(10);
    qint64 now = 0;
    QList<qint64> pauses;
    // Each reading is 7 ms later than the one before. A remaining wait of 3 ms at one reading is
    // therefore -4 ms at the next, which is the case this test has to provoke.
    imp::detail::SetWalkClockForTests({[&] { return now += 7; },
                                       [&](qint64 ms) {
                                         // The pause is kept exactly as asked for, so that a
                                         // negative one is seen below. The clock itself moves by
                                         // the clamped value: it never runs backwards, and the
                                         // wait can still come to an end.
                                         pauses << ms;
                                         now += std::clamp<qint64>(ms, 0, 1000);
                                       }});
    // The clock functions refer to now and pauses. The guard is declared after both and so runs
    // before they are destroyed, even when a check below ends the test early.
    const auto restore = qScopeGuard([] { imp::detail::SetWalkClockForTests({}); });
    QVERIFY(imp::ProcessScheduledImport(1));
    QCOMPARE(recorded_.size(), 1);
    // Without this check the loop below would pass on an empty list, and a run that never waited
    // would look correct.
    QVERIFY(!pauses.isEmpty());
    for (const qint64 ms : std::as_const(pauses)) {
      QVERIFY2(ms >= 0 && ms <= 20, qPrintable(QString::number(ms)));
    }
  }

  // The program's stop while a file settles: the run ends at once and says
  // so, the file stays in its folder (nothing collected, no "still being
  // written" line), and the next run takes it.
  void stopWhileAFileSettles() {
    registerImporter(8);
    const QString folder =
        folderImport(1, {{"ImportFileName", "customers"}, {"ImportFileExtension", "csv"}});
    writeFile(folder + QStringLiteral("customers.csv"), "1,Ann,Oslo\r\n");
    // The settle time is far longer than the test may take. It passes on the test's own clock, and
    // the limit of 5000 ms further down shows that nothing waited for it in real time.
    const SettleTime settle(60000);
    // This has to come before the signal is raised, since the default action of SIGTERM would end
    // the test program.
    service::onStopRequest([] {});
    // Runs on failed checks too, so that neither the stop request nor the note of an early end
    // reaches the tests that follow in the same process.
    const auto reset = qScopeGuard([] {
      service::onStopRequest([] {});
      processstop::clearStoppedEarly();
    });
    qint64 now = 0;
    int pauses = 0;
    // This clock stands still between pauses and moves by exactly the length of each one, so the
    // file cannot settle before the third pause unless the pauses add up to 60000 ms.
    imp::detail::SetWalkClockForTests({[&] { return now; },
                                       [&](qint64 ms) {
                                         now += ms;
                                         // The raise() call returns after the signal handler has
                                         // run, so the stop is already known when the third pause
                                         // ends. The run must not begin a fourth, which the check
                                         // on pauses below confirms.
                                         if (++pauses == 3) {
                                           ::raise(SIGTERM);
                                         }
                                       }});
    const auto restore = qScopeGuard([] { imp::detail::SetWalkClockForTests({}); });
    QElapsedTimer took;
    took.start();
    // A run cut short by the stop returns false, unlike a run that leaves a growing file behind,
    // which returns true.
    QVERIFY(!imp::ProcessScheduledImport(1));
    QVERIFY(took.elapsed() < 5000);
    QCOMPARE(pauses, 3);
    QVERIFY(processstop::stoppedEarly());
    QVERIFY(recorded_.isEmpty());
    QVERIFY(imp::PendingDataSources().isEmpty());
    QCOMPARE(filesIn(folder), QStringList{"customers.csv"});
    const QStringList log = logLines();
    QVERIFY2(log.contains(QStringLiteral("The import stops here as the program ends; the next "
                                         "run imports what is left")),
             qPrintable(log.join(QLatin1Char('\n'))));
    QVERIFY(lineContaining(log, QStringLiteral("still being written")).isEmpty());
    QVERIFY(lineContaining(log, QStringLiteral("Critical")).isEmpty());
    // Before the second run the stop request is taken back and the test's clock is removed. The
    // settle time is set to 0 as well, since waiting out 60000 ms on the real clock would hold up
    // the test.
    service::onStopRequest([] {});
    imp::detail::SetWalkClockForTests({});
    const SettleTime quick(0);
    QVERIFY(imp::ProcessScheduledImport(1));
    QCOMPARE(recorded_.size(), 1);
    QVERIFY(filesIn(folder).isEmpty());
  }

  // The program's stop between two records: the import leaves the source
  // in the work list as a crash there would, the attempt does not count
  // (however often it is stopped, the source is never set aside for it),
  // and the next run imports it.
  void stopBetweenRecords() {
    // The importer, its records and the switch stopAtThird are all local, so the lambda takes them
    // by reference. The last run turns the switch off without registering a new importer.
    QStringList seen;
    bool stopAtThird = true;
    importkinds::Importer importer;
    importer.loadFields = [] {
      ImportFieldCatalogue c;
      c.captions = {QStringLiteral("Customer No*"), QStringLiteral("Name")};
      c.aliases = {QStringLiteral("Customer No"), QStringLiteral("Name")};
      c.helpTexts = {QString(), QString()};
      return c;
    };
    importer.import = [&](const ImportCall &call) {
      // The walk is where the stop takes effect. The loop body has no check of its own: after the
      // raise at record 3, next() returns false and the importer returns normally.
      mod35Import::ImportRecordWalk walk(call);
      while (walk.next()) {
        seen << mod35Import::gImportRecordFields.join(QLatin1Char('|'));
        // Record 3 is already in seen when the signal is raised, hence the expected size of 3 and
        // not 2.
        if (stopAtThird && mod35Import::gImportRecordNumber == 3) {
          ::raise(SIGTERM);
        }
      }
    };
    importkinds::importers().registerImporter(8, importer);
    const QString folder =
        folderImport(1, {{"ImportFileName", "customers"}, {"ImportFileExtension", "csv"}});
    const SettleTime settle(0);
    const auto reset = qScopeGuard([] {
      service::onStopRequest([] {});
      processstop::clearStoppedEarly();
    });
    // Five stops are more than the three failed attempts after which a source goes to the error
    // folder, so a stop counted as an attempt would show here.
    for (int stop = 0; stop < 5; ++stop) {
      service::onStopRequest([] {});
      // The file is written once, in the first round. The later rounds find the folder empty and
      // take the source from the work list.
      if (stop == 0) {
        writeFile(folder + QStringLiteral("customers.csv"),
                  "1,Ann\r\n2,Bo\r\n3,Cy\r\n4,Di\r\n5,Ed\r\n");
      }
      seen.clear();
      // The note of an early end is cleared before each run, so the check after the run speaks of
      // this round and not of the one before.
      processstop::clearStoppedEarly();
      QVERIFY(!imp::ProcessScheduledImport(1));
      QVERIFY(processstop::stoppedEarly());
      QCOMPARE(seen.size(), 3);
      const QList<importsources::DataSourceEntry> pending = imp::PendingDataSources();
      QCOMPARE(pending.size(), 1);
      QCOMPARE(pending.first().attempts, 0);
      // The entry names no intermediate file, and the source file itself is still there, so the
      // next run can convert it anew. Each round therefore starts again at record 1.
      QVERIFY(pending.first().intermediate.isEmpty());
      QVERIFY(QFileInfo::exists(pending.first().path));
    }
    QVERIFY(lineContaining(logLines(), QStringLiteral("Critical")).isEmpty());
    service::onStopRequest([] {});
    stopAtThird = false;
    seen.clear();
    processstop::clearStoppedEarly();
    QVERIFY(imp::ProcessScheduledImport(1));
    QVERIFY(!processstop::stoppedEarly());
    // All five records come in the last run, not just 4 and 5: a stopped import is repeated from
    // the start and does not resume where it ended.
    QCOMPARE(seen.size(), 5);
    QVERIFY(imp::PendingDataSources().isEmpty());
    QVERIFY(QDir(imp::ErrorFolder()).entryList(QDir::Files).isEmpty());
  }

  void folderChecks() {
    registerImporter(8);
    // An empty folder setting is an error that fails the run. The missing subfolder below is
    // different: it is created, and since it then holds no files the run ends successfully.
    option(1, QStringLiteral("DataSourceDiskFolder"), QString());
    QVERIFY(!imp::ProcessScheduledImport(1));
    QVERIFY(logLines().contains(QStringLiteral("Critical Error:Invalid configured drive \"\"")));
    // A missing subfolder on a mounted file system is created.
    const QString folder = newFolder() + QStringLiteral("new/sub/");
    option(1, QStringLiteral("DataSourceDiskFolder"), folder);
    QVERIFY(imp::ProcessScheduledImport(1));
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(logLines().contains(QStringLiteral("No import files found in \"") + folder +
                                QLatin1Char('"')));
  }

  // An importer without a catalogue of its own gets the kind's, matched to
  // the header, and finds its fields by name.
  void kindCatalogue() {
    QList<int> columns;
    importkinds::Importer importer;
    importer.import = [&columns](const ImportCall &call) {
      // ImportFieldColumn() is given a field name but no map, so the call's map has to be put in
      // the global before the lookups.
      mod35Import::gImportFieldMap = call.fieldMap;
      columns << mod35Import::ImportFieldColumn(QStringLiteral("Customer Name"))
              << mod35Import::ImportFieldColumn(QStringLiteral("Tax 1 on Labour"))
              << mod35Import::ImportFieldColumn(QStringLiteral("City"));
    };
    importkinds::importers().registerImporter(8, importer);
    const QString folder = folderImport(
        1, {{"ImportFileName", "*"}, {"ImportFileExtension", "csv"}, {"ImportFileFirstRow", "1"}});
    // The header says Labor 1 and Cust Name where the lookups ask for "Tax 1 on Labour" and
    // "Customer Name", so both have to be found by other names. They stand in columns 1 and 2, and
    // City is absent, which gives the expected 2, 1, 0.
    writeFile(folder + QStringLiteral("cust.csv"), "Labor 1,Cust Name\r\nYes,Ann\r\n");
    QVERIFY(imp::ProcessScheduledImport(1));
    QCOMPARE(columns, (QList<int>{2, 1, 0}));
    QCOMPARE(mod35Import::ImportFields().count(), 76);
  }

  // The importer gets the intermediate file, the header flag, the map and
  // the options; afterwards the source and intermediate files are gone.
  void importerIsGivenTheSource() {
    registerImporter(8);
    // The header will say Place, which is neither the caption nor an alias of the City field. The
    // FieldMatchNameCity option links them, and its capitals show that letter case does not
    // matter.
    const QString folder = folderImport(1, {{"ImportFileName", "*"},
                                            {"ImportFileExtension", "csv"},
                                            {"ImportFileFirstRow", "1"},
                                            {"ImportMode", "2"},
                                            {"UpdateRecordChanged", "0"},
                                            {"FieldMatchNameCity", "PLACE"}});
    // The columns stand in a different order from the catalogue, so a map that merely counted
    // upwards would fail. The comma inside the quotes and the two-byte letter check quoting and
    // UTF-8 on the way through.
    writeFile(folder + QStringLiteral("cust.csv"),
              "Name,\"Cust No\",Place\r\n\"Smith, Ann\",7,\"Ry\xC3\xA5\"\r\n");
    QVERIFY(imp::ProcessScheduledImport(1));
    QCOMPARE(recorded_.size(), 1);
    const Recorded &r = recorded_.first();
    // The header is the first record of the intermediate file. The firstRow flag is what tells the
    // importer that this record holds no data.
    QCOMPARE(r.lines, (QStringList{"Name|Cust No|Place", "Smith, Ann|7|Ryå"}));
    QVERIFY(r.call.firstRow);
    QCOMPARE(r.call.importMode, 2);
    QVERIFY(!r.call.updateRecordChanged);
    // Field 1, "Customer No*", is in column 2 through its alias Cust No; field 2, Name, is in
    // column 1; field 3, City, is in column 3 through the option.
    QCOMPARE(r.call.fieldMap.column(1), 2);
    QCOMPARE(r.call.fieldMap.column(2), 1);
    QCOMPARE(r.call.fieldMap.column(3), 3);
    // A single source is labelled with its name alone. The "Data Source 1 of 3:" form appears when
    // a run has several.
    QCOMPARE(r.label, QStringLiteral("\"cust.csv\" - "));
    QVERIFY(!QFileInfo::exists(r.call.intermediateFile));
    QVERIFY(imp::PendingDataSources().isEmpty());
    const QStringList log = logLines();
    QVERIFY(!lineContaining(log, QStringLiteral("Converting comma-delimited file to "
                                                "intermediate file \""))
                 .isEmpty());
    QVERIFY(log.contains(QStringLiteral("Matching field names")));
    const QString deleting = lineContaining(log, QStringLiteral("Deleting file \""));
    QVERIFY(deleting.endsWith(QStringLiteral("cust.csv\"")));
    // The text before the path, opening quote included, is 15 characters long, and chopped(1)
    // removes the closing quote. What is left is the full path, which must no longer exist.
    QVERIFY(!QFileInfo::exists(deleting.mid(15).chopped(1)));
    QCOMPARE(logCount(3), 0);
  }

  // Without a header the setup's column numbers apply; several sources
  // are labelled with their number.
  void ordinalsAndLabels() {
    registerImporter(8);
    // File type 6 is read as tab-separated text, in which double quotes are ordinary characters:
    // Ann "A" arrives with its quotes. Without ImportFileFirstRow there is no header, so "Field 2"
    // names a column by its number.
    const QString folder = folderImport(1, {{"ImportFileName", "*"},
                                            {"ImportFileExtension", "txt"},
                                            {"ImportFileType", "6"},
                                            {"FieldMatchNameName", "Field 2"}});
    for (const char *name : {"a.txt", "b.txt", "c.txt"}) {
      writeFile(folder + QLatin1String(name), "7\tAnn \"A\"\tRye\r\n");
    }
    QVERIFY(imp::ProcessScheduledImport(1));
    QCOMPARE(recorded_.size(), 3);
    QStringList labels;
    for (const Recorded &r : recorded_) {
      QVERIFY(!r.call.firstRow);
      QCOMPARE(r.call.fieldMap.column(2), 2);
      // A field without a match setting gets column 0, meaning that it is not in the file, even
      // though the first column does hold a number.
      QCOMPARE(r.call.fieldMap.column(1), 0);
      QVERIFY(r.call.updateRecordChanged);
      QCOMPARE(r.lines, QStringList{"7|Ann \"A\"|Rye"});
      // The part up to the colon, as in "Data Source 1 of 3:", is 19 characters long; what follows
      // the number is cut off.
      labels << r.label.left(19);
    }
    QCOMPARE(labels,
             (QStringList{"Data Source 1 of 3:", "Data Source 2 of 3:", "Data Source 3 of 3:"}));
    QVERIFY(logLines().contains(QStringLiteral("Matching field ordinals")));
  }

  // A source whose import fails stays for later runs while the others are
  // imported; after its third attempt it goes to the error folder.
  void failingSourceDoesNotBlockOthers() {
    registerImporter(8);
    const QString folder =
        folderImport(1, {{"ImportFileName", "*"}, {"ImportFileExtension", "csv"}});
    writeFile(folder + QStringLiteral("bad.csv"), "1,x\r\n");
    writeFile(folder + QStringLiteral("good.csv"), "2,y\r\n");
    // Looks at the first line of the intermediate file to decide which source fails: the one from
    // bad.csv ends in x, the one from good.csv in y.
    fail_ = [](const ImportCall &call) {
      importfile::Reader r;
      r.open(call.intermediateFile);
      if (r.nextLine().endsWith(QLatin1Char('x'))) {
        // The statement is set before the throw so that the log entry for the error can carry it;
        // the query below expects it in LogDetails next to error number 3021.
        imp::SetLastSQL(QStringLiteral("SELECT CustNo FROM Customers"));
        throw rt::RuntimeError(3021, QStringLiteral("No current record."));
      }
    };
    // One failed source makes the whole run return false, although good.csv was imported in the
    // same run.
    QVERIFY(!imp::ProcessScheduledImport(1));
    QCOMPARE(recorded_.size(), 1);
    QCOMPARE(recorded_.first().lines, QStringList{"2|y"});
    ado::Recordset rs = gShopConnection.OpenReadOnly(QStringLiteral(
        "SELECT LogErrNo,LogDetails FROM VavarazoRozezuvLog WHERE LogMessage='Critical Error: "
        "No current record.'"));
    QVERIFY(!rs.Eof());
    QCOMPARE(rt::CLng(rs.value(0)), 3021);
    QCOMPARE(rt::TextOf(rs.value(1)), QStringLiteral("SELECT CustNo FROM Customers"));
    QList<importsources::DataSourceEntry> pending = imp::PendingDataSources();
    QCOMPARE(pending.size(), 1);
    // The attempts go 1, 2, 3 over the three runs. The file is still in its place after the second
    // and leaves the work list with the third.
    QCOMPARE(pending.first().attempts, 1);
    const QString kept = pending.first().path;
    QVERIFY(QFileInfo::exists(kept));

    QVERIFY(!imp::ProcessScheduledImport(1));
    QVERIFY(QFileInfo::exists(kept));
    QVERIFY(!imp::ProcessScheduledImport(1));
    QVERIFY(imp::PendingDataSources().isEmpty());
    QVERIFY(!QFileInfo::exists(kept));
    // In the error folder the file has its original name again, without the stamp that names in
    // the work folder begin with.
    QVERIFY(QFileInfo::exists(imp::ErrorFolder() + QStringLiteral("bad.csv")));
    QVERIFY(!lineContaining(logLines(),
                            QStringLiteral("Critical Error: The import of \"bad.csv\" "
                                           "failed 3 times at record 1; 0 records were imported; "
                                           "the file was moved to"))
                 .isEmpty());
    // Still one entry after three runs: good.csv was done in the first and is not imported again
    // while bad.csv is retried.
    QCOMPARE(recorded_.size(), 1);
    // The next run has nothing left to do.
    QVERIFY(imp::ProcessScheduledImport(1));
  }

  // Kinds without an importer and file types without a converter are
  // refused with a critical line; the file stays and the run fails.
  void refusedSources_data() {
    QTest::addColumn<bool>("withImporter");
    QTest::addColumn<QString>("fileType");
    QTest::addColumn<QString>("line");
    QTest::newRow("no importer") << false << "0"
                                 << "Critical Error: There is no importer for import type 8 "
                                    "(Customers): \"in.dat\" is kept for a later run";
    // This row and the next register the importer, so the refusal can come from nothing but the
    // file type. The first row does the reverse, with file type 0 and no importer.
    QTest::newRow("Excel file") << true << "5"
                                << "Critical Error: Microsoft Excel files cannot be converted "
                                   "by this version of the program: \"in.dat\" is kept for a "
                                   "later run";
    QTest::newRow("field-delimited file") << true << "2"
                                          << "Critical Error: Field-delimited files cannot be "
                                             "converted by this version of the program: "
                                             "\"in.dat\" is kept for a later run";
  }
  void refusedSources() {
    QFETCH(bool, withImporter);
    QFETCH(QString, fileType);
    QFETCH(QString, line);
    if (withImporter) {
      registerImporter(8);
    }
    const QString folder = folderImport(
        1,
        {{"ImportFileName", "in"}, {"ImportFileExtension", "dat"}, {"ImportFileType", fileType}});
    writeFile(folder + QStringLiteral("in.dat"), "1,2\r\n");
    QVERIFY(!imp::ProcessScheduledImport(1));
    QVERIFY2(logLines().contains(line), qPrintable(logLines().join(QLatin1Char('\n'))));
    // A refused source is already collected, so it waits in the work list and not in its original
    // folder.
    QCOMPARE(imp::PendingDataSources().size(), 1);
    QVERIFY(QFileInfo::exists(imp::PendingDataSources().first().path));
    QVERIFY(recorded_.isEmpty());
  }

  // A file that cannot be read as it stands goes to the error folder at
  // once, without its importer, and the other sources go on.
  void malformedFileGoesToErrorFolder() {
    registerImporter(8);
    const QString folder =
        folderImport(1, {{"ImportFileName", "*"}, {"ImportFileExtension", "csv"}});
    writeFile(folder + QStringLiteral("open.csv"), "1,\"never closed\r\n2,x\r\n");
    writeFile(folder + QStringLiteral("fine.csv"), "3,y\r\n");
    QVERIFY(!imp::ProcessScheduledImport(1));
    QCOMPARE(recorded_.size(), 1);
    QCOMPARE(recorded_.first().lines, QStringList{"3|y"});
    // The list is empty after a single run: a malformed file is not retried three times like one
    // whose import fails.
    QVERIFY(imp::PendingDataSources().isEmpty());
    QVERIFY(QFileInfo::exists(imp::ErrorFolder() + QStringLiteral("open.csv")));
    const QStringList log = logLines();
    QVERIFY(log.contains(QStringLiteral("Data Error: The double quote that opens a value on line "
                                        "1 of \"open.csv\" is never closed; the file is not "
                                        "imported")));
    QVERIFY(!lineContaining(log, QStringLiteral("Critical Error: The file \"open.csv\" cannot be "
                                                "imported as it stands; the file was moved to"))
                 .isEmpty());
  }

  // A source kept after a failed run of one import waits for that import:
  // the runs of imports of other kinds, due meanwhile, neither import it nor
  // count attempts of it, and its own import's next run imports it.
  void keptSourceWaitsForItsOwnImport() {
    registerImporter(8);
    registerImporter(9);
    registerImporter(10);
    const QString customers =
        folderImport(1, {{"ImportFileName", "customers"}, {"ImportFileExtension", "csv"}}, 8);
    const QString invoices =
        folderImport(2, {{"ImportFileName", "*"}, {"ImportFileExtension", "csv"}}, 9);
    const QString orders = folderImport(
        3, {{"ImportFileName", "*"}, {"ImportFileExtension", "txt"}, {"ImportFileType", "6"}}, 10);
    writeFile(customers + QStringLiteral("customers.csv"), "1,Ann\r\n");
    fail_ = [](const ImportCall &) {
      throw rt::RuntimeError(5, QStringLiteral("The customer number series is empty"));
    };
    QVERIFY(!imp::ProcessScheduledImport(1));
    // The failure is switched off before imports 2 and 3 run, since they share fail_ and have to
    // succeed.
    fail_ = nullptr;
    QCOMPARE(imp::PendingDataSources().size(), 1);
    const importsources::DataSourceEntry kept = imp::PendingDataSources().first();
    QCOMPARE(kept.attempts, 1);
    // The first run named customers.csv in the log. Clearing it lets the check below prove that
    // the other imports' runs do not mention the file.
    clearLog();
    // Three rounds with two runs each give the 6 records expected below. They would also be enough
    // to reach the limit of three attempts if foreign runs counted.
    for (int round = 0; round < 3; ++round) {
      writeFile(invoices + QStringLiteral("inv%1.csv").arg(round), "7,Inv\r\n");
      writeFile(orders + QStringLiteral("ro%1.txt").arg(round), "8\tRO\r\n");
      QVERIFY(imp::ProcessScheduledImport(2));
      QVERIFY(imp::ProcessScheduledImport(3));
      imp::ForgetDataSourcesForTests(); // as a program started again
    }
    const QStringList log = logLines();
    QVERIFY2(lineContaining(log, QStringLiteral("customers.csv")).isEmpty(),
             qPrintable(log.join(QLatin1Char('\n'))));
    QCOMPARE(logCount(3), 0);
    QCOMPARE(recorded_.size(), 6);
    for (const Recorded &r : std::as_const(recorded_)) {
      QVERIFY(r.importType == 9 || r.importType == 10);
      QVERIFY(r.lines == QStringList{"7|Inv"} || r.lines == QStringList{"8|RO"});
    }
    QCOMPARE(imp::PendingDataSources().size(), 1);
    QCOMPARE(imp::PendingDataSources().first().path, kept.path);
    QCOMPARE(imp::PendingDataSources().first().importKey, 1);
    QCOMPARE(imp::PendingDataSources().first().attempts, 1);
    QVERIFY(QFileInfo::exists(kept.path));
    QVERIFY(filesIn(imp::ErrorFolder()).isEmpty());

    QVERIFY(imp::ProcessScheduledImport(1));
    QCOMPARE(recorded_.size(), 7);
    QCOMPARE(recorded_.last().importType, 8);
    QCOMPARE(recorded_.last().lines, QStringList{"1|Ann"});
    QVERIFY(imp::PendingDataSources().isEmpty());
  }

  // A stored list whose entries do not say which import collected them:
  // each is taken by the first import that would have collected it, the
  // rest wait.
  void entriesWithoutTheirImport() {
    registerImporter(8);
    registerImporter(9);
    folderImport(1, {{"ImportFileName", "cust*"}, {"ImportFileExtension", "csv"}}, 8);
    folderImport(
        2, {{"ImportFileName", "*"}, {"ImportFileExtension", "txt"}, {"ImportFileType", "6"}}, 9);
    // Drops the last part of the list file's path, leaving its folder: /a/b/list.json becomes
    // /a/b, and the slash is added again for the names that follow.
    const QString work =
        imp::DataSourceListFile().section(QLatin1Char('/'), 0, -2) + QLatin1Char('/');
    const QString csv = work + imp::UniqueFileStamp() + QStringLiteral("customers.csv");
    const QString txt = work + imp::UniqueFileStamp() + QStringLiteral("orders.txt");
    const QString other = work + imp::UniqueFileStamp() + QStringLiteral("parts.dat");
    writeFile(csv, "1,Ann\r\n");
    writeFile(txt, "2\tRO\r\n");
    writeFile(other, "3,P\r\n");
    // The entries carry no key, so they load with importKey 0. The paths are filled in by one
    // arg() call with three values, which does not look for place markers inside a path it has
    // just inserted.
    writeFile(imp::DataSourceListFile(),
              QStringLiteral("[{\"kind\":\"file\",\"path\":\"%1\",\"attempts\":1},"
                             "{\"kind\":\"file\",\"path\":\"%2\",\"attempts\":0},"
                             "{\"kind\":\"file\",\"path\":\"%3\",\"attempts\":0}]")
                  .arg(csv, txt, other)
                  .toUtf8());
    // The list was written behind the program's back. Forgetting the one in memory makes the next
    // run read this file.
    imp::ForgetDataSourcesForTests();
    // Import 2 runs first although the customers.csv entry stands first in the list. It takes just
    // orders.txt, the one name its *.txt pattern fits, and leaves the other two.
    QVERIFY(imp::ProcessScheduledImport(2));
    QCOMPARE(recorded_.size(), 1);
    QCOMPARE(recorded_[0].importType, 9);
    QCOMPARE(recorded_[0].lines, QStringList{"2|RO"});
    QCOMPARE(imp::PendingDataSources().size(), 2);
    QVERIFY(lineContaining(logLines(), QStringLiteral("customers.csv")).isEmpty());
    QVERIFY(imp::ProcessScheduledImport(1));
    QCOMPARE(recorded_.size(), 2);
    QCOMPARE(recorded_[1].importType, 8);
    QCOMPARE(recorded_[1].lines, QStringList{"1|Ann"});
    QVERIFY(logLines().contains(QStringLiteral(
        "The collected source \"customers.csv\" was stored without its import and is imported "
        "by this import")));
    // A file no import would collect stays for one that would.
    QCOMPARE(imp::PendingDataSources().size(), 1);
    // No pattern here fits parts.dat: import 1 wants cust*.csv and import 2 wants *.txt. The entry
    // stays as it was, with key 0.
    QCOMPARE(imp::PendingDataSources().first().path, other);
    QCOMPARE(imp::PendingDataSources().first().importKey, 0);
  }

  // The work list on a full disk: its save fails with a clear error and the
  // stored list keeps its entries, so no collected source is forgotten.
  void workListKeptWholeOnAFullDisk() {
    const QString folder = newFolder(QStringLiteral("full"));
    mdrtest::SmallDisk disk;
    // Where the small disk cannot be mounted the test is skipped with the reason, since on an
    // ordinary disk the save would succeed.
    if (!disk.mount(folder, QStringLiteral("64k"))) {
      QSKIP(qPrintable(disk.why()));
    }
    const QString file = folder + QStringLiteral("DataSources.json");
    importsources::DataSourceEntry kept;
    kept.importKey = 1;
    kept.path = folder + QStringLiteral("customers.csv");
    // This first save happens while there is still room. It is the list that has to survive the
    // failed save below.
    importsources::Save(file, {kept});
    QVERIFY(disk.fill());
    QList<importsources::DataSourceEntry> more;
    // Fifty entries make the new list many times longer than the stored one, so it needs room that
    // the filled disk does not have.
    for (int i = 0; i < 50; ++i) {
      importsources::DataSourceEntry e = kept;
      e.path = folder + QStringLiteral("orders%1.csv").arg(i);
      more << e;
    }
    QVERIFY_THROWS_EXCEPTION(rt::RuntimeError, importsources::Save(file, more));
    QCOMPARE(importsources::Load(file), QList<importsources::DataSourceEntry>{kept});
  }

  // An entry of an import deleted since it was collected is taken by an
  // import that would collect it; an entry of an import still set up waits
  // for it.
  void entriesOfADeletedImport() {
    registerImporter(8);
    // The pattern cust*.csv fits both customers.csv and customers2.csv, so the name cannot be what
    // holds the second entry back from import 1. It is held back by its key 3, an import that
    // still exists, whereas no import has key 7.
    folderImport(1, {{"ImportFileName", "cust*"}, {"ImportFileExtension", "csv"}}, 8);
    folderImport(3, {{"ImportFileName", "*"}, {"ImportFileExtension", "csv"}}, 8);
    const QString work =
        imp::DataSourceListFile().section(QLatin1Char('/'), 0, -2) + QLatin1Char('/');
    const QString gone = work + imp::UniqueFileStamp() + QStringLiteral("customers.csv");
    const QString kept = work + imp::UniqueFileStamp() + QStringLiteral("customers2.csv");
    writeFile(gone, "1,Ann\r\n");
    writeFile(kept, "2,Bob\r\n");
    writeFile(imp::DataSourceListFile(),
              QStringLiteral("[{\"kind\":\"file\",\"path\":\"%1\",\"key\":7},"
                             "{\"kind\":\"file\",\"path\":\"%2\",\"key\":3}]")
                  .arg(gone, kept)
                  .toUtf8());
    imp::ForgetDataSourcesForTests();
    QVERIFY(imp::ProcessScheduledImport(1));
    QCOMPARE(recorded_.size(), 1);
    QCOMPARE(recorded_[0].lines, QStringList{"1|Ann"});
    QVERIFY(logLines().contains(
        QStringLiteral("The collected source \"customers.csv\" was left by an import that no "
                       "longer exists and is imported by this import")));
    QCOMPARE(imp::PendingDataSources().size(), 1);
    QCOMPARE(imp::PendingDataSources().first().path, kept);
    QCOMPARE(imp::PendingDataSources().first().importKey, 3);
  }

  // Sources left by a failed run survive a restart: a run of another import
  // leaves them, and the next run of their own import imports them.
  void leftoversSurviveARestart() {
    registerImporter(8);
    registerImporter(9);
    const QString first =
        folderImport(1, {{"ImportFileName", "*"}, {"ImportFileExtension", "csv"}}, 8);
    writeFile(first + QStringLiteral("left.csv"), "1,left\r\n");
    fail_ = [](const ImportCall &) { throw rt::RuntimeError(5, QStringLiteral("stopped")); };
    QVERIFY(!imp::ProcessScheduledImport(1));
    // The failed entry has to come back from the stored list, with the key of its import, for the
    // checks below to hold.
    imp::ForgetDataSourcesForTests(); // as a program started again
    fail_ = nullptr;
    const QString second = folderImport(
        2, {{"ImportFileName", "*"}, {"ImportFileExtension", "txt"}, {"ImportFileType", "6"}}, 9);
    writeFile(second + QStringLiteral("new.txt"), "2\tnew\r\n");
    QVERIFY(imp::ProcessScheduledImport(2));
    QCOMPARE(recorded_.size(), 1);
    QCOMPARE(recorded_[0].importType, 9);
    QCOMPARE(recorded_[0].lines, QStringList{"2|new"});
    QCOMPARE(imp::PendingDataSources().size(), 1);
    // The list is forgotten a second time, so the entry must also have survived whatever the run
    // of import 2 stored.
    imp::ForgetDataSourcesForTests();
    QVERIFY(imp::ProcessScheduledImport(1));
    QCOMPARE(recorded_.size(), 2);
    QCOMPARE(recorded_[1].importType, 8);
    QCOMPARE(recorded_[1].lines, QStringList{"1|left"});
    QVERIFY(imp::PendingDataSources().isEmpty());
  }

  // A program stopped while it moved a file in, after the copy into the
  // work folder, started again: the copy is imported when the source is
  // still there (which then goes), or when this copy was removing the source
  // itself (the file could not be kept in the shop); a copy never kept whose
  // source is gone is left to the copy of the program that took the source.
  void moveCutOffAfterTheCopy_data() {
    QTest::addColumn<bool>("sourceThere");
    QTest::addColumn<bool>("removing");
    QTest::addColumn<bool>("imported");
    QTest::newRow("source still there") << true << false << true;
    QTest::newRow("source gone to another copy") << false << false << false;
    QTest::newRow("source being removed by this copy") << false << true << true;
  }
  void moveCutOffAfterTheCopy() {
    QFETCH(bool, sourceThere);
    QFETCH(bool, removing);
    QFETCH(bool, imported);
    registerImporter(8);
    const QString folder =
        folderImport(1, {{"ImportFileName", "*"}, {"ImportFileExtension", "csv"}});
    // The entry is built by hand as the interrupted move would have left it: the copy is in the
    // work folder and origin names the file it came from.
    importsources::DataSourceEntry e;
    e.importKey = 1;
    e.path = QFileInfo(imp::DataSourceListFile()).path() + QLatin1Char('/') +
             imp::UniqueFileStamp() + QStringLiteral("moved.csv");
    e.origin = folder + QStringLiteral("moved.csv");
    writeFile(e.path, "1,moved\r\n");
    writeFile(e.origin, "1,moved\r\n");
    const QFileInfo source(e.origin);
    // Size and time are taken while the source still exists. The removal below has to come after
    // this, because a missing file would report a size of 0.
    e.originSize = source.size();
    e.originModified = source.lastModified().toMSecsSinceEpoch();
    e.removingOrigin = removing;
    if (!sourceThere) {
      QVERIFY(QFile::remove(e.origin));
    }
    imp::AppendDataSource(e);
    imp::ForgetDataSourcesForTests(); // as a program started again
    // The run succeeds in all three rows. Leaving the file to the other copy of the program is not
    // counted as a failure.
    QVERIFY(imp::ProcessScheduledImport(1));
    QCOMPARE(recorded_.size(), imported ? 1 : 0);
    // In the first row this matters most: the source was still in the folder and has to be
    // removed, not collected again, and the single entry in recorded_ confirms it.
    QVERIFY(filesIn(folder).isEmpty());
    QVERIFY(!QFileInfo::exists(e.path));
    QVERIFY(imp::PendingDataSources().isEmpty());
    // The message has to appear in exactly the row that imports nothing, so the check compares its
    // presence with the opposite of imported.
    QCOMPARE(logLines().contains(QStringLiteral("The collected file \"") + e.origin +
                                 QStringLiteral("\" was collected from its source by another "
                                                "copy of the program while this copy was "
                                                "stopped moving it in; this copy leaves its "
                                                "copy of it")),
             !imported);
  }

  // The SQL-table source and a message body kept as its own file.
  void tableAndBodySources() {
    registerImporter(8);
    option(1, QStringLiteral("DataSourceType"), QStringLiteral("4"));
    option(1, QStringLiteral("ImportProcessID"), QStringLiteral("8"));
    const QString body = newFolder() + QStringLiteral("body.txt");
    // The indented third line has no name and colon of its own, so it continues the value of Name.
    // The record expected below holds it after a carriage return: Ann, then Lee with its two
    // spaces.
    writeFile(body, "Cust No: 12\r\nName: Ann\r\n  Lee\r\n");
    importsources::DataSourceEntry e;
    e.importKey = 1;
    e.kind = importsources::SourceKind::Body;
    e.path = mod35ScheduledImports::DataSourceListFile().section(QLatin1Char('/'), 0, -2) +
             QStringLiteral("/") + imp::UniqueFileStamp() + QStringLiteral("message.txt");
    QVERIFY(QFile::copy(body, e.path));
    imp::AppendDataSource(e);
    QVERIFY(imp::ProcessScheduledImport(1));
    // The stored message body comes first and the table set up in the options second, which is why
    // the labels say 1 of 2 and 2 of 2.
    QCOMPARE(recorded_.size(), 2);
    QCOMPARE(recorded_[0].label, QStringLiteral("Data Source 1 of 2: E-mail Message Body: "));
    QCOMPARE(recorded_[0].lines, (QStringList{"Cust No|Name", "12|Ann\r  Lee"}));
    QVERIFY(recorded_[0].call.firstRow);
    QCOMPARE(recorded_[0].call.fieldMap.column(1), 1);
    QCOMPARE(recorded_[1].label, QStringLiteral("Data Source 2 of 2: SQL Server Table: "));
    // The importer is called for the empty table as well, with a file that holds no records and no
    // header.
    QVERIFY(recorded_[1].lines.isEmpty());
    QVERIFY(!recorded_[1].call.firstRow);
    QVERIFY(!QFileInfo::exists(e.path));
    QVERIFY(logLines().contains(
        QStringLiteral("Warning: The SQL server table source holds nothing to import")));
  }

  void uniqueFileStamp() {
    const QString a = imp::UniqueFileStamp();
    const QString b = imp::UniqueFileStamp();
    // The 18 characters are the leading 20 and the 16 digits that the expression asks for.
    QCOMPARE(a.size(), 18);
    QVERIFY(QRegularExpression(QStringLiteral("^20\\d{16}$")).match(a).hasMatch());
    // The last four digits count up by one from call to call and start again after 9999: (9999 +
    // 1) % 10000 is 0, which is what 0000 reads as.
    QCOMPARE((a.right(4).toInt() + 1) % 10000, b.right(4).toInt());
  }

  // Through the queue runner, as the program registers the process.
  void runsFromTheQueue() {
    registerImporter(8);
    const QString folder =
        folderImport(3, {{"ImportFileName", "*"}, {"ImportFileExtension", "csv"}});
    writeFile(folder + QStringLiteral("q.csv"), "1,q\r\n");
    gCurrentProcessID = 0;
    // The process key 3 in this row is the key given to folderImport(), which is how the runner
    // reaches the import's options. The next time lies one day in the past, so the process is
    // already due.
    gShopConnection.Execute(
        QStringLiteral("INSERT INTO VavarazoRozezuvQueue (IUQID,IUQType,IUQDesc,IUQProcessKey,"
                       "IUQStatus,IUQLogLevel,IUQNextTime) VALUES (%1,7,'Customer Import',3,5,2,")
            .arg(kProcessId) +
        mod35General::SQLDateTime(rt::Variant::fromDate(rt::Now() - 1)) + QStringLiteral(")"));
    mdrapp::ProcessRunnerTable table;
    imp::RegisterProcessRunner(table);
    // The flag is global, so it is set just for the one timer call and taken back before any check
    // can end the test.
    gRunningAsService = true;
    mdrapp::QueueRunner runner(shop_.window(), shop_.services(), table);
    // The timer's function is called directly, so the queue is worked through here and now without
    // waiting for a timer to fire.
    runner.timProcess_Timer();
    gRunningAsService = false;
    QCOMPARE(recorded_.size(), 1);
    QVERIFY(logLines().contains(QStringLiteral("Process Completed Successfully: Customer Import")));
  }
};

MDR_TEST(tst_ScheduledImportRun)
#include "tst_ScheduledImportRun.moc"
