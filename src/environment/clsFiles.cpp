/*
 * Answers questions about single files and works on their names: stamps for file names, existence,
 * deletion, type icons, wildcard listing and the descriptions of the product's own extensions.
 * DoesFileExist asks the path's file server before the disk, and DeleteFileIfItExists relies on
 * it. The objects hold no state of their own, so the calls need no particular order.
 */
#include "environment/clsFiles.h"

#include "core/Clock.h"
#include "environment/Paths.h"
#include "environment/clsFileServers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>

// The leading underscore lets the stamp follow a base name directly: 5 March 2024 gives
// "_20240305".
QString clsFiles::FilenameDateStamp() const {
  return QLatin1Char('_') + rt::clock().now().toString(QStringLiteral("yyyyMMdd"));
}

QString clsFiles::FilenameDateTimeStamp() const {
  const QDateTime now = rt::clock().now(); // one reading for both parts
  return QLatin1Char('_') + now.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('_') +
         now.toString(QStringLiteral("HHmmss"));
}

// At 14:07:09 on 5 March 2024 this gives "_backup_20240305_140709". The fixed widths make such
// names sort by time.
QString clsFiles::BackupFilenameDateTimeStamp() const {
  return QStringLiteral("_backup") + FilenameDateTimeStamp();
}

// A blank name is false at once, and a server that cannot be found ends the check before the file
// system is touched. A folder of that name is false as well.
bool clsFiles::DoesFileExist(const QString &file) {
  if (file.trimmed().isEmpty()) {
    return false;
  }
  if (!gFileServers().Server(file).DoesServerExist()) {
    return false;
  }
  return QFileInfo(file).isFile();
}

void clsFiles::DeleteFileIfItExists(const QString &file) {
  if (!DoesFileExist(file)) {
    return;
  }
  QFile f(file);
  if (!f.remove()) {
    // A read-only file is deleted all the same.
    f.setPermissions(f.permissions() | QFileDevice::WriteOwner);
    f.remove();
  }
}

namespace {
// Only the extension counts, so the file need not exist. "a.tar.gz" is looked up as "X.gz", and a
// name without an extension as "X.X".
QPixmap typeIcon(const QString &filename, int size) {
  static QMimeDatabase db;
  const QString suffix = QFileInfo(filename).suffix();
  const QMimeType type =
      db.mimeTypeForFile(QStringLiteral("X.") + (suffix.isEmpty() ? QStringLiteral("X") : suffix),
                         QMimeDatabase::MatchExtension);
  QIcon icon = QIcon::fromTheme(type.iconName());
  if (icon.isNull()) {
    // A theme may lack the icon of the exact type yet have one for its broader family.
    icon = QIcon::fromTheme(type.genericIconName());
  }
  if (icon.isNull()) {
    return QPixmap();
  }
  return icon.pixmap(size, size);
}
} // namespace

QPixmap clsFiles::GetAssociated16x16Icon(const QString &filename) const {
  return typeIcon(filename, 16);
}

QPixmap clsFiles::GetAssociated32x32Icon(const QString &filename) const {
  return typeIcon(filename, 32);
}

QString clsFiles::GetLongFilename(const QString &path) const {
  const QString p = mdrpath::toInternal(path.trimmed());
  if (p.isEmpty()) {
    return QString();
  }
  const QFileInfo info(p);
  // The check has to come before the path is made absolute, since absoluteFilePath gives a text
  // for a missing file too.
  if (!info.exists()) {
    return QString();
  }
  QString out = info.absoluteFilePath();
  if (p.endsWith(QLatin1Char('/')) && !out.endsWith(QLatin1Char('/'))) {
    out += QLatin1Char('/');
  }
  return out;
}

QString clsFiles::GetUNCPath(const QString &path) const {
  return path.trimmed();
}

