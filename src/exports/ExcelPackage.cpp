/*
 * Wraps a libzip archive handle and turns libzip's failures into runtime errors that name the
 * package. Parts put or removed are only recorded in the archive; zip_close does the packing and
 * writing, so memory buffers and source files must last until then. The handle is non-null from
 * construction until close(), which gives it up whether it succeeds or fails, so close() must be
 * the last call. The two free functions at the end work on part names alone.
 */
#include "exports/ExcelPackage.h"

#include "core/Variant.h"
#include "exports/ExportWriterFrame.h"

#include <QFile>
#include <QFileInfo>
#include <zip.h>

namespace mod35ScheduledExports {

ExcelPackage::ExcelPackage(const QString &path, Mode mode) : path_(path) {
  int error = 0;
  // Create starts empty even over an existing file; Modify passes no flags, so the package must
  // already exist.
  const int flags = mode == Create ? ZIP_CREATE | ZIP_TRUNCATE : mode == Read ? ZIP_RDONLY : 0;
  zip_ = zip_open(QFile::encodeName(path).constData(), flags, &error);
  if (!zip_) {
    throw rt::RuntimeError(75, QStringLiteral("The workbook package \"%1\" cannot be opened "
                                              "(zip error %2)")
                                   .arg(path)
                                   .arg(error));
  }
}

ExcelPackage::~ExcelPackage() {
  // Still set only if close() was not reached: the recorded changes are dropped and the file is
  // left as it was.
  if (zip_) {
    zip_discard(zip_);
  }
}

void ExcelPackage::fail(const QString &what) const {
  throw rt::RuntimeError(75, what + QStringLiteral(" (\"") + path_ + QStringLiteral("\": ") +
                                 QString::fromUtf8(zip_strerror(zip_)) + QLatin1Char(')'));
}

QStringList ExcelPackage::names() const {
  QStringList list;
  const zip_int64_t n = zip_get_num_entries(zip_, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    // A removed entry keeps its index until the archive is closed, but its stat fails, so it is
    // left out.
    if (zip_stat_index(zip_, zip_uint64_t(i), 0, &st) == 0 && (st.valid & ZIP_STAT_NAME)) {
      list << QString::fromUtf8(st.name);
    }
  }
  return list;
}

bool ExcelPackage::contains(const QString &name) const {
  return zip_name_locate(zip_, name.toUtf8().constData(), 0) >= 0;
}

QByteArray ExcelPackage::read(const QString &name) const {
  const zip_int64_t index = zip_name_locate(zip_, name.toUtf8().constData(), 0);
  if (index < 0) {
    throw rt::RuntimeError(
        75, QStringLiteral("The workbook package \"%1\" has no part %2").arg(path_, name));
  }
  zip_file_t *f = zip_fopen_index(zip_, zip_uint64_t(index), 0);
  if (!f) {
    fail(QStringLiteral("The part ") + name + QStringLiteral(" cannot be read"));
  }
  QByteArray bytes;
  char buffer[65536];
  zip_int64_t got;
  while ((got = zip_fread(f, buffer, sizeof buffer)) > 0) {
    bytes.append(buffer, qsizetype(got));
  }
  zip_fclose(f);
  // zip_fread answers 0 at the end and a negative number on an error, so a part that breaks off
  // midway throws instead of coming back short.
  if (got < 0) {
    fail(QStringLiteral("The part ") + name + QStringLiteral(" cannot be read"));
  }
  return bytes;
}

void ExcelPackage::add(const QString &name, zip_source_t *source, int level) {
  if (!source) {
    fail(QStringLiteral("The part ") + name + QStringLiteral(" cannot be added"));
  }
  const zip_int64_t index =
      zip_file_add(zip_, name.toUtf8().constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    // The archive takes over the source only when the add succeeds; after a failure it must be
    // freed here, and after a success it must not be.
    zip_source_free(source);
    fail(QStringLiteral("The part ") + name + QStringLiteral(" cannot be added"));
  }
  // A level of -1 leaves libzip's default compression in place.
  if (level > 0 && zip_set_file_compression(zip_, zip_uint64_t(index), ZIP_CM_DEFLATE,
                                            zip_uint32_t(level)) != 0) {
    fail(QStringLiteral("The part ") + name + QStringLiteral(" cannot be compressed"));
  }
}

void ExcelPackage::put(const QString &name, const QByteArray &bytes) {
  // libzip gets a pointer without a copy. The list shares the bytes and keeps them alive, and its
  // own growth does not move them.
  kept_ << bytes;
  partBytes_ += bytes.size();
  add(name, zip_source_buffer(zip_, kept_.last().constData(), zip_uint64_t(bytes.size()), 0));
}

void ExcelPackage::putFile(const QString &name, const QString &file, int level) {
  // The size is taken now, though the content is read at close, so the file must be complete
  // before this call.
  partBytes_ += QFileInfo(file).size();
  add(name, zip_source_file(zip_, QFile::encodeName(file).constData(), 0, -1), level);
}

void ExcelPackage::remove(const QString &name) {
  const zip_int64_t index = zip_name_locate(zip_, name.toUtf8().constData(), 0);
  // Removing a part that is not there does nothing.
  if (index >= 0 && zip_delete(zip_, zip_uint64_t(index)) != 0) {
    fail(QStringLiteral("The part ") + name + QStringLiteral(" cannot be removed"));
  }
}

void ExcelPackage::close() {
  if (zip_close(zip_) != 0) {
    // The text and system code are fetched first, because zip_discard frees the archive together
    // with its error.
    const QString detail = QString::fromUtf8(zip_strerror(zip_));
    zip_error_t *error = zip_get_error(zip_);
    const int system =
        zip_error_system_type(error) == ZIP_ET_SYS ? zip_error_code_system(error) : 0;
    zip_discard(zip_);
    // Keeps the destructor from discarding the freed archive a second time.
    zip_ = nullptr;
    QFile::remove(path_);
    writerframe::FileNotWritten(QStringLiteral("The workbook"), path_, system, detail, partBytes_);
  }
  zip_ = nullptr;
  // The buffers can go only now that zip_close has read them.
  kept_.clear();
}

// From "xl/worksheets/sheet1.xml", the target "../drawings/drawing1.xml" starts with xl and
// worksheets, drops worksheets and gives "xl/drawings/drawing1.xml". A ".." above the root is
// ignored.
QString ResolvePartName(const QString &fromPart, const QString &target) {
  QString t = target;
  QStringList parts;
  if (t.startsWith(QLatin1Char('/'))) {
    t.remove(0, 1);
  } else {
    parts = fromPart.split(QLatin1Char('/'));
    parts.removeLast();
  }
  for (const QString &p : t.split(QLatin1Char('/'))) {
    if (p == QLatin1String("..")) {
      if (!parts.isEmpty()) {
        parts.removeLast();
      }
    } else if (!p.isEmpty() && p != QLatin1String(".")) {
      parts << p;
    }
  }
  return parts.join(QLatin1Char('/'));
}

QString RelationshipsPartOf(const QString &part) {
  // Without a slash this is -1, so the folder is empty and "workbook.xml" gives
  // "_rels/workbook.xml.rels".
  const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
  return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) +
         QStringLiteral(".rels");
}

} // namespace mod35ScheduledExports
