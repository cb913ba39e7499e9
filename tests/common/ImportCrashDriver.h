#pragma once
// Runs the program as the service on a scratch shop through the import of
// one large source file and cuts it off with SIGKILL at random points of
// the import, starting it again each time, until the source is done; then
// counts what reached the shop: every record of the file exactly once, no
// source set aside. Header only: the crash test (tests/mdrinet) and the
// crash soak (bench/) share it. The caller's environment gives the program
// its folders (the test runner's scratch roots); the program is started with
// that environment, as the service, on the offscreen platform.

#include "ProgressDeadline.h"
#include "core/Variant.h"
#include "database/Ado.h"
#include "database/ShopSchema.h"
#include "database/mod35General.h"
#include "environment/clsMDRFileFolders.h"
#include "environment/clsMDRRegistrySettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <csignal>
#include <functional>
#include <sys/prctl.h>

namespace importcrash {

// One import kind as the driver feeds it.
struct Kind {
  QString name;
  int importType = 0;
  QString mode; // ImportMode; empty keeps the kind's default
  // Enough records that the test's kills all fall into the import (a kind
  // that stores its records in groups runs through a few hundred a run).
  int records = 2000;
  QByteArray header;
  // Record i (from 1) as a line of the file, without its line end.
  std::function<QByteArray(int)> record;
  // What the records become: one row per record imported, its key first.
  QString keysSql;
  // The key that record i gives that row.
  std::function<QString(int)> key;
  // The rows the import counts while it runs (to cut it off in the middle).
  QString countSql;
  // Rows the kind needs in the shop before its import (records: the count).
  std::function<void(ado::Connection &, int records)> prepare;
  // How many rows the import left unfinished once the source is done (the
  // work after the last record that also covers the runs cut off); empty
  // when the kind has none.
  QString unfinishedSql;
};

// The shop the program opens.
struct Shop {
  int format = 1; // 1 embedded file, 3 MySQL/MariaDB
  QString path;   // the embedded file
  // MySQL: the driver's own connection text, the server as the program's
  // settings name it (host:port), the database without "MDR_", log-in.
  QString connectionText;
  QString server;
  QString database;
  QString user;
  QString password;
};

struct Result {
  int records = 0;
  int kills = 0;
  int starts = 0;
  int duplicates = 0;
  int missing = 0;
  int setAside = 0;
  int resumedLines = 0;
  int marksLeft = -1;
  int unfinished = 0;     // Kind::unfinishedSql once the drive is over
  qint64 killPhaseMs = 0; // from the first start to the last kill
  qint64 totalMs = 0;
  QString lastResume;     // the last "Resuming the import ..." line
  QString lastCompletion; // the last "Completed importing ..." line
  QString failure;        // why the drive could not finish
  QString output;         // the last copy's own output, for a failure
};

inline ado::Connection openShop(const Shop &shop) {
  ado::Connection c;
  if (shop.format == 1) {
    c.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + shop.path, 1);
  } else {
    c.Open(shop.connectionText, shop.format);
  }
  return c;
}

inline int number(ado::Connection &c, const QString &sql) {
  ado::Recordset rs = c.OpenReadOnly(sql);
  return rs.Eof() || rs.value(0).isNull() ? 0 : rt::CLng(rs.value(0));
}

// The number, or `otherwise` while the shop cannot answer (busy with the
// copies at work: asked again).
inline int numberOr(ado::Connection &c, const QString &sql, int otherwise = -1) {
  try {
    return number(c, sql);
  } catch (const std::exception &) {
    return otherwise;
  }
}

// The kind's source of `records` records as "crash.csv" in `drop`, come
// whole into the folder: the program never sees half of it. False when it
// cannot be written.
inline bool writeSource(const Kind &kind, int records, const QString &drop) {
  QByteArray bytes = kind.header + "\r\n";
  for (int i = 1; i <= records; ++i) {
    bytes += kind.record(i) + "\r\n";
  }
  QFile f(drop + QStringLiteral("crash.part"));
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
    return false;
  }
  f.close();
  return QFile::rename(drop + QStringLiteral("crash.part"), drop + QStringLiteral("crash.csv"));
}

