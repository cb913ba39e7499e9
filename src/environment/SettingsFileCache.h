#pragma once
// The settings files as the settings store sees them: each file's parsed
// document is kept between calls and read again only when the file changed
// (another identity, size or time; a file changed within the file system's
// time resolution is compared byte for byte), and the write lock that
// several copies of the program take around load, change and replace.

#include <QList>
#include <QPair>
#include <QString>

class clsXMLDocument;

namespace settingsfiles {

// The cross-process write lock of one settings file: an open-file-description
// lock on "<file>.lock". It goes with the process that holds it, so a copy
// that died leaves nothing to time out, and taking it writes nothing.
class FileLock {
public:
  explicit FileLock(const QString &settingsFile);
  ~FileLock();
  FileLock(const FileLock &) = delete;
  FileLock &operator=(const FileLock &) = delete;

  // Waits up to ms for the lock (0: one try).
  bool tryLock(int ms);
  void unlock();

private:
  QString path_;
  int fd_ = -1;
  bool held_ = false;
};

// The text of the element at key in the file. False when the file is missing
// or cannot be loaded (*loadError says why); otherwise *found tells whether
// the element is there.
bool readText(const QString &file, const QString &key, QString *text, bool *found,
              QString *loadError = nullptr);

enum class WriteResult { Saved, CannotLoad, NotSaved };
// Loads the file (or creates it with the root "Root"), sets the element's
// text and saves it; the caller holds the file's FileLock.
WriteResult writeText(const QString &file, const QString &key, const QString &text,
                      QString *loadError = nullptr);
// Several elements in one replace of the file: every value is set or, when
// one cannot be, none is and the file stays as it was.
WriteResult writeTexts(const QString &file, const QList<QPair<QString, QString>> &values,
                       QString *loadError = nullptr);

// Forgets every kept document (tests that change files behind the store's back
// at the same size and time).
void forgetAll();

} // namespace settingsfiles
