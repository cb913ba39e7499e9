/*
 * Reads the export definition catalogue for the setup dialog and converts an export's six scripts
 * to and from its stored options. ListDefinitions gives the choice and LoadDefinition the details
 * of one entry; both go through openCatalogue, run a single query and turn an exception into false
 * with its text in *error. StoredScripts and ScriptWrites leave the catalogue alone and work on
 * option keys, which must stay the same in both so that a load finds what a save wrote.
 */
#include "exportsetup/ExportDefinitions.h"

#include "core/Variant.h"
#include "database/Ado.h"
#include "database/mod35CustomCaptions.h"
#include "environment/clsEncryptionLegacy.h"

#include <QFileInfo>
#include <algorithm>
#include <exception>

namespace exportsetup {

namespace {

// The catalogue is opened read-only for each read and closed at once, so
// that other workstations and the program core read it at the same time.
ado::Connection openCatalogue() {
  const QString path = exportcatalogue::CataloguePath();
  if (!QFileInfo::exists(path)) {
    // Thrown as a std::exception so that the catch in ListDefinitions and LoadDefinition hands
    // this text, with the path, to the caller.
    throw std::runtime_error(QStringLiteral("The export definition catalogue %1 was not found.")
                                 .arg(path)
                                 .toStdString());
  }
  return exportcatalogue::OpenCatalogue(path, ado::adModeRead);
}

QString text(const rt::Variant &v) {
  return rt::TextOf(v);
}

// Null and empty count as false before CBool is asked to convert anything.
bool flag(const rt::Variant &v) {
  return !v.isNull() && !v.isEmpty() && rt::CBool(v);
}

} // namespace

bool ListDefinitions(QList<CatalogueEntry> *entries, QString *error) {
  // Cleared here and again in the catch, so that a failure halfway through the rows leaves an
  // empty list and not a partial one.
  entries->clear();
  try {
    ado::Connection c = openCatalogue();
    ado::Recordset rs = c.OpenReadOnly(
        QStringLiteral("SELECT ExpID,ExpName,ExpCaption FROM ExportDefinitions ORDER BY ExpName"));
    while (!rs.Eof()) {
      entries->append({rt::CLng(rs.value(0)), mod35CustomCaptions::ReplaceCaptionMarkers(
                                                  text(rs.value(1)), text(rs.value(2)))});
      rs.MoveNext();
    }
    c.Close();
  } catch (const std::exception &e) {
    entries->clear();
    *error = QString::fromUtf8(e.what());
    return false;
  }
  // The list keeps its entries sorted by their text as they are added.
  std::stable_sort(entries->begin(), entries->end(),
                   [](const CatalogueEntry &a, const CatalogueEntry &b) {
                     // The query orders by ExpName, but the list shows the replaced caption, hence
                     // the second sort. Texts that differ only in case compare equal, and the
                     // stable sort then leaves them in ExpName order.
                     return QString::compare(a.text, b.text, Qt::CaseInsensitive) < 0;
                   });
  return true;
}

bool LoadDefinition(int expID, int databaseFormat, DefinitionLoad *load, QString *error) {
  try {
    ado::Connection c = openCatalogue();
    ado::Recordset rs = c.OpenReadOnly(
        QStringLiteral("SELECT * FROM ExportDefinitions WHERE ExpID=") + QString::number(expID));
    // The rows are read after this close, so the recordset has to hold them without its
    // connection.
    c.Close();
    if (rs.Eof()) {
      *error = QStringLiteral("The export definition %1 is not in the export definition "
                              "catalogue.")
                   .arg(expID);
      return false;
    }
    // A column the table lacks reads as null instead of raising, and the fields below then take
    // their blank form.
    auto col = [&rs](const char *name) {
      const int i = rs.FieldIndex(QLatin1String(name));
      return i < 0 ? rt::Variant::null() : rs.value(i);
    };
    // Filled on the side and copied to *load as the last step, so that an exception on the way
    // leaves the caller's structure as it was.
    DefinitionLoad d;
    d.expName = text(col("ExpName"));
    d.nameText = mod35CustomCaptions::ReplaceCaptionMarkers(d.expName, text(col("ExpCaption")));
    d.description = text(col("ExpDescription"));
    const rt::Variant type = col("ExpFileType");
    d.fileType = type.isNull() || type.isEmpty() ? 0 : rt::CLng(type);
    d.fileName = text(col("ExpFileName"));
    d.noExtension = flag(col("ExpNoExtension"));
    d.zip = flag(col("ExpZip"));
    d.ftpServer = text(col("ExpFTPServer"));
    d.ftpUserId = gEncryptionLegacy().DecryptPassword(text(col("ExpFTPUserID")));
    d.ftpPassword = text(col("ExpFTPPassword"));
    d.ftpFolder = text(col("ExpFTPFolder"));
    // ScriptsOf chooses the column names for databaseFormat itself, so it gets a reader by name
    // with the same null for a missing column.
    d.scripts = exportcatalogue::ScriptsOf(
        [&rs](const QString &column) {
          const int i = rs.FieldIndex(column);
          return i < 0 ? rt::Variant::null() : rs.value(i);
        },
        databaseFormat);
    *load = d;
    return true;
  } catch (const std::exception &e) {
    *error = QString::fromUtf8(e.what());
    return false;
  }
}

exportcatalogue::Scripts StoredScripts(const setupkit::OptionAccess &store) {
  auto memo = [&store](const char *key) {
    return store.getMemo(QLatin1String(key), rt::Variant(QString()));
  };
  exportcatalogue::Scripts s;
  s.preExport = memo("ScriptPreExportQueries");
  s.data = memo("ScriptDataExportQuery");
  s.postExport = memo("ScriptPostExportQueries");
  s.customOptions = memo("ScriptCustomOptions");
  s.parameters = memo("ScriptQueryParameters");
  s.misc = memo("ScriptMisc");
  return s;
}

// The true marks each write as a memo, matching the getMemo in StoredScripts. A blank script is
// still written, as an empty text, so it replaces the one stored before.
QList<setupkit::OptionWrite> ScriptWrites(const exportcatalogue::Scripts &s) {
  auto m = [](const char *key, const QString &value) {
    return setupkit::OptionWrite{QLatin1String(key), rt::Variant(value.trimmed()), true};
  };
  return {m("ScriptPreExportQueries", s.preExport),   m("ScriptDataExportQuery", s.data),
          m("ScriptPostExportQueries", s.postExport), m("ScriptCustomOptions", s.customOptions),
          m("ScriptQueryParameters", s.parameters),   m("ScriptMisc", s.misc)};
}

} // namespace exportsetup
