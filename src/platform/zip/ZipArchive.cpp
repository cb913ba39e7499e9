/*
 * Creates, lists, tests and extracts zip archives through libzip, driven by settings held in the
 * object: archive path, file list, password, level and target folder. Results are returned as
 * codes, and fail() keeps a detail such as the file concerned. Both extraction calls pass through
 * extract(), which writes one entry under a temporary name first. Long work emits globalStatus and
 * runs the event loop, so a slot may set the abort flag while a call is still in progress.
 */
#include "platform/zip/ZipArchive.h"

#include "platform/files/DurableFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <zip.h>

namespace mdr::zip {

namespace {
// Carries what libzip's plain C callbacks need during zip_close(). The abort member points at the
// live flag, so a change made in the middle of writing is seen.
struct ProgressState {
  ZipArchive *self;
  qint64 total;
  int files;
  bool *abort;
};
} // namespace

ZipArchive::ZipArchive(QObject *parent) : QObject(parent) {}

// Returns the code it was given, so a caller can record the detail and leave in one statement.
int ZipArchive::fail(int code, const QString &detail) {
  m_detail = detail;
  return code;
}

QString ZipArchive::getErrorDescription(int, int code) const {
  switch (code) {
  case Success:
    return QStringLiteral("Success.");
  case NothingToDo:
    return QStringLiteral("Nothing to do: no file matched the files to process.");
  case CannotWriteArchive:
    return QStringLiteral("The zip file could not be written.");
  case CannotOpenArchive:
    return QStringLiteral("The zip file could not be opened.");
  case InvalidArchive:
    return QStringLiteral("The file is not a valid zip file.");
  case CannotReadFile:
    return QStringLiteral("A file to compress could not be read.");
  case CannotWriteFile:
    return QStringLiteral("An extracted file could not be written.");
  case WrongPassword:
    return QStringLiteral("The password is missing or wrong.");
  case Aborted:
    return QStringLiteral("The operation was aborted.");
  case UnsafeEntryName:
    return QStringLiteral("An entry name points outside the extraction folder.");
  case EntryTooLarge:
    return QStringLiteral("An entry expands past the size allowed for it.");
  default:
    return QStringLiteral("Unknown zip error (%1).").arg(code);
  }
}

// Expands the list, one item per line, into file paths. An item may be a file, a folder taken with
// its subfolders, or a pattern in the last path part. The first item that is found sets base, the
// folder that stored names are relative to: for the folder /data, the file /data/sub/a.txt is
// later stored as "sub/a.txt".
QStringList ZipArchive::collectFiles(QString &base) const {
  QStringList out;
  base.clear();
  for (QString item : m_files.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    item = QDir::fromNativeSeparators(item.trimmed());
    if (item.isEmpty()) {
      continue;
    }
    const QFileInfo fi(item);
    if (fi.isDir()) {
      if (base.isEmpty()) {
        base = fi.absoluteFilePath();
      }
      // Yields files only, hidden ones included, so an empty folder leaves no trace in the
      // archive.
      QDirIterator it(fi.absoluteFilePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
      QStringList found;
      while (it.hasNext()) {
        found << it.next();
      }
      // The iterator promises no order; sorting gives the same entry order on each run.
      found.sort();
      // Wildcards are considered only when no file has exactly this name, so a file whose real
      // name contains "*" is still taken as itself. The pattern looks in one folder and does not
      // descend.
      out << found;
    } else if (!fi.isFile() && (fi.fileName().contains(QLatin1Char('*')) ||
                                fi.fileName().contains(QLatin1Char('?')))) {
      QDir dir = fi.absoluteDir();
      if (base.isEmpty()) {
        base = dir.absolutePath();
      }
      for (const QString &f : dir.entryList({fi.fileName()}, QDir::Files, QDir::Name)) {
        out << dir.filePath(f);
      }
    } else if (fi.isFile()) {
      if (base.isEmpty()) {
        base = fi.absolutePath();
      }
      out << fi.absoluteFilePath();
    } else {
      out << fi.absoluteFilePath(); // reported as unreadable by zip()
    }
  }
  return out;
}

// Works in two stages: entries are first registered with libzip, then zip_close() reads the
// sources and writes the archive. Progress, aborts and most write errors therefore belong to that
// last call.
int ZipArchive::zip() {
  m_abort = false;
  m_detail.clear();
  QString base;
  const QStringList files = collectFiles(base);
  if (files.isEmpty()) {
    return fail(NothingToDo, m_files);
  }
  qint64 total = 0;
  // Checks the whole list before the archive is opened, so a missing or unreadable file ends the
  // call with an existing archive untouched. The sum is the byte total for progress.
  for (const QString &f : files) {
    const QFileInfo fi(f);
    if (!fi.isFile() || !fi.isReadable()) {
      return fail(CannotReadFile, f);
    }
    total += fi.size();
  }
  QDir().mkpath(QFileInfo(m_zip).absolutePath());
  int err = 0;
  zip_t *za = zip_open(QFile::encodeName(m_zip).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!za) {
    return fail(CannotWriteArchive, m_zip);
  }
  const QByteArray pw = m_password.toUtf8();
  QStringList usedNames;
  for (const QString &f : files) {
    QString name = m_preservePaths ? QDir(base).relativeFilePath(f) : QFileInfo(f).fileName();
    // A file outside base would be stored with a path that climbs upwards; it gets its bare name
    // instead. This happens when a later item lies in another folder than the first.
    if (name.startsWith(QLatin1String("../"))) {
      name = QFileInfo(f).fileName();
    }
    // Without folder paths two files of the same name would overwrite each other.
    if (usedNames.contains(name, Qt::CaseInsensitive)) {
      // zip_discard() frees the archive without writing it, which zip_close() would do.
      zip_discard(za);
      QFile::remove(m_zip);
      return fail(CannotWriteArchive, QStringLiteral("Two files are named ") + name);
    }
    usedNames << name;
    zip_source_t *src = zip_source_file(za, QFile::encodeName(f).constData(), 0, -1);
    const zip_int64_t idx =
        src ? zip_file_add(za, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
    if (idx < 0) {
      // A successful add hands the source over to the archive; it is freed here only because the
      // add failed.
      if (src) {
        zip_source_free(src);
      }
      zip_discard(za);
      QFile::remove(m_zip);
      return fail(CannotReadFile, f);
    }
    // A negative level leaves libzip's default compression, 0 stores the data as it is, and higher
    // values go to deflate.
    if (m_level >= 0) {
      zip_set_file_compression(za, zip_uint64_t(idx), m_level == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                               zip_uint32_t(m_level));
    }
    if (!pw.isEmpty()) {
      const zip_uint16_t method = m_method == Aes256 ? ZIP_EM_AES_256 : ZIP_EM_TRAD_PKWARE;
      // If the chosen method is refused, AES-256 is tried before giving up, as a libzip build may
      // lack the older one. The call fails rather than write the entry unencrypted.
      if (zip_file_set_encryption(za, zip_uint64_t(idx), method, pw.constData()) != 0 &&
          zip_file_set_encryption(za, zip_uint64_t(idx), ZIP_EM_AES_256, pw.constData()) != 0) {
        zip_discard(za);
        QFile::remove(m_zip);
        return fail(CannotWriteArchive, QStringLiteral("Encryption is not available."));
      }
    }
  }
  // Must stay alive until zip_close() returns, since both callbacks get its address.
  ProgressState st{this, total, int(files.size()), &m_abort};
  zip_register_progress_callback_with_state(
      za, 0.01,
      [](zip_t *, double done, void *ud) {
        auto *s = static_cast<ProgressState *>(ud);
        // libzip reports one fraction for the whole archive, so the file count is an estimate from
        // it: 4 files at 0.5 are shown as 2.
        emit s->self->globalStatus(s->files, int(s->files * done), s->total, qint64(double(s->total) * done));
        // Lets a slot or button set the abort flag; the cancel callback below then returns 1 and
        // libzip stops.
        QCoreApplication::processEvents();
      },
      nullptr, &st);
  zip_register_cancel_callback_with_state(
      za, [](zip_t *, void *ud) { return *static_cast<ProgressState *>(ud)->abort ? 1 : 0; }, nullptr, &st);
  // After a failed close the archive handle is still valid. The error text is therefore fetched
  // first, and zip_discard() then releases the handle.
  if (zip_close(za) != 0) {
    const bool aborted = m_abort;
    const QString why = QString::fromUtf8(zip_strerror(za));
    zip_discard(za);
    QFile::remove(m_zip);
    return fail(aborted ? Aborted : CannotWriteArchive, why);
  }
  emit globalStatus(int(files.size()), int(files.size()), total, total);
  return Success;
}

// Reads the directory of the archive without needing the password. An entry whose data can't be
// obtained is left out, so a position in the list may differ from the entry's index; e.index is
// the value that unzipEntry() expects.
int ZipArchive::listZipContents(QList<ZipEntry> &entries) {
  entries.clear();
  int err = 0;
  zip_t *za = zip_open(QFile::encodeName(m_zip).constData(), ZIP_RDONLY, &err);
  if (!za) {
    return fail(err == ZIP_ER_NOZIP || err == ZIP_ER_INCONS ? InvalidArchive : CannotOpenArchive, m_zip);
  }
  const zip_int64_t n = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0) {
      continue;
    }
    ZipEntry e;
    e.filename = QString::fromUtf8(st.name);
    e.size = qint64(st.size);
    e.compressedSize = qint64(st.comp_size);
    // The method field means something only when libzip marks it as valid.
    e.encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
    e.isFolder = e.filename.endsWith(QLatin1Char('/'));
    e.index = qint64(i);
    entries << e;
  }
  zip_close(za);
  return Success;
}

::zip *ZipArchive::openToRead(int flags, int *code) {
  // Writes to *code only on failure. A file that exists but can't be opened is reported as
  // invalid, a missing one as not openable. The password becomes the default for entries opened
  // later through this handle.
  int err = 0;
  zip_t *za = zip_open(QFile::encodeName(m_zip).constData(), flags, &err);
  if (!za) {
    *code = fail(QFileInfo::exists(m_zip) ? InvalidArchive : CannotOpenArchive, m_zip);
    return nullptr;
  }
  if (!m_password.isEmpty()) {
    zip_set_default_password(za, m_password.toUtf8().constData());
  }
  return za;
}

// Asks libzip for its stricter consistency check on opening, then reads the entries to their end
// without keeping the data. Stops at the first bad entry.
int ZipArchive::testZipFile() {
  m_detail.clear();
  int code = Success;
  zip_t *za = openToRead(ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!za) {
    return code;
  }
  int result = Success;
  const zip_int64_t n = zip_get_num_entries(za, 0);
  char buf[65536];
  for (zip_int64_t i = 0; i < n && result == Success; ++i) {
    zip_file_t *zf = zip_fopen_index(za, zip_uint64_t(i), 0);
    if (!zf) {
      const int ze = zip_error_code_zip(zip_get_error(za));
      result = (ze == ZIP_ER_WRONGPASSWD || ze == ZIP_ER_NOPASSWD) ? WrongPassword : InvalidArchive;
      break;
    }
    zip_int64_t got;
    // The empty body is intended: reading to the end makes libzip compare the checksum, and a
    // mismatch comes back as a negative count.
    while ((got = zip_fread(zf, buf, sizeof buf)) > 0) {
    }
    if (got < 0) {
      const int ze = zip_error_code_zip(zip_file_get_error(zf));
      result = ze == ZIP_ER_WRONGPASSWD ? WrongPassword : InvalidArchive;
    }
    zip_fclose(zf);
  }
  zip_close(za);
  return result;
}

// Chooses the entries in a first pass, so that progress has its totals, and extracts them in a
// second. The first failure ends the work; files already extracted stay in place.
int ZipArchive::unzip() {
  m_abort = false;
  m_detail.clear();
  int code = Success;
  zip_t *za = openToRead(ZIP_RDONLY, &code);
  if (!za) {
    return code;
  }
  QList<QRegularExpression> wanted;
  // The patterns are compared with the full stored name and ignore case. Qt's wildcard "*" does
  // not cross a slash, so "*.txt" finds "a.txt" but not "sub/a.txt". With no patterns, everything
  // is chosen.
  for (const QString &w : m_files.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    wanted << QRegularExpression(QRegularExpression::wildcardToRegularExpression(w.trimmed()),
                                 QRegularExpression::CaseInsensitiveOption);
  }
  const QDir target(m_unzipTo);
  // Made before the next step because canonicalFilePath() gives an empty string for a folder that
  // does not exist.
  target.mkpath(QStringLiteral("."));
  const QString root = QFileInfo(target.absolutePath()).canonicalFilePath();
  const zip_int64_t n = zip_get_num_entries(za, 0);
  qint64 total = 0;
  QList<zip_int64_t> chosen;
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0) {
      continue;
    }
    const QString name = QString::fromUtf8(st.name);
    // Folder entries are skipped; folders come into being when a file inside them is extracted.
    if (name.endsWith(QLatin1Char('/'))) {
      continue;
    }
    bool match = wanted.isEmpty();
    for (const auto &re : wanted) {
      match = match || re.match(name).hasMatch();
    }
    if (match) {
      chosen << i;
      total += qint64(st.size);
    }
  }
  if (chosen.isEmpty()) {
    zip_close(za);
    return fail(NothingToDo, m_files);
  }
  Progress progress{int(chosen.size()), 0, total, 0};
  int result = Success;
  for (zip_int64_t i : chosen) {
    if (m_abort) {
      result = Aborted;
      break;
    }
    zip_stat_t st;
    zip_stat_index(za, zip_uint64_t(i), 0, &st);
    QString name = QString::fromUtf8(st.name);
    // Done before the checks below, so that a name using "..\" is seen as climbing too.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // cleanPath() resolves inner dots, so that a hidden climb comes to the front: "a/../../x"
    // becomes "../x" and is refused. Without folder paths only the last part is kept, and "sub/x"
    // becomes "x".
    QString rel = m_preservePaths ? QDir::cleanPath(name) : QFileInfo(name).fileName();
    // A stored name may try to climb out of the folder; such entries are refused.
    if (rel.isEmpty() || QDir::isAbsolutePath(rel) || rel == QLatin1String("..") ||
        rel.startsWith(QLatin1String("../")) || rel.contains(QLatin1Char(':'))) {
      result = fail(UnsafeEntryName, name);
      break;
    }
    const QString dest = target.absoluteFilePath(rel);
    QDir().mkpath(QFileInfo(dest).absolutePath());
    if (!QFileInfo(QFileInfo(dest).absolutePath()).canonicalFilePath().startsWith(root)) {
      result = fail(UnsafeEntryName, name);
      break;
    }
    result = extract(za, i, dest, progress);
    if (result != Success) {
      break;
    }
    // Counted after the entry is complete: while the third of five files is being written, the
    // signal says 2 of 5.
    ++progress.files;
  }
  zip_close(za);
  if (result == Success) {
    emit globalStatus(progress.filesTotal, progress.files, total, total);
  }
  return result;
}

