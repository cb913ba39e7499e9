/*
 * Builds the database of export definitions from a text file and turns a definition into the
 * script memos of a scheduled export. ReadCatalogueText parses the text into Definition values,
 * and CreateExportCatalogue writes these as rows of a new database file. ScriptsOf works through a
 * column-reading function, so the same composition serves a database row and a parsed Definition;
 * SaveScripts then hands the six texts to the scheduler. CompleteExportTemplateRow takes the core
 * row of the installed catalogue and records it in the shop database through gShopConnection. Both
 * sides open the catalogue through OpenCatalogue, so its connection settings stay the same.
 */
#include "exports/ExportCatalogue.h"

#include "app/AppGlobals.h"
#include "app/mod35Scheduler.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/ShopSchema.h"
#include "database/mod35CustomCaptions.h"
#include "environment/clsMDRFileFolders.h"
#include "shopenv/ShopConnections.h"
#include "shopenv/ShopTemplates.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

namespace exportcatalogue {

namespace {

// CreateExportCatalogue picks the conversion of a value by these two lists, and a column in
// neither is stored as text. Here "True" in any letter case gives true and every other value
// false.
const QStringList kBooleanColumns = {QStringLiteral("ExpCore"),
                                     QStringLiteral("ExpNoExtension"),
                                     QStringLiteral("ExpZip"),
                                     QStringLiteral("ExpWhereUnionsIndividually"),
                                     QStringLiteral("ExpRepeatParent"),
                                     QStringLiteral("ExpSkipNullFields"),
                                     QStringLiteral("ExpXLSFormatGeneral")};
// These go through toInt, so a value that is not a whole number is stored as 0 without an error.
const QStringList kNumberColumns = {
    QStringLiteral("ExpFileType"), QStringLiteral("ExpChildFieldsStart"),
    QStringLiteral("ExpChildFieldsEnd"), QStringLiteral("ExpGroups")};

QString text(const rt::Variant &v) {
  return rt::TextOf(v);
}

// ScriptsOf for a Definition hands out null for a column the text does not give, so null and empty
// count as false before CBool is asked.
bool flag(const rt::Variant &v) {
  return !v.isNull() && !v.isEmpty() && rt::CBool(v);
}

// Null and empty give 0, which addNumber in ScriptsOf takes as not set.
int number(const rt::Variant &v) {
  return v.isNull() || v.isEmpty() ? 0 : rt::CLng(v);
}

} // namespace

// One pass over the lines, with pending as its only state between them. The lines "[12]",
// "ExpData=", "  SELECT 1", "  FROM T" give id 12 with ExpData "SELECT 1", CR LF, "FROM T". On
// false, *definitions still holds what was read before the bad line, so the caller must not use
// it.
bool ReadCatalogueText(const QString &content, QList<Definition> *definitions, QString *error) {
  definitions->clear();
  QString pending; // the column a continued value belongs to
  const QStringList lines = content.split(QLatin1Char('\n'));
  for (int i = 0; i < lines.size(); ++i) {
    QString line = lines.at(i);
    if (line.endsWith(QLatin1Char('\r'))) {
      line.chop(1);
    }
    // Lines are counted from 1 in the message. It returns false so that a check can report and
    // leave in one statement.
    auto bad = [&](const char *why) {
      *error = QStringLiteral("line %1: %2").arg(i + 1).arg(QLatin1String(why));
      return false;
    };
    // Tested before blank lines and comments, so an indented "#" inside a continued value is text,
    // not a comment. The line break goes in only once the value has content, so blank lines at its
    // start vanish.
    if (line.startsWith(QLatin1String("  ")) && !pending.isEmpty()) {
      QString &value = definitions->last().columns[pending];
      value += (value.isEmpty() ? QString() : QStringLiteral("\r\n")) + line.mid(2);
      continue;
    }
    // Any line that is not a continuation ends the value, a blank line or a comment included.
    pending.clear();
    if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) {
      continue;
    }
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
      bool ok = false;
      Definition d;
      d.id = line.mid(1, line.size() - 2).toInt(&ok);
      if (!ok) {
        return bad("the definition's number is not a whole number");
      }
      definitions->append(d);
      continue;
    }
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // Refuses a line without "=" (-1) as well as one with nothing before it (0).
    if (eq <= 0) {
      return bad("expected Column=value");
    }
    if (definitions->isEmpty()) {
      return bad("a column before the first [number] line");
    }
    // Only the first "=" divides, so "ExpData=A=B" gives the value "A=B". Neither side is trimmed,
    // and a column repeated in a block replaces its earlier value.
    const QString column = line.left(eq);
    definitions->last().columns[column] = line.mid(eq + 1);
    // Only a column with nothing after the "=" can be continued on the next lines.
    if (eq + 1 == line.size()) {
      pending = column;
    }
  }
  return true;
}