QStringList clsFiles::GetWildcardFilenames(const QString &pattern, bool includeFolder) const {
  QStringList out;
  if (pattern.isEmpty()) {
    return out;
  }
  const QString p = mdrpath::toInternal(pattern);
  const int slash = p.lastIndexOf(QLatin1Char('/'));
  const QString folder = slash >= 0 ? p.left(slash + 1) : QString();
  const QString prefix = includeFolder ? folder : QString();
  // The whole pattern is tested, but only its last part serves as a filter; a wildcard in the
  // folder part is taken as an ordinary character.
  if (!IsWildcardInFilename(pattern)) {
    out << pattern; // the pattern itself, whether or not the file exists
    return out;
  }
  const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
  // Ordinary files only: no folders, no hidden files, nothing special.
  const QStringList names =
      dir.entryList({p.mid(slash + 1)}, QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
  for (const QString &n : names) {
    out << prefix + n;
  }
  return out;
}

bool clsFiles::IsWildcardInFilename(const QString &name) const {
  return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

// Here "continue" moves on to the next character and so drops this one, while "break" leaves the
// switch and reaches the line that keeps it. "a<b>:c*.txt" becomes "abc.txt", or "abc*.txt" when
// wildcards are allowed. The result can be empty.
QString clsFiles::StripAllExceptFilenameChars(const QString &name, bool allowWildcards) const {
  QString out;
  for (const QChar c : name) {
    switch (c.unicode()) {
    case '\\':
    case '/':
    case ':':
    case '"':
    case '<':
    case '>':
    case '|':
      continue;
    case '*':
    case '?':
      if (!allowWildcards) {
        continue;
      }
      break;
    default:
      break;
    }
    out += c;
  }
  return out;
}

QString clsMDRFileTypes::GetFileExtensionDescription(const QString &extension) {
  // Built once, at the first call. The keys are lower case and have no dot, so "MDR" or ".mdr"
  // finds nothing and gives an empty text. Several extensions share a description, such as "md1"
  // and "mdrdbbh"; a changed wording has to be changed in both rows.
  static const QHash<QString, QString> table = {
      {QStringLiteral("md~"), QStringLiteral("MDR database repair in process")},
      {QStringLiteral("mdrdbr"), QStringLiteral("MDR database repair in process")},
      {QStringLiteral("md1"), QStringLiteral("MDR hourly database backup")},
      {QStringLiteral("mdrdbbh"), QStringLiteral("MDR hourly database backup")},
      {QStringLiteral("md2"), QStringLiteral("MDR same-day database backup")},
      {QStringLiteral("mdrdbbs"), QStringLiteral("MDR same-day database backup")},
      {QStringLiteral("md3"), QStringLiteral("MDR previous-day database backup")},
      {QStringLiteral("mdrdbbp"), QStringLiteral("MDR previous-day database backup")},
      {QStringLiteral("mdr"), QStringLiteral("MDR database")},
      {QStringLiteral("mdrdb"), QStringLiteral("MDR database")},
      {QStringLiteral("mdrdat1"), QStringLiteral("MDR general text data")},
      {QStringLiteral("mdrtxt"), QStringLiteral("MDR general text data")},
      {QStringLiteral("mdrdbts"), QStringLiteral("MDR sample database template")},
      {QStringLiteral("mdrdbtv"), QStringLiteral("MDR database version template")},
      {QStringLiteral("mdrdct"), QStringLiteral("MDR spelling dictionary")},
      {QStringLiteral("mdrexpx"), QStringLiteral("MDR export settings")},
      {QStringLiteral("mdrimpx"), QStringLiteral("MDR import settings")},
      {QStringLiteral("mdrlog"), QStringLiteral("MDR log")},
      {QStringLiteral("mdrmdb"), QStringLiteral("MDR general database data")},
      {QStringLiteral("mdrnet"), QStringLiteral("MDR network startup")},
      {QStringLiteral("mdroptx"), QStringLiteral("MDR option settings")},
      {QStringLiteral("mdrregx"), QStringLiteral("MDR registry settings")},
      {QStringLiteral("mdrrpt"), QStringLiteral("MDR report")},
      {QStringLiteral("mdrrptx"), QStringLiteral("MDR report settings")},
      {QStringLiteral("mdrxml"), QStringLiteral("MDR general XML data")},
  };
  return table.value(extension);
}

clsFiles &gFiles() {
  static clsFiles f;
  return f;
}

clsMDRFileTypes &gMDRFileTypes() {
  static clsMDRFileTypes t;
  return t;
}
