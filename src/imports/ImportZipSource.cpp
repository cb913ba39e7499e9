// The zip archives any source of a scheduled import may bring, unpacked
// into the work folder. An archive's entries take its place in the shop in
// one transaction (kept whole, the archive's row gone) before the list says
// so: a copy cut off before finds the archive still to unzip, after it the
// entries kept for it (see ImportCollectedFiles.cpp).
#include "app/AppGlobals.h"
#include "app/ProcessStop.h"
#include "app/mod35Scheduler.h"
#include "core/Variant.h"
#include "imports/ImportRunContext.h"
#include "imports/ImportWorkFiles.h"
#include "platform/zip/ZipArchive.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <optional>

using importsources::DataSourceEntry;
using importsources::SourceKind;

namespace mod35ScheduledImports {

namespace {

qint64 gMaxUnzippedEntry = qint64(2) << 30;
// An archive inside an archive is unpacked in turn, to this depth.
constexpr int kMaxArchiveDepth = 5;

// --- Unzipping ------------------------------------------------------------------

bool isZipEntry(const DataSourceEntry &e) {
  return e.kind == SourceKind::File && e.path.right(4).toLower() == QLatin1String(".zip");
}

bool entryMatches(const QString &base, const QString &ext, const QString &name,
                  const QString &extension) {
  if (extension.isEmpty()) {
    return ext.isEmpty() && MatchesFilePattern(base, name);
  }
  return MatchesFilePattern(ext, extension) && MatchesFilePattern(base, name);
}

QString lastComponent(const QString &stored) {
  QString n = stored;
  n.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return n.mid(n.lastIndexOf(QLatin1Char('/')) + 1);
}

struct Unzipped {
  enum Status { Done, Invalid, Failed } status = Done;
  QString why; // an archive refused in the middle
  QList<DataSourceEntry> replacement;
};

// Extracts the matching entries of one archive. Each is written under its
// stamped name made of its last path component, so no stored name decides
// where data is written or what the file is called.
Unzipped unzipArchive(const DataSourceEntry &archive, int depth, QHash<QString, int> &depths) {
  using detail::q;
  detail::ModuleState &s = detail::st();
  const int key = archive.importKey;
  const QString path = archive.path;
  const QString archiveName = QFileInfo(path).fileName();
  s.mImportFileName = detail::textOption(key, "ImportFileName");
  s.mImportFileExtension = detail::textOption(key, "ImportFileExtension");
  const QString password = detail::passwordOption(key, "ImportZipPassword");
  detail::showCaption(QStringLiteral("Uncompressing Source Data..."));

  Unzipped result;
  mdr::zip::ZipArchive zip;
  QObject::connect(&zip, &mdr::zip::ZipArchive::globalStatus, &zip,
                   [](int, int, qint64 total, qint64 processed) {
                     if (!gProgressCaption.isEmpty()) {
                       mod35Scheduler::ShowProcessProgress(processed, total, true);
                     }
                   });
  zip.setZipFilename(path);
  zip.setEncryptionPassword(password);
  if (const int code = zip.testZipFile(); code != 0) {
    result.status = Unzipped::Invalid;
    // What the test found, where it is more than a broken archive (a
    // wrong password).
    if (code != mdr::zip::ZipArchive::InvalidArchive) {
      result.why = zip.getErrorDescription(0, code);
    }
    return result;
  }
  QList<mdr::zip::ZipEntry> entries;
  zip.listZipContents(entries);
  detail::log(QStringLiteral("Looking for import file ") +
              q(s.mImportFileName + (s.mImportFileExtension.isEmpty()
                                         ? QString()
                                         : QLatin1Char('.') + s.mImportFileExtension)) +
              QStringLiteral(" in ") + q(archiveName));
  QStringList extracted;
  zip.setMaxEntrySize(gMaxUnzippedEntry);
  bool found = false;
  for (qsizetype i = 0; i < entries.size(); ++i) {
    detail::log(QStringLiteral("Processing file %1 of %2").arg(i + 1).arg(entries.size()));
    const QString name = lastComponent(entries[i].filename);
    QString base, ext;
    detail::splitName(name, base, ext);
    if (!entries[i].isFolder && detail::isPlainFileName(name) &&
        entryMatches(base, ext, s.mImportFileName, s.mImportFileExtension)) {
      found = true;
      detail::log(QStringLiteral("Found import file ") + q(name));
      // The entry is written straight under its stamped name, shortened
      // where the work folder needs it, as attachments are saved.
      const QString target = detail::newWorkPath(name);
      detail::log(QStringLiteral("Unzipping file ") + q(name) + QStringLiteral(" to ") + q(target));
      const int code = zip.unzipEntry(entries[i].index, target);
      if (code != 0) {
        for (const QString &f : std::as_const(extracted)) {
          QFile::remove(f);
        }
        using Zip = mdr::zip::ZipArchive;
        result.why = zip.getErrorDescription(0, code) + QStringLiteral(" (") + q(name) +
                     QStringLiteral(" in ") + q(archiveName) + QLatin1Char(')');
        // An archive that can never be unzipped is refused at once.
        if (code == Zip::EntryTooLarge || code == Zip::UnsafeEntryName ||
            code == Zip::WrongPassword || code == Zip::InvalidArchive) {
          result.status = Unzipped::Invalid;
        } else {
          detail::critical(QStringLiteral("Critical Zip Error: ") + result.why, code);
          result.status = Unzipped::Failed;
        }
        result.replacement.clear();
        return result;
      }
      extracted << target;
      DataSourceEntry e;
      e.importKey = key;
      e.path = target;
      result.replacement << e;
      if (isZipEntry(e)) {
        depths.insert(target, depth + 1);
      }
    }
    detail::yieldNow();
  }
  if (!found) {
    detail::log(QStringLiteral("No import files found in ") + q(archiveName), 1);
  }
  return result;
}

} // namespace

void SetUnzipLimitForTests(qint64 bytes) {
  gMaxUnzippedEntry = bytes;
}

namespace detail {

bool UnzipDataSources(int key) {
  ModuleState &s = st();
  QHash<QString, int> depths;
  // Archives that could not be unzipped in this run: they wait for the
  // next one, and the other sources go on without them.
  QSet<QString> waiting;
  for (;;) {
    restartClock();
    qsizetype at = -1;
    for (qsizetype i = 0; i < s.mDataSourceList.size() && at < 0; ++i) {
      const DataSourceEntry &e = s.mDataSourceList[i];
      if (e.importKey == key && isZipEntry(e) && !waiting.contains(e.path)) {
        at = i;
      } else {
        yieldNow();
      }
    }
    if (at < 0) {
      return waiting.isEmpty();
    }
    DataSourceEntry archive = s.mDataSourceList[at];
    // A failure with this archive (a file that cannot be moved or written)
    // is logged, and the archive waits for the next run.
    try {
      log(QStringLiteral("Preparing to unzip file ") + q(archive.path));
      const int depth = depths.value(archive.path, 0);
      if (depth > kMaxArchiveDepth) {
        moveToErrorFolder(archive, QStringLiteral("The archive ") + q(archive.path) +
                                       QStringLiteral(" lies deeper in other archives than %1 "
                                                      "levels and is not unzipped")
                                           .arg(kMaxArchiveDepth));
        continue;
      }
      // An archive that cannot be unzipped time after time is given up.
      if (archive.attempts >= kMaximumAttempts) {
        moveToErrorFolder(
            archive, QStringLiteral("The archive ") + q(archive.path) +
                         QStringLiteral(" could not be unzipped %1 times").arg(archive.attempts));
        continue;
      }
      ++archive.attempts;
      s.mDataSourceList[at] = archive;
      store();
      if (!QFileInfo::exists(archive.path)) {
        s.mDataSourceList.removeAt(at);
        store();
        continue;
      }
      const Unzipped u = unzipArchive(archive, depth, depths);
      if (u.status == Unzipped::Failed) {
        waiting.insert(archive.path);
        continue;
      }
      if (u.status == Unzipped::Invalid) {
        // It may be the only copy of the data (a wrong password, a broken
        // download): it is kept, not deleted.
        moveToErrorFolder(archive,
                          q(archive.path) +
                              (u.why.isEmpty() ? QStringLiteral(" is not a valid zip file")
                                               : QStringLiteral(" cannot be unzipped: ") + u.why));
        continue;
      }
      observe("unzipped", archive.path);
      // The archive's entries take its place in the shop in one step: kept
      // whole, the archive's row gone. A copy cut off before finds the
      // archive still to unzip; after, its list is matched with the shop at
      // the next start (the entries fetched, the archive left).
      QList<DataSourceEntry> entries = u.replacement;
      const auto kept = s.kept.constFind(QFileInfo(archive.path).fileName());
      const std::optional<qint32> archiveRow =
          kept == s.kept.constEnd() ? std::nullopt : std::optional<qint32>(kept->key);
      try {
        keepInShop(entries, [&] {
          if (archiveRow) {
            importworkfiles::Forget(*archiveRow);
          }
        });
      } catch (...) {
        for (const DataSourceEntry &e : std::as_const(entries)) {
          QFile::remove(e.path);
        }
        throw;
      }
      if (archiveRow) {
        s.kept.remove(QFileInfo(archive.path).fileName());
      }
      observe("unzip kept", archive.path);
      at = s.mDataSourceList.indexOf(archive);
      s.mDataSourceList.remove(at);
      s.mDataSourceList.insert(at, entries.size(), DataSourceEntry());
      for (qsizetype i = 0; i < entries.size(); ++i) {
        s.mDataSourceList[at + i] = entries[i];
      }
      store();
      observe("unzip queued", archive.path);
      log(QStringLiteral("Deleting file ") + q(archive.path));
      QFile f(archive.path);
      f.setPermissions(f.permissions() | QFileDevice::WriteOwner);
      if (!f.remove()) {
        // Its files are queued: left behind, the archive is only a stray file.
        log(QStringLiteral("Warning: The unzipped file ") + q(archive.path) +
                QStringLiteral(" could not be deleted"),
            1);
      }
    } catch (const rt::RuntimeError &e) {
      critical(QStringLiteral("Critical Error: ") + e.description(), e.number());
      waiting.insert(archive.path);
      continue;
    } catch (const processstop::Stopped &) {
      throw;
    } catch (const std::exception &e) {
      critical(QStringLiteral("Critical Error: ") + QString::fromUtf8(e.what()), 5);
      waiting.insert(archive.path);
      continue;
    }
    yieldNow();
  }
}

} // namespace detail

} // namespace mod35ScheduledImports
