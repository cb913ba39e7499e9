#pragma once
// A compound file (OLE structured storage) written at a path: the container
// of .xls workbooks and of encrypted Open XML workbooks. Streams are written
// one after another, each in as many pieces as the caller likes, so a large
// stream never has to be held in memory. A stream's path names the storages
// it lives in, separated by "/" ("\x06DataSpaces/DataSpaceInfo/Name"); the
// storages on the way are made by the first stream in them.
//
// The file appears under its name only when close() has written it whole;
// until then it is a temporary file beside it, which an unfinished writer
// (an error, or the writer destroyed without close) removes.

#include <QByteArray>
#include <QString>
#include <map>

namespace mdr::excel {

class CompoundFileWriter {
public:
  CompoundFileWriter() = default;
  ~CompoundFileWriter();
  CompoundFileWriter(const CompoundFileWriter &) = delete;
  CompoundFileWriter &operator=(const CompoundFileWriter &) = delete;

  bool open(const QString &path);
  // The class identifier of the root storage (16 bytes as stored), for
  // readers that go by it; none by default.
  bool setRootClassId(const QByteArray &clsid);
  // Starts a stream, ending the one before.
  bool beginStream(const QString &streamPath);
  bool write(const char *data, qint64 size);
  bool write(const QByteArray &data) { return write(data.constData(), data.size()); }
  bool endStream();
  // A whole stream at once.
  bool writeStream(const QString &streamPath, const QByteArray &data);
  // Writes the directory and gives the file its name. False, and no file,
  // when that fails.
  bool close();
  // Gives up: nothing is left at the path.
  void discard();

  QString errorString() const { return error_; }

private:
  bool fail(const QString &what);
  void *storage(const QString &path);

  QString path_, error_;
  void *sink_ = nullptr;   // GsfOutput: the file
  void *root_ = nullptr;   // GsfOutfile: the root storage
  void *stream_ = nullptr; // GsfOutput: the stream being written
  // The storages made so far by their paths; closed, innermost first, with
  // the file.
  std::map<QString, void *> storages_;
};

// A stream of a compound file at a path, read whole (for small files such
// as templates): its bytes, or false with why when the file is no compound
// file, has no such stream or the stream is larger than maxSize.
bool ReadCompoundStream(const QString &path, const QString &stream, qint64 maxSize,
                        QByteArray &bytes, QString &why);

} // namespace mdr::excel
