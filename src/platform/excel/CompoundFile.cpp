/*
 * Writes a compound file through libgsf as a tree of storages and streams, and reads one stream
 * back out of such a file. A writer is driven in order: open(), then streams one after another,
 * then close(), which closes from the innermost object outwards to the file. The open libgsf
 * objects are shared state between the methods, and a libgsf failure after the file is opened goes
 * through fail(), which abandons the whole file. The reader is a free function that shares nothing
 * with the writer.
 */
#include "platform/excel/CompoundFile.h"

#include <QFile>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-output.h>

namespace mdr::excel {

namespace {

GsfOutput *out(void *p) {
  return static_cast<GsfOutput *>(p);
}

GsfOutfile *outfile(void *p) {
  return static_cast<GsfOutfile *>(p);
}

// Gives an empty text for a null output or one without an error. The GError stays with the output,
// so the text is copied and nothing is freed here.
QString messageOf(GsfOutput *o) {
  const GError *e = o ? gsf_output_error(o) : nullptr;
  return e && e->message ? QString::fromUtf8(e->message) : QString();
}

} // namespace

CompoundFileWriter::~CompoundFileWriter() {
  discard();
}

// The messages are gathered before discard() releases the objects that hold them, innermost first:
// stream, root, then file. It returns false so that callers can return its result directly.
bool CompoundFileWriter::fail(const QString &what) {
  QString detail = messageOf(out(stream_));
  if (detail.isEmpty()) {
    detail = messageOf(out(root_));
  }
  if (detail.isEmpty()) {
    detail = messageOf(out(sink_));
  }
  error_ = detail.isEmpty() ? what : what + QStringLiteral(": ") + detail;
  discard();
  return false;
}

bool CompoundFileWriter::open(const QString &path) {
  // A file still being written by this object is abandoned before the new one starts.
  discard();
  error_.clear();
  path_ = path;
  GError *err = nullptr;
  // The stdio output writes a temporary file beside the path and renames it
  // when it is closed without an error.
  GsfOutput *sink = gsf_output_stdio_new(QFile::encodeName(path).constData(), &err);
  if (!sink) {
    error_ = QStringLiteral("The file \"%1\" cannot be created").arg(path);
    if (err) {
      error_ += QStringLiteral(": ") + QString::fromUtf8(err->message);
      g_error_free(err);
    }
    return false;
  }
  // Stored before the root is made, because discard() does nothing without sink_ and a failure
  // just below has to release the file.
  sink_ = sink;
  root_ = gsf_outfile_msole_new(sink);
  if (!root_) {
    return fail(QStringLiteral("The compound file cannot be started"));
  }
  return true;
}

bool CompoundFileWriter::setRootClassId(const QByteArray &clsid) {
  if (!root_ || clsid.size() != 16) {
    return false;
  }
  return gsf_outfile_msole_set_class_id(reinterpret_cast<GsfOutfileMSOle *>(root_),
                                        reinterpret_cast<const guint8 *>(clsid.constData()));
}

// Finds or makes the storage at a path, parents first through recursion. For "a/b" it makes "a"
// under the root, then "b" inside it, and keeps them under the keys "a" and "a/b", so later
// streams reuse them. Null means a storage could not be made; the caller reports it.
void *CompoundFileWriter::storage(const QString &path) {
  if (path.isEmpty()) {
    return root_;
  }
  if (auto it = storages_.find(path); it != storages_.end()) {
    return it->second;
  }
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  void *parent = storage(slash < 0 ? QString() : path.left(slash));
  if (!parent) {
    return nullptr;
  }
  GsfOutput *child =
      gsf_outfile_new_child(outfile(parent), path.mid(slash + 1).toUtf8().constData(), TRUE);
  if (child) {
    storages_[path] = child;
  }
  return child;
}

bool CompoundFileWriter::beginStream(const QString &streamPath) {
  if (!root_) {
    error_ = QStringLiteral("The compound file is not open");
    return false;
  }
  // One stream is open at a time, so starting the next finishes the previous one.
  if (stream_ && !endStream()) {
    return false;
  }
  // "a/b/c" splits into the storage "a/b" and the name "c". Without a slash the index is -1, so
  // the parent is the root and the name starts at 0.
  const qsizetype slash = streamPath.lastIndexOf(QLatin1Char('/'));
  void *parent = storage(slash < 0 ? QString() : streamPath.left(slash));
  if (!parent) {
    return fail(QStringLiteral("The storage of \"%1\" cannot be made").arg(streamPath));
  }
  stream_ =
      gsf_outfile_new_child(outfile(parent), streamPath.mid(slash + 1).toUtf8().constData(), FALSE);
  if (!stream_) {
    return fail(QStringLiteral("The stream \"%1\" cannot be made").arg(streamPath));
  }
  return true;
}

bool CompoundFileWriter::write(const char *data, qint64 size) {
  if (!stream_) {
    error_ = QStringLiteral("No stream is being written");
    return false;
  }
  // A size of zero writes nothing and succeeds.
  if (size > 0 &&
      !gsf_output_write(out(stream_), size_t(size), reinterpret_cast<const guint8 *>(data))) {
    return fail(QStringLiteral("The compound file \"%1\" cannot be written").arg(path_));
  }
  return true;
}

bool CompoundFileWriter::endStream() {
  if (!stream_) {
    return true;
  }
  const bool ok = gsf_output_close(out(stream_));
  // On failure stream_ is still set, so that fail() can read its error and discard() can release
  // it.
  if (!ok) {
    return fail(QStringLiteral("The compound file \"%1\" cannot be written").arg(path_));
  }
  g_object_unref(stream_);
  stream_ = nullptr;
  return true;
}

bool CompoundFileWriter::writeStream(const QString &streamPath, const QByteArray &data) {
  return beginStream(streamPath) && write(data) && endStream();
}

bool CompoundFileWriter::close() {
  if (!root_) {
    error_ = QStringLiteral("The compound file is not open");
    return false;
  }
  if (!endStream()) {
    return false;
  }
  // Inner storages first: a longer path sorts after its parent's.
  for (auto it = storages_.rbegin(); it != storages_.rend(); ++it) {
    if (!gsf_output_close(out(it->second))) {
      return fail(QStringLiteral("The compound file \"%1\" cannot be written").arg(path_));
    }
  }
  // References are dropped in a second pass: if a close above fails, discard() still finds every
  // storage in the map and releases each once.
  for (auto &[path, s] : storages_) {
    g_object_unref(s);
  }
  storages_.clear();
  if (!gsf_output_close(out(root_))) {
    return fail(QStringLiteral("The compound file \"%1\" cannot be written").arg(path_));
  }
  g_object_unref(root_);
  root_ = nullptr;
  // The root storage closes the file it writes to.
  if (!gsf_output_is_closed(out(sink_)) && !gsf_output_close(out(sink_))) {
    return fail(QStringLiteral("The compound file \"%1\" cannot be written").arg(path_));
  }
  g_object_unref(sink_);
  sink_ = nullptr;
  return true;
}

// Also run by the destructor. After a successful close() sink_ is null, so the finished file is
// left alone.
void CompoundFileWriter::discard() {
  if (!sink_) {
    return;
  }
  // With an error set on the file, closing it removes its temporary file
  // instead of giving it the name; the storages may then write what they
  // like into it.
  if (!gsf_output_error(out(sink_))) {
    gsf_output_set_error(out(sink_), 0, "discarded");
  }
  if (stream_) {
    gsf_output_close(out(stream_));
    g_object_unref(stream_);
    stream_ = nullptr;
  }
  for (auto it = storages_.rbegin(); it != storages_.rend(); ++it) {
    gsf_output_close(out(it->second));
  }
  for (auto &[path, s] : storages_) {
    g_object_unref(s);
  }
  storages_.clear();
  if (root_) {
    gsf_output_close(out(root_));
    g_object_unref(root_);
    root_ = nullptr;
  }
  if (!gsf_output_is_closed(out(sink_))) {
    gsf_output_close(out(sink_));
  }
  g_object_unref(sink_);
  sink_ = nullptr;
}

bool ReadCompoundStream(const QString &path, const QString &stream, qint64 maxSize,
                        QByteArray &bytes, QString &why) {
  GError *err = nullptr;
  GsfInput *file = gsf_input_stdio_new(QFile::encodeName(path).constData(), &err);
  if (!file) {
    why = err && err->message ? QString::fromUtf8(err->message)
                              : QStringLiteral("the file cannot be opened");
    if (err) {
      g_error_free(err);
    }
    return false;
  }
  GsfInfile *root = gsf_infile_msole_new(file, &err);
  // The infile holds its own reference to the input, so ours can go whether or not it was made.
  g_object_unref(file);
  if (!root) {
    why = QStringLiteral("not a compound file");
    if (err) {
      g_error_free(err);
    }
    return false;
  }
  // The name is looked up whole among the root's children, not split at slashes as the writer
  // does.
  GsfInput *in = gsf_infile_child_by_name(root, stream.toUtf8().constData());
  bool ok = false;
  if (!in) {
    why = QStringLiteral("no \"%1\" stream").arg(stream);
  } else if (gsf_input_size(in) > maxSize) {
    why = QStringLiteral("the \"%1\" stream is too large").arg(stream);
  } else {
    bytes.resize(qsizetype(gsf_input_size(in)));
    // An empty stream counts as read without calling libgsf.
    ok = bytes.isEmpty() ||
         gsf_input_read(in, size_t(bytes.size()), reinterpret_cast<guint8 *>(bytes.data()));
    if (!ok) {
      why = QStringLiteral("the \"%1\" stream cannot be read").arg(stream);
    }
  }
  if (in) {
    g_object_unref(in);
  }
  g_object_unref(root);
  return ok;
}

} // namespace mdr::excel