inline QString quoted(const QString &text, int format) {
  return QLatin1Char('\'') + mod35General::QuoteSQLText(text, format) + QLatin1Char('\'');
}

// The scheduled import of the kind from `drop`, every minute, due now.
inline void addImport(ado::Connection &db, int format, const Kind &kind, const QString &drop) {
  db.Execute(
      QStringLiteral("INSERT INTO ScheduledImports (ImpName,ImpDesc,ImpImportProcessID) "
                     "VALUES (%1,%2,%3)")
          .arg(quoted(kind.name, format), quoted(kind.name + QStringLiteral(" Import"), format))
          .arg(kind.importType));
  const int key = number(db, QStringLiteral("SELECT MAX(ImpKey) FROM ScheduledImports"));
  QList<QPair<QString, QString>> options = {{"TriggerType", "1"},
                                            {"DataSourceType", "0"},
                                            {"DataSourceDiskFolder", drop},
                                            {"ImportFileName", "crash*"},
                                            {"ImportFileExtension", "csv"},
                                            {"ImportFileFirstRow", "1"},
                                            {"ImportProcessID", QString::number(kind.importType)}};
  if (!kind.mode.isEmpty()) {
    options.append({"ImportMode", kind.mode});
  }
  for (const auto &o : options) {
    db.Execute(QStringLiteral("INSERT INTO ImportOptions (ImpKey,ImpProperty,ImpValue) "
                              "VALUES (%1,'%2',%3)")
                   .arg(key)
                   .arg(o.first, quoted(o.second, format)));
  }
  const int id = number(db, QStringLiteral("SELECT MAX(IUQID) FROM VavarazoRozezuvQueue")) + 1;
  db.Execute(
      QStringLiteral("INSERT INTO VavarazoRozezuvQueue "
                     "(IUQID,IUQType,IUQDesc,IUQProcessKey,IUQStatus,IUQLogLevel,"
                     "IUQNextTime) VALUES (%1,7,%2,%3,5,1,%4)")
          .arg(id)
          .arg(quoted(kind.name + QStringLiteral(" Import"), format))
          .arg(key)
          .arg(mod35General::SQLDateTime(rt::Variant::fromDate(rt::Now() - 1.0 / 1440), format)));
}

// Whether the program has nothing of the source left: the folder is empty
// and the work list holds no entry.
inline bool sourceDone(const QString &drop) {
  if (!QDir(drop).entryList(QDir::Files).isEmpty()) {
    return false;
  }
  QFile list(gMDRFileFolders().TempRoot() + QStringLiteral("ImportDataSources.json"));
  if (!list.exists()) {
    return true;
  }
  if (!list.open(QIODevice::ReadOnly)) {
    return false;
  }
  const QJsonDocument doc = QJsonDocument::fromJson(list.readAll());
  return doc.isArray() && doc.array().isEmpty();
}

// How long the drive waits on an import that gets no further.
constexpr int kStallSeconds = 180;