// The text is parsed and the schema loaded before the database is created, so an error in either
// leaves no new file. A column the table lacks is noticed only while the rows are written, when
// the file already exists.
void CreateExportCatalogue(const QString &path, const QString &textFile) {
  QFile f(textFile);
  if (!f.open(QIODevice::ReadOnly)) {
    throw std::runtime_error("cannot read " + textFile.toStdString());
  }
  QList<Definition> definitions;
  QString error;
  if (!ReadCatalogueText(QString::fromUtf8(f.readAll()), &definitions, &error)) {
    throw std::runtime_error((textFile + QStringLiteral(", ") + error).toStdString());
  }
  shopschema::Schema schema;
  const QString schemaPath = shoptemplates::schemaFile(QStringLiteral("exports.schema"));
  if (!shopschema::load(schemaPath, &schema, &error)) {
    throw std::runtime_error(
        QStringLiteral("cannot read the schema %1: %2").arg(schemaPath, error).toStdString());
  }
  shopschema::createAccessDatabase(path, schema, QStringLiteral("exports"));
  ado::Connection c = OpenCatalogue(path, ado::adModeReadWrite);
  // The query is there for the table's columns, not for its rows: the recordset is used only to
  // add.
  ado::Recordset rs =
      c.OpenKeyset(QStringLiteral("SELECT * FROM ExportDefinitions WHERE ExpID=-1"));
  for (const Definition &d : definitions) {
    rs.AddNew();
    rs.setValue(QStringLiteral("ExpID"), rt::Variant(d.id));
    for (auto it = d.columns.cbegin(); it != d.columns.cend(); ++it) {
      // Checked before the value is set, so that the error names the text file and the column.
      if (rs.FieldIndex(it.key()) < 0) {
        throw std::runtime_error(
            (textFile + QStringLiteral(": no column ") + it.key()).toStdString());
      }
      if (kBooleanColumns.contains(it.key())) {
        rs.setValue(it.key(), rt::Variant(it.value().compare(QLatin1String("True"),
                                                             Qt::CaseInsensitive) == 0));
      } else if (kNumberColumns.contains(it.key())) {
        rs.setValue(it.key(), rt::Variant(it.value().toInt()));
      } else {
        rs.setValue(it.key(), rt::Variant(it.value()));
      }
    }
    rs.Update();
  }
  rs.Close();
  c.Close();
}

// The mode is set before Open because ADO accepts it only while the connection is closed.
ado::Connection OpenCatalogue(const QString &path, int mode) {
  ado::Connection c;
  c.setMode(mode);
  c.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + path +
             QStringLiteral(";Jet OLEDB:Database Locking Mode=1;"),
         1);
  return c;
}

// A set gProgramFolder wins over the installation root. The slash is added only where it is
// missing, so "/opt/app" and "/opt/app/" give the same path.
QString CataloguePath() {
  QString folder = gProgramFolder.isEmpty() ? gMDRFileFolders().InstalledRoot() : gProgramFolder;
  if (!folder.endsWith(QLatin1Char('/'))) {
    folder += QLatin1Char('/');
  }
  return folder + QStringLiteral("Export/exports.kvq");
}

