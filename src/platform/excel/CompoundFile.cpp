#include "platform/excel/CompoundFile.h"

#include <QFile>
#include <QStringList>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-output.h>

namespace mdr::excel {

namespace {

GsfOutput *output(void *p) {
  return static_cast<GsfOutput *>(p);
}

QString errorOf(void *p) {
  const GError *e = p ? gsf_output_error(output(p)) : nullptr;
  return e ? QString::fromUtf8(e->message) : QString();
}

} // namespace

CompoundFileWriter::~CompoundFileWriter() {
  if (stream_) {
    gsf_output_close(output(stream_));
    g_object_unref(stream_);
  }
  for (auto it = storages_.rbegin(); it != storages_.rend(); ++it) {
    gsf_output_close(output(it->second));
    g_object_unref(it->second);
  }
  if (root_) {
    gsf_output_close(output(root_));
    g_object_unref(root_);
  }
}

bool CompoundFileWriter::fail(const QString &what) {
  error_ = what;
  return false;
}

bool CompoundFileWriter::open(const QString &path) {
  path_ = path;
  GError *err = nullptr;
  GsfOutput *sink = gsf_output_stdio_new(QFile::encodeName(path).constData(), &err);
  if (!sink) {
    const QString why = err ? QString::fromUtf8(err->message) : QString();
    if (err) {
      g_error_free(err);
    }
    return fail(QStringLiteral("The file \"%1\" cannot be created: %2").arg(path, why));
  }
  root_ = gsf_outfile_msole_new(sink);
  g_object_unref(sink);
  return root_ ? true : fail(QStringLiteral("The file \"%1\" cannot be created").arg(path));
}

void *CompoundFileWriter::storage(const QString &path) {
  if (path.isEmpty()) {
    return root_;
  }
  auto it = storages_.find(path);
  if (it != storages_.end()) {
    return it->second;
  }
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  void *parent = storage(slash < 0 ? QString() : path.left(slash));
  if (!parent) {
    return nullptr;
  }
  GsfOutput *dir = gsf_outfile_new_child(static_cast<GsfOutfile *>(parent),
                                         path.mid(slash + 1).toUtf8().constData(), TRUE);
  if (dir) {
    storages_[path] = dir;
  }
  return dir;
}

bool CompoundFileWriter::beginStream(const QString &name) {
  if (!root_ || stream_) {
    return fail(QStringLiteral("No stream can be begun in \"%1\"").arg(path_));
  }
  const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
  void *parent = storage(slash < 0 ? QString() : name.left(slash));
  if (parent) {
    stream_ = gsf_outfile_new_child(static_cast<GsfOutfile *>(parent), name.mid(slash + 1).toUtf8().constData(),
                                    FALSE);
  }
  return stream_ ? true
                 : fail(QStringLiteral("The stream %1 cannot be made in \"%2\"").arg(name, path_));
}

bool CompoundFileWriter::write(const char *data, qint64 size) {
  if (!stream_ || !gsf_output_write(output(stream_), size_t(size),
                                    reinterpret_cast<const guint8 *>(data))) {
    return fail(QStringLiteral("Writing \"%1\" failed %2").arg(path_, errorOf(stream_)));
  }
  return true;
}

bool CompoundFileWriter::endStream() {
  if (!stream_) {
    return fail(QStringLiteral("No stream is open in \"%1\"").arg(path_));
  }
  const bool ok = gsf_output_close(output(stream_));
  const QString why = errorOf(stream_);
  g_object_unref(stream_);
  stream_ = nullptr;
  return ok ? true : fail(QStringLiteral("Writing \"%1\" failed %2").arg(path_, why));
}

bool CompoundFileWriter::close() {
  if (stream_ && !endStream()) {
    return false;
  }
  bool ok = root_ != nullptr;
  // Storages are closed innermost first, then the file itself.
  for (auto it = storages_.rbegin(); it != storages_.rend(); ++it) {
    ok = gsf_output_close(output(it->second)) && ok;
    g_object_unref(it->second);
  }
  storages_.clear();
  if (root_) {
    ok = gsf_output_close(output(root_)) && ok;
    const QString why = errorOf(root_);
    g_object_unref(root_);
    root_ = nullptr;
    if (!ok) {
      return fail(QStringLiteral("Writing \"%1\" failed %2").arg(path_, why));
    }
  }
  return ok;
}

} // namespace mdr::excel
