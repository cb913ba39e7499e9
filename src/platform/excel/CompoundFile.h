#pragma once
// A compound file (the structured storage that .xls workbooks and
// encrypted Open XML workbooks live in), written with libgsf. Streams are
// written one after the other; a name with "/" lies in storages of those
// names, made on first use. Nothing is kept in memory beyond libgsf's own
// blocks: a large stream goes to the file as it is written.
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

  // Each answers false on failure, with errorString() saying why.
  bool open(const QString &path);
  bool beginStream(const QString &name);
  bool write(const char *data, qint64 size);
  bool write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
  bool endStream();
  bool writeStream(const QString &name, const QByteArray &bytes) {
    return beginStream(name) && write(bytes) && endStream();
  }
  // Finishes the file; a file not closed is left incomplete for the caller
  // to remove.
  bool close();
  QString errorString() const { return error_; }

private:
  bool fail(const QString &what);
  void *storage(const QString &path);

  QString path_, error_;
  void *root_ = nullptr;   // GsfOutfile
  void *stream_ = nullptr; // GsfOutput
  std::map<QString, void *> storages_;
};

} // namespace mdr::excel