// The first five memos are one column each, in the variant of the format. The sixth, misc, gathers
// the remaining options as Key=value lines in alphabetical order, leaving out those that are
// blank, zero or false.
Scripts ScriptsOf(const ColumnReader &column, int format) {
  // For dfSQLServer and dfMySQL a column of the same name with MSSQL or MySQL appended goes first,
  // and the plain column is used when that one is blank. With dfMySQL, ExpData is thus read from
  // ExpDataMySQL, then from ExpData. These results are trimmed; in other formats only when
  // trimPlain asks for it.
  auto variant = [&](const QString &base, bool trimPlain) {
    const QString plain = text(column(base));
    if (format == dfSQLServer || format == dfMySQL) {
      const QString own = text(column(base + (format == dfSQLServer ? QStringLiteral("MSSQL")
                                                                    : QStringLiteral("MySQL"))))
                              .trimmed();
      return own.isEmpty() ? plain.trimmed() : own;
    }
    return trimPlain ? plain.trimmed() : plain;
  };
  Scripts s;
  s.preExport = variant(QStringLiteral("ExpPreQueries"), false);
  s.data = variant(QStringLiteral("ExpData"), false);
  s.postExport = variant(QStringLiteral("ExpPostQueries"), false);
  s.customOptions = variant(QStringLiteral("ExpOptions"), false);
  s.parameters = variant(QStringLiteral("ExpParameters"), false);

  QString misc;
  // Each entry brings its own CR LF in front, and the one before the first entry is cut off at the
  // end.
  auto add = [&misc](const char *key, const QString &value) {
    misc += QStringLiteral("\r\n") + QLatin1String(key) + QLatin1Char('=') + value;
  };
  auto addText = [&](const char *key, const QString &value) {
    if (!value.trimmed().isEmpty()) {
      add(key, value.trimmed());
    }
  };
  auto addNumber = [&](const char *key, const char *col) {
    const int n = number(column(QLatin1String(col)));
    if (n != 0) {
      add(key, QString::number(n));
    }
  };
  auto addFlag = [&](const char *key, const char *col) {
    if (flag(column(QLatin1String(col)))) {
      add(key, QStringLiteral("True"));
    }
  };
  // The header and footer queries are written for these three formats only; for another format
  // both lines are missing from misc.
  const bool open = format == dfAccess || format == dfSQLServer || format == dfMySQL;
  addText("EncryptedData1", text(column(QStringLiteral("ExpEncryptedData1"))));
  addText("EncryptedData2", text(column(QStringLiteral("ExpEncryptedData2"))));
  addFlag("FilterUnionQueriesIndividually", "ExpWhereUnionsIndividually");
  addNumber("FirstChildColumn", "ExpChildFieldsStart");
  if (open) {
    addText("FooterQuery", variant(QStringLiteral("ExpFooter"), true));
  }
  addNumber("GroupColumns", "ExpGroups");
  if (open) {
    addText("HeaderQuery", variant(QStringLiteral("ExpHeader"), true));
  }
  addNumber("LastChildColumn", "ExpChildFieldsEnd");
  addFlag("RepeatParentColumns", "ExpRepeatParent");
  addFlag("SkipNullFields", "ExpSkipNullFields");
  addFlag("XLSFormatGeneral", "ExpXLSFormatGeneral");
  addText("XLSTemplateFile", text(column(QStringLiteral("ExpXLSTemplateFile"))));
  addText("XMLChildName", text(column(QStringLiteral("ExpXMLChildName"))));
  addText("XMLFileHeader", text(column(QStringLiteral("ExpXMLFileHeader"))));
  addText("XMLParentName", text(column(QStringLiteral("ExpXMLParentName"))));
  addText("XMLRootName", text(column(QStringLiteral("ExpXMLRootName"))));
  // Drops the CR LF of the first entry; with no entries the result is empty.
  s.misc = misc.mid(2);
  return s;
}