// Drives the import of `records` records of the kind through at least
// `kills` cut-offs (and as many more as `maxKills` allows while records are
// left). `work` is a folder of the caller's for the source.
inline Result drive(const Kind &kind, const Shop &shop, const QString &program, const QString &work,
                    int records, int kills, int maxKills = -1) {
  Result r;
  r.records = records;
  if (maxKills < kills) {
    maxKills = kills;
  }
  const QString drop = QDir(work).absoluteFilePath(QStringLiteral("drop")) + QLatin1Char('/');
  QDir().mkpath(drop);
  {
    ado::Connection db = openShop(shop);
    if (kind.prepare) {
      kind.prepare(db, records);
    }
    addImport(db, shop.format, kind, drop);
    db.Close();
  }
  clsMDRRegistrySettings &settings = gMDRRegistrySettings();
  settings.setWillDelayVavarazoRozezuvServiceStartup(false);
  if (shop.format == 1) {
    settings.setRecentFile(0, QStringLiteral("MDR|") + shop.path);
  } else {
    settings.setMySQLConnectionType(1);
    settings.setSQLUserName(shop.server, shop.user);
    settings.setSQLPassword(shop.server, shop.password);
    settings.setRecentFile(0, QStringLiteral("MYS|\\\\") + shop.server + QLatin1Char('\\') +
                                  shop.database);
  }
  if (!writeSource(kind, records, drop)) {
    r.failure = QStringLiteral("cannot write the source");
    return r;
  }

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("MDR_RUNNING_AS_SERVICE"), QStringLiteral("1"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  QRandomGenerator random(quint32(QDateTime::currentMSecsSinceEpoch()));
  ado::Connection watch = openShop(shop);
  auto count = [&] { return numberOr(watch, kind.countSql); };

  // The drive takes as long as the machine needs: it ends only when the
  // import gets no further for kStallSeconds (no record stored, none of the
  // work after the last record done, no copy started), be it in one copy or
  // across several.
  auto unfinished = [&] {
    return kind.unfinishedSql.isEmpty() ? 0 : numberOr(watch, kind.unfinishedSql);
  };
  mdrtest::ProgressDeadline progress(kStallSeconds);
  bool finished = false;
  while (!finished && !progress.stalled()) {
    QProcess copy;
    copy.setProcessEnvironment(env);
    copy.setProcessChannelMode(QProcess::MergedChannels);
    // A drive cut off itself (the crash soak stopped by hand) ends its copy.
    copy.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    copy.start(program, QStringList());
    if (!copy.waitForStarted(10000)) {
      r.failure = QStringLiteral("the program did not start");
      break;
    }
    ++r.starts;
    const int before = count();
    bool cut = false;
    // What moves the drive on in this copy; its start counts as progress
    // (a copy that stores nothing is ended once it has stalled).
    progress.note();
    int stored = before, left = -1;
    QElapsedTimer leftAsked;
    while (copy.state() == QProcess::Running) {
      copy.waitForReadyRead(10);
      r.output += QString::fromLocal8Bit(copy.readAll());
      r.output = r.output.right(20000);
      const int now = count();
      if (r.kills < maxKills && now > before && now >= 0 && now < records) {
        // In the middle of the import: somewhere in the next few records.
        QThread::msleep(random.bounded(60));
        copy.kill();
        copy.waitForFinished(10000);
        ++r.kills;
        r.killPhaseMs = progress.elapsedMs();
        cut = true;
        break;
      }
      if (now >= records && sourceDone(drop)) {
        finished = true;
        break;
      }
      // A busy shop answers nothing new; the work after the last record is
      // asked after once a second.
      stored = now >= 0 ? now : stored;
      if (now >= records && (!leftAsked.isValid() || leftAsked.elapsed() > 1000)) {
        const int l = unfinished();
        left = l >= 0 ? l : left;
        leftAsked.start();
      }
      if (!progress.moved(QVariantList{stored, left})) {
        break;
      }
    }
    if (!cut && copy.state() == QProcess::Running) {
      copy.terminate();
      if (!copy.waitForFinished(60000)) {
        copy.kill();
        copy.waitForFinished(10000);
      }
    }
    r.output += QString::fromLocal8Bit(copy.readAll());
    if (!cut && !finished) {
      if (progress.stalled()) {
        r.failure = QStringLiteral("the import did not finish: ") + progress.why();
      } else if (copy.exitStatus() != QProcess::NormalExit ||
                 copy.state() != QProcess::NotRunning) {
        r.failure = QStringLiteral("the program ended by itself");
      } else {
        r.failure = QStringLiteral("the import did not finish");
      }
      break;
    }
  }
  if (!finished && r.failure.isEmpty()) {
    r.failure = QStringLiteral("the import did not finish in time");
  }
  watch.Close();
  r.totalMs = progress.elapsedMs();

  ado::Connection db = openShop(shop);
  QHash<QString, int> found;
  ado::Recordset rs = db.OpenReadOnly(kind.keysSql);
  for (; !rs.Eof(); rs.MoveNext()) {
    ++found[rt::TextOf(rs.value(0))];
  }
  for (int i = 1; i <= records; ++i) {
    const int n = found.value(kind.key(i));
    if (n == 0) {
      ++r.missing;
    } else {
      r.duplicates += n - 1;
    }
  }
  r.resumedLines = number(db, QStringLiteral("SELECT COUNT(*) FROM VavarazoRozezuvLog WHERE "
                                             "LogMessage LIKE 'Resuming the import of%'"));
  auto lastLine = [&](const QString &like) {
    ado::Recordset l = db.OpenReadOnly(
        QStringLiteral("SELECT LogMessage FROM VavarazoRozezuvLog WHERE LogMessage LIKE '") + like +
        QStringLiteral("%' ORDER BY LogKey DESC"));
    return l.Eof() ? QString() : rt::TextOf(l.value(0));
  };
  r.lastResume = lastLine(QStringLiteral("Resuming the import of"));
  r.lastCompletion = lastLine(QStringLiteral("Completed importing"));
  r.marksLeft = numberOr(db, QStringLiteral("SELECT COUNT(*) FROM ImportProgress"));
  if (!kind.unfinishedSql.isEmpty()) {
    r.unfinished = number(db, kind.unfinishedSql);
  }
  db.Close();
  r.setAside = int(QDir(gMDRFileFolders().UserLocalDataRoot() + QStringLiteral("Import Errors/"))
                       .entryList(QDir::Files)
                       .size());
  return r;
}

// The kinds the crash test drives.
inline QList<Kind> kinds() {
  QList<Kind> list;
  {
    Kind k;
    k.name = QStringLiteral("New Repair Orders");
    k.importType = 0;
    k.mode = QStringLiteral("1");
    k.header = "Customer Name,Make,Model,Serial Number,Problem to be Repaired";
    k.record = [](int i) {
      return QStringLiteral("Crash Customer %1,Brevo,Duo 2,KT-%2,No power")
          .arg(i)
          .arg(i, 5, 10, QLatin1Char('0'))
          .toUtf8();
    };
    k.key = [](int i) { return QStringLiteral("KT-%1").arg(i, 5, 10, QLatin1Char('0')); };
    k.keysSql = QStringLiteral("SELECT ROSerialNo FROM RepairOrders");
    k.countSql = QStringLiteral("SELECT COUNT(*) FROM RepairOrders");
    k.prepare = [](ado::Connection &db, int) {
      // The status of a new order.
      db.Execute(QStringLiteral("INSERT INTO Statuses (StaNumber,StaLetter,StaEquivalent,"
                                "StaEnabled,StaOrder) VALUES (2,'N',0,-1,1)"));
      db.Execute(QStringLiteral("UPDATE Company SET CoID='MAIN',NextRONo=10000001 WHERE CoKey=0"));
    };
    list << k;
  }
  {
    Kind k;
    k.name = QStringLiteral("New Sales Invoices");
    k.importType = 27;
    k.mode = QStringLiteral("1");
    k.header = "Customer Name,Detail 1,Private Notes";
    k.record = [](int i) {
      return QStringLiteral("Counter sale %1,KNOB-7,INV-%2")
          .arg(i)
          .arg(i, 5, 10, QLatin1Char('0'))
          .toUtf8();
    };
    k.key = [](int i) { return QStringLiteral("INV-%1").arg(i, 5, 10, QLatin1Char('0')); };
    k.keysSql = QStringLiteral("SELECT InvPrivateNotes FROM Invoices");
    k.countSql = QStringLiteral("SELECT COUNT(*) FROM Invoices");
    k.prepare = [](ado::Connection &db, int) {
      db.Execute(QStringLiteral("UPDATE Company SET NextInvNo=20000001"));
      db.Execute(QStringLiteral("INSERT INTO Inventory (InvPartNo,InvItemDesc,InvQuantity,"
                                "InvSellPrice0) VALUES ('KNOB-7','Control knob',100000,4.5)"));
    };
    list << k;
  }
  {
    // Lines of existing orders, ten to an order.
    Kind k;
    k.name = QStringLiteral("Repair Order Details");
    // Stored in groups: a machine at rest runs through several hundred a run.
    k.records = 6000;
    k.importType = 25;
    k.header = "Link Field,Link Value,Code,Type,Description,Qty,Price";
    k.record = [](int i) {
      return QStringLiteral("RONo,%1,BENCH,Labor,Step %2,1,10")
          .arg(10000000 + (i + 9) / 10)
          .arg(i, 5, 10, QLatin1Char('0'))
          .toUtf8();
    };
    k.key = [](int i) { return QStringLiteral("Step %1").arg(i, 5, 10, QLatin1Char('0')); };
    k.keysSql = QStringLiteral("SELECT ROItemDesc FROM RODetails");
    k.countSql = QStringLiteral("SELECT COUNT(*) FROM RODetails");
    k.prepare = [](ado::Connection &db, int records) {
      db.Execute(QStringLiteral("INSERT INTO Statuses (StaNumber,StaLetter,StaEquivalent,"
                                "StaEnabled,StaOrder) VALUES (2,'N',0,-1,1)"));
      for (int o = 1; o <= (records + 9) / 10; ++o) {
        db.Execute(QStringLiteral("INSERT INTO RepairOrders (RONo,ROStatus,ROCustName,ROSerialNo) "
                                  "VALUES (%1,2,'Bench customer','SN-%2')")
                       .arg(10000000 + o)
                       .arg(o));
      }
    };
    list << k;
  }
  {
    Kind k;
    k.name = QStringLiteral("Customers");
    k.records = 6000;
    k.importType = 8;
    k.mode = QStringLiteral("1");
    k.header = "Customer No,Name,City";
    k.record = [](int i) {
      return QStringLiteral("%1,Crash Customer %2,Springfield").arg(100000 + i).arg(i).toUtf8();
    };
    k.key = [](int i) { return QString::number(100000 + i); };
    k.keysSql = QStringLiteral("SELECT CustNo FROM Customers");
    k.countSql = QStringLiteral("SELECT COUNT(*) FROM Customers");
    // The file gives no taxes: every province takes the default row's, in
    // the second pass, which covers the customers of the runs cut off too.
    k.prepare = [](ado::Connection &db, int) {
      db.Execute(
          QStringLiteral("INSERT INTO Taxes (TaxProvince,SessionID,TaxRate1) VALUES ('~',0,5)"));
    };
    k.unfinishedSql =
        QStringLiteral("SELECT COUNT(*) FROM Customers WHERE CustNo>100000 AND CustTax1Rate<>5");
    list << k;
  }
  {
    Kind k;
    k.name = QStringLiteral("Conditions");
    // Stored in groups of a tenth of a second: enough for ten of them on a
    // machine at rest.
    k.records = 500000;
    k.importType = 6;
    k.mode = QStringLiteral("1");
    k.header = "Condition";
    k.record = [](int i) {
      return QStringLiteral("COND-%1").arg(i, 5, 10, QLatin1Char('0')).toUtf8();
    };
    k.key = [](int i) { return QStringLiteral("COND-%1").arg(i, 5, 10, QLatin1Char('0')); };
    k.keysSql = QStringLiteral("SELECT Condition FROM Conditions WHERE Condition LIKE 'COND-%'");
    k.countSql = QStringLiteral("SELECT COUNT(*) FROM Conditions");
    list << k;
  }
  return list;
}

inline Kind kindNamed(const QString &name) {
  for (const Kind &k : kinds()) {
    if (k.name == name) {
      return k;
    }
  }
  return {};
}

} // namespace importcrash