// Extracts a single entry to a path the caller picks, so the stored name has no part in it. The
// parent folder must already exist, as it is not created here.
int ZipArchive::unzipEntry(qint64 index, const QString &destFile) {
  m_abort = false;
  m_detail.clear();
  int code = Success;
  zip_t *za = openToRead(ZIP_RDONLY, &code);
  if (!za) {
    return code;
  }
  zip_stat_t st;
  // The order matters: a negative index is caught before the cast makes it huge, and st.name is
  // read only after the lookup has filled it. Folder entries count as nothing to do.
  if (index < 0 || zip_stat_index(za, zip_uint64_t(index), 0, &st) != 0 ||
      QByteArray(st.name).endsWith('/')) {
    zip_close(za);
    return fail(NothingToDo, QString::number(index));
  }
  Progress progress{1, 0, qint64(st.size), 0};
  const int result = extract(za, index, destFile, progress);
  zip_close(za);
  if (result == Success) {
    emit globalStatus(1, 1, progress.bytesTotal, progress.bytesTotal);
  }
  return result;
}

// Writes the entry's data to dest + ".part" and gives it the name dest once
// it is whole and on disk.
int ZipArchive::extract(zip_t *za, qint64 index, const QString &dest, Progress &progress) {
  zip_stat_t st;
  zip_stat_index(za, zip_uint64_t(index), 0, &st);
  const QString name = QString::fromUtf8(st.name);
  zip_file_t *zf = zip_fopen_index(za, zip_uint64_t(index), 0);
  if (!zf) {
    const int ze = zip_error_code_zip(zip_get_error(za));
    return fail(ze == ZIP_ER_WRONGPASSWD || ze == ZIP_ER_NOPASSWD ? WrongPassword : InvalidArchive,
                name);
  }
  const QString part = dest + QStringLiteral(".part");
  QFile out(part);
  if (!out.open(QIODevice::WriteOnly)) {
    zip_fclose(zf);
    return fail(CannotWriteFile, dest);
  }
  // An early refusal based on the size the archive states. That figure may be wrong, so the loop
  // below also counts the bytes it really gets. A limit of 0 or less means none.
  if (m_maxEntrySize > 0 && qint64(st.size) > m_maxEntrySize) {
    zip_fclose(zf);
    out.close();
    out.remove();
    return fail(EntryTooLarge, name);
  }
  char buf[65536];
  zip_int64_t got;
  qint64 written = 0;
  bool tooLarge = false;
  bool writeFailed = false;
  while ((got = zip_fread(zf, buf, sizeof buf)) > 0) {
    written += got;
    // Checked before writing, so the file never holds more than the limit. With a limit of 100, an
    // entry of exactly 100 bytes passes and one of 101 fails.
    if (m_maxEntrySize > 0 && written > m_maxEntrySize) {
      tooLarge = true;
      break;
    }
    if (out.write(buf, got) != got) {
      writeFailed = true;
      break;
    }
    progress.bytesDone += got;
    emit globalStatus(progress.filesTotal, progress.files, progress.bytesTotal,
                      progress.bytesDone);
    QCoreApplication::processEvents();
    if (m_abort) {
      break;
    }
  }
  // Fetched now because the error belongs to the entry handle, which the next line frees.
  const int ze = got < 0 ? zip_error_code_zip(zip_file_get_error(zf)) : 0;
  zip_fclose(zf);
  // Closing flushes the last buffered bytes, which can fail on a full disk. The error state is
  // therefore tested after it, not just the result of each write.
  out.close();
  if (tooLarge) {
    out.remove();
    return fail(EntryTooLarge, name);
  }
  if (writeFailed || out.error() != QFileDevice::NoError) {
    out.remove();
    return fail(CannotWriteFile, dest);
  }
  // An abort seen after the last block still discards the file, although its data was complete.
  if (got < 0 || m_abort) {
    out.remove();
    return m_abort ? Aborted
                   : fail(ze == ZIP_ER_WRONGPASSWD ? WrongPassword : InvalidArchive, name);
  }
  // The entry is on disk before it takes its name: after a power loss
  // the name holds the whole entry or nothing.
  if (!durable::renameInto(part, dest)) {
    out.remove();
    return fail(CannotWriteFile, dest);
  }
  return Success;
}

// Stores one file under its bare name, without folders; an empty password means no encryption. The
// settings are made on the caller's object and remain there for its next use.
int zipSingleFile(ZipArchive &zip, const QString &archive, const QString &file,
                  const QString &password) {
  zip.setZipFilename(archive);
  zip.setPreservePaths(false);
  zip.setFilesToProcess(file);
  zip.setEncryptionPassword(password);
  return zip.zip();
}

} // namespace mdr::zip
