/*
 * Asks the user for a folder through Qt's own file dialog and normalises both the title going in
 * and the path coming out.
 */
#include "environment/modFileFoldersSubclass.h"

#include <QApplication>
#include <QFileDialog>

namespace modFileFoldersSubclass {

QString dialogTitle(const QString &title) {
  return title.endsWith(QLatin1Char(':')) ? title : title + QLatin1Char(':');
}

QString BrowseForFolder(const QString &startFolder, const QString &title, bool includeFiles) {
  // Widgets need a QApplication, so a plain core application, or none, ends here before the
  // platform name is asked.
  if (!qobject_cast<QApplication *>(QCoreApplication::instance()) ||
      QGuiApplication::platformName() == QLatin1String("offscreen")) {
    return QString();
  }
  QFileDialog dialog(nullptr, dialogTitle(title), startFolder);
  dialog.setFileMode(QFileDialog::Directory);
  // Files may be displayed, but Directory mode still makes the choice a folder.
  dialog.setOption(QFileDialog::ShowDirsOnly, !includeFiles);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return QString();
  }
  QString chosen = dialog.selectedFiles().constFirst();
  if (!chosen.endsWith(QLatin1Char('/'))) {
    chosen += QLatin1Char('/');
  }
  return chosen;
}

} // namespace modFileFoldersSubclass
