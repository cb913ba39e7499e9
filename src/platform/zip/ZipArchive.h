#pragma once
// The zip component over libzip: compress a list of files (or folders) into
// an archive with or without folder paths and with an optional password;
// test, list and extract an archive. Operations answer a result code, 0 on
// success, whose text getErrorDescription gives. Progress arrives as the
// global status event. Extraction never writes outside its folder.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

struct zip; // libzip's archive (zip_t)

namespace mdr::zip {

struct ZipEntry {
  QString filename; // the stored name
  qint64 size = 0;
  qint64 compressedSize = 0;
  bool encrypted = false;
  bool isFolder = false;
  qint64 index = -1; // its place in the archive, for unzipEntry
};

class ZipArchive : public QObject {
  Q_OBJECT
public:
  enum Result {
    Success = 0,
    NothingToDo = 1,
    CannotWriteArchive = 2,
    CannotOpenArchive = 3,
    InvalidArchive = 4,
    CannotReadFile = 5,
    CannotWriteFile = 6,
    WrongPassword = 7,
    Aborted = 8,
    UnsafeEntryName = 9,
    EntryTooLarge = 10,
  };
  // Traditional encryption is what every unzip program reads; AES is stronger.
  enum Encryption { Traditional = 0, Aes256 = 1 };

  explicit ZipArchive(QObject *parent = nullptr);

  void setZipFilename(const QString &f) { m_zip = f; }
  QString zipFilename() const { return m_zip; }
  void setPreservePaths(bool v) { m_preservePaths = v; }
  // Full paths of files or folders (a folder brings every file under it; a
  // name may hold * and ? wildcards), one a line; for extraction, stored
  // names (wildcards allowed), empty for every entry.
  void setFilesToProcess(const QString &list) { m_files = list; }
  void setEncryptionPassword(const QString &pw) { m_password = pw; }
  void setEncryptionMethod(int m) { m_method = m; }
  void setUnzipToFolder(const QString &f) { m_unzipTo = f; }
  // Compression level 0 (store) to 9; -1 the library's default.
  void setCompressionLevel(int l) { m_level = l; }
  // Extraction refuses an entry whose data grows past this many bytes
  // (whatever size the archive claims for it); 0 for no limit.
  void setMaxEntrySize(qint64 bytes) { m_maxEntrySize = bytes; }

  int zip();
  int unzip();
  // Extracts the one entry at `index` (of listZipContents) into destFile,
  // whatever its stored name: the caller chooses the name, so a stored name
  // too long for the file system, or with a folder path, decides nothing.
  int unzipEntry(qint64 index, const QString &destFile);
  int testZipFile();
  int listZipContents(QList<ZipEntry> &entries);
  // Kind 0: the text of a result code.
  QString getErrorDescription(int kind, int code) const;
  QString lastErrorDetail() const { return m_detail; }
  void abort() { m_abort = true; }

signals:
  void globalStatus(int filesTotal, int filesProcessed, qint64 bytesTotal, qint64 bytesProcessed);

private:
  struct Progress {
    int filesTotal = 0;
    int files = 0;
    qint64 bytesTotal = 0;
    qint64 bytesDone = 0;
  };
  int fail(int code, const QString &detail);
  // The archive opened to be read with libzip's flags, its password set;
  // null with *code the failure's (already recorded) when it cannot be.
  ::zip *openToRead(int flags, int *code);
  int extract(::zip *za, qint64 index, const QString &dest, Progress &progress);
  QStringList collectFiles(QString &baseOfFirst) const;

  QString m_zip, m_files, m_password, m_unzipTo, m_detail;
  bool m_preservePaths = false;
  int m_method = Traditional;
  int m_level = -1;
  qint64 m_maxEntrySize = 0;
  bool m_abort = false;
};

// Packs one file into a new archive under its bare name, encrypted with the
// password (none when empty); 0 or a result code.
int zipSingleFile(ZipArchive &zip, const QString &archive, const QString &file,
                  const QString &password);

} // namespace mdr::zip