// An absent column is given as null, not as an empty text, the way a database row shows a column
// without a value.
Scripts ScriptsOf(const Definition &d, int format) {
  return ScriptsOf(
      [&d](const QString &column) {
        return d.columns.contains(column) ? rt::Variant(d.value(column)) : rt::Variant::null();
      },
      format);
}

// All six are saved, empty ones too, so a second call leaves no memo of an earlier definition
// behind. Trimming here also covers the texts ScriptsOf passes on untrimmed.
void SaveScripts(int key, const Scripts &s) {
  auto save = [key](const char *property, const QString &value) {
    mod35Scheduler::SaveExportMemo(key, QLatin1String(property), value.trimmed());
  };
  save("ScriptPreExportQueries", s.preExport);
  save("ScriptDataExportQuery", s.data);
  save("ScriptPostExportQueries", s.postExport);
  save("ScriptCustomOptions", s.customOptions);
  save("ScriptQueryParameters", s.parameters);
  save("ScriptMisc", s.misc);
}

// Handles one queue row per call and does nothing when none is waiting. The export row is added
// first, because the queue row and the options need its key.
void CompleteExportTemplateRow() {
  ado::Recordset row = gShopConnection.OpenKeyset(
      QStringLiteral("SELECT IUQID,IUQDesc,IUQStatus,IUQProcessKey FROM VavarazoRozezuvQueue "
                     "WHERE (IUQStatus=0) AND (IUQType=8)"));
  if (row.Eof()) {
    return;
  }
  ado::Connection catalogue = OpenCatalogue(CataloguePath(), ado::adModeRead);
  ado::Recordset core = catalogue.OpenReadOnly(
      QStringLiteral("SELECT ExpID,ExpName,ExpCaption FROM ExportDefinitions WHERE ExpCore=TRUE"));
  // Raised before anything is written, so the queue row keeps status 0 and is found again by a
  // later call.
  if (core.Eof()) {
    catalogue.Close();
    throw ado::Error(3021, QStringLiteral("Either BOF or EOF is True, or the current record has "
                                          "been deleted."));
  }
  ado::Recordset exportRow = gShopConnection.OpenKeyset(
      QStringLiteral("SELECT ExpKey,ExpName,ExpDesc,ExpExternalKey FROM ScheduledExports "
                     "WHERE ExpKey=-1"));
  exportRow.AddNew();
  exportRow.setValue(QStringLiteral("ExpName"),
                     rt::Variant(mod35CustomCaptions::ReplaceCaptionMarkers(
                         text(core.value(QStringLiteral("ExpName"))),
                         text(core.value(QStringLiteral("ExpCaption"))))));
  exportRow.setValue(QStringLiteral("ExpDesc"),
                     rt::Variant(text(row.value(QStringLiteral("IUQDesc")))));
  exportRow.setValue(QStringLiteral("ExpExternalKey"), core.value(QStringLiteral("ExpID")));
  exportRow.Update();
  // Read straight after Update on the same connection, since another insert in between would
  // change the identity it returns.
  const int key = rt::CLng(mod35General::GetNewIdentity(gShopConnection));
  catalogue.Close();
  // From here the query at the top no longer finds this row, as it asks for status 0.
  row.setValue(QStringLiteral("IUQStatus"), rt::Variant(2));
  row.setValue(QStringLiteral("IUQProcessKey"), rt::Variant(key));
  row.Update();
  mod35Scheduler::SaveExportOption(key, QStringLiteral("TriggerType"), rt::Variant(1));
  mod35Scheduler::SaveExportOption(key, QStringLiteral("DestinationType"), rt::Variant(1));
}

} // namespace exportcatalogue
