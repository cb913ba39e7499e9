#pragma once
// File-level operations: date-stamped name parts, existence checks that ask
// for the file's server first, deletion, byte-size texts, the icons of a file
// type, path forms and wildcard listing.

#include <QPixmap>
#include <QString>
#include <QStringList>

class clsFiles {
public:
  QString BackupFilenameDateTimeStamp() const;
  QString FilenameDateStamp() const;     // "_yyyymmdd"
  QString FilenameDateTimeStamp() const; // "_yyyymmdd_hhnnss"
  int MaximumPathLength() const { return 260; }
  QString WildcardCharacterSymbol() const { return QStringLiteral("?"); }
  QString WildcardSymbol() const { return QStringLiteral("*"); }

  void DeleteFileIfItExists(const QString &file);
  // The size in the largest fitting unit (1024-steps up to GB, then
  // 1000-steps), in the regional number form: "1.5 KB".
  QString ByteSuffix(double size, int decimals) const;
  bool DoesFileExist(const QString &file);
  // The theme icon of the file's type, null when there is none.
  QPixmap GetAssociated16x16Icon(const QString &filename) const;
  QPixmap GetAssociated32x32Icon(const QString &filename) const;
  // Linux keeps no short names: the absolute form of an existing path (a
  // trailing "/" kept), empty when the path does not exist.
  QString GetLongFilename(const QString &path) const;
  // Linux has no mapped network drives: the path trimmed.
  QString GetUNCPath(const QString &path) const;
  // The ordinary files a pattern matches (hidden files and folders are not
  // listed), or the pattern itself when it holds no wildcard.
  QStringList GetWildcardFilenames(const QString &pattern, bool includeFolder) const;
  bool IsWildcardInFilename(const QString &name) const;
  QString StripAllExceptFilenameChars(const QString &name, bool allowWildcards) const;
};

class clsMDRFileTypes {
public:
  // The description of one of the product's own extensions (without the
  // dot, compared exactly); empty for any other.
  static QString GetFileExtensionDescription(const QString &extension);
};

clsFiles &gFiles();
clsMDRFileTypes &gMDRFileTypes();
