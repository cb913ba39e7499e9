// The installation's helper, run by the build and by "cmake --install":
//   mdrinstall tree FOLDER
//     makes the installation's database files under FOLDER: the security
//     and static-data templates, the database version template (also the
//     session print file's template), the report and export catalogues and
//     the report and form templates;
//   mdrinstall values CONFIGFOLDER VERSION INSTALLFOLDER
//     writes the installation values (version, date and time, folder) into
//     the local-machine settings of the installation's configuration folder;
//   mdrinstall unit EXECUTABLE FILE
//     writes the systemd unit of the service, as the program itself installs
//     it, running as the installation's own account.
#include "database/ShopSchema.h"
#include "exports/ExportCatalogue.h"
#include "platform/registry/clsRegistry.h"
#include "platform/service/SystemdServiceManager.h"
#include "shopenv/ShopTemplates.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <stdexcept>

namespace {

void fresh(const QString &path) {
  QFile::remove(path);
  QDir().mkpath(QFileInfo(path).absolutePath());
}

void database(const QString &path, const QString &schemaName, const QString &kind) {
  fresh(path);
  shopschema::createAccessDatabase(path, shopschema::loadFromSchemaFolder(schemaName), kind);
}

int tree(const QString &folder) {
  const QDir root(folder);
  const QString security = root.filePath(QStringLiteral("Template/dbsecurity.kvq"));
  fresh(security);
  shoptemplates::createSecurityDatabase(security);
  const QString staticData = root.filePath(QStringLiteral("Resources/Data/StaticData.mdrmdb"));
  fresh(staticData);
  shoptemplates::createStaticDataDatabase(staticData);
  database(root.filePath(QStringLiteral(
               "Resources/Database Version Templates/MDRDatabaseTemplate_Current.mdrdbtv")),
           QStringLiteral("shop.schema"), QStringLiteral("shop"));
  const QString reports = root.filePath(QStringLiteral("Print/reports.kvq"));
  fresh(reports);
  shoptemplates::createReportCatalogue(reports);
  // The report templates the catalogue names and the repair forms, in the
  // three languages.
  for (const QString &sub : {QStringLiteral("Print"), QStringLiteral("PrintF"),
                               QStringLiteral("PrintS")}) {
    const QDir print(shoptemplates::dataFolder() + QLatin1Char('/') + sub);
    QDir().mkpath(root.filePath(sub));
    for (const QString &name : print.entryList({QStringLiteral("*.rpt")}, QDir::Files)) {
      const QString target = root.filePath(sub + QLatin1Char('/') + name);
      QFile::remove(target);
      if (!QFile::copy(print.filePath(name), target)) {
        throw std::runtime_error("cannot copy the template " + print.filePath(name).toStdString());
      }
    }
  }
  const QString exports = root.filePath(QStringLiteral("Export/exports.kvq"));
  fresh(exports);
  exportcatalogue::CreateExportCatalogue(
      exports, QDir(shoptemplates::dataFolder()).filePath(QStringLiteral("exports.txt")));
  return 0;
}

int values(const QString &config, const QString &version, const QString &installFolder) {
  qputenv("MDR_INSTALL_CONFIG_DIR", QDir(config).absolutePath().toUtf8());
  const QString key = QStringLiteral("Software\\Mendora Software\\Mendora\\Installation");
  const QDateTime now = QDateTime::currentDateTime();
  auto save = [&](const char *name, const QString &text) {
    if (!gRegistry().SaveValue(clsRegistry::HKEY_LOCAL_MACHINE, key, QString::fromLatin1(name),
                               clsRegistry::REG_SZ, text)) {
      throw std::runtime_error(std::string("cannot write the installation value ") + name);
    }
  };
  save("InstallVersion", version);
  save("InstallDate", now.toString(QStringLiteral("yyyyMMdd")));
  save("InstallTime", now.toString(QStringLiteral("HHmmss")));
  save("InstallFolder", installFolder);
  return 0;
}

int unit(const QString &executable, const QString &file) {
  service::ServiceDefinition d{QStringLiteral("MDRVavarazoRozezuv"),
                               QStringLiteral("MDR Vavarazo Rozezuv"),
                               executable,
                               {},
                               service::Automatic,
                               QString::fromLatin1(service::kServiceAccount)};
  fresh(file);
  QFile f(file);
  if (!f.open(QIODevice::WriteOnly)) {
    throw std::runtime_error("cannot write " + file.toStdString());
  }
  f.write(service::SystemdServiceManager::unitText(d).toUtf8());
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList a = app.arguments().mid(1);
  try {
    if (a.size() == 2 && a[0] == QLatin1String("tree")) {
      return tree(a[1]);
    }
    if (a.size() == 4 && a[0] == QLatin1String("values")) {
      return values(a[1], a[2], a[3]);
    }
    if (a.size() == 3 && a[0] == QLatin1String("unit")) {
      return unit(a[1], a[2]);
    }
  } catch (const std::exception &e) {
    std::fprintf(stderr, "mdrinstall: %s\n", e.what());
    return 1;
  }
  std::fprintf(stderr, "usage: mdrinstall tree FOLDER | values CONFIGFOLDER VERSION "
                       "INSTALLFOLDER | unit EXECUTABLE FILE\n");
  return 2;
}
