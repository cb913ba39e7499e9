// The schema operations of clsMySQLDatabase.
#include "dbservers/MySQLText.h"
#include "dbservers/clsMySQLDatabase.h"

#include <QSet>
#include <QStringList>

using mysqltext::literal;
using mysqltext::name;

namespace {

QString textOf(const rt::Variant &v) {
  if (v.isNull() || v.isEmpty()) {
    return QString();
  }
  return rt::CStr(v);
}

// Marks the original column while its replacement is built: Price waits as Price___. The Create
// methods put the same suffix into their copy conditions, so both sides have to use this constant.
const QString kTemporarySuffix = QStringLiteral("___");

} // namespace

// The switch is lasting: after FieldList("Orders"), a following DoesFieldExist looks in Orders.
void clsMySQLDatabase::useTable(const QString &table) {
  if (!table.isEmpty()) {
    tableName_ = table;
  }
}

bool clsMySQLDatabase::DoesTableExist(const QString &table) {
  useTable(table);
  if (tableName_.isEmpty()) {
    return false;
  }
  // Only a yes is remembered, so a table created after a no is still found. DeleteTable has to
  // clear the remembered name and RenameTable has to replace it, or this shortcut would answer for
  // a table that is gone.
  if (!confirmedTable_.isEmpty() && tableName_.compare(confirmedTable_, Qt::CaseInsensitive) == 0) {
    return true;
  }
  const QString database = requireConnection().DefaultDatabase();
  if (DoRecordsExist(QStringLiteral("SELECT 1 ") + QStringLiteral("FROM information_schema.tables ") +
                     QStringLiteral("WHERE (table_type='BASE TABLE') AND (table_schema='") + literal(database) +
                     QStringLiteral("') AND (table_name='") + literal(tableName_) + QStringLiteral("')"))) {
    confirmedTable_ = tableName_;
    return true;
  }
  return false;
}

// Looks only at the current table. A table that does not exist simply has no matching row, so this
// is false rather than an error, and the Create methods can ask before there is a table.
bool clsMySQLDatabase::DoesFieldExist(const QString &field) {
  return DoRecordsExist(QStringLiteral("SELECT 1 ") + QStringLiteral("FROM information_schema.columns ") +
                        QStringLiteral("WHERE (table_schema='") + literal(DatabaseName()) +
                        QStringLiteral("') AND (table_name='") + literal(tableName_) +
                        QStringLiteral("') AND (column_name='") + literal(field) + QStringLiteral("')"));
}

bool clsMySQLDatabase::DoesIndexExist(const QString &index) {
  // SHOW INDEX fails on a missing table, so the table is checked first.
  if (!DoesTableExist()) {
    return false;
  }
  return DoRecordsExist(QStringLiteral("SHOW INDEX ") + QStringLiteral("FROM ") + name(tableName_) +
                        QStringLiteral(" WHERE `key_name`='") + literal(index) + QLatin1Char('\''));
}

// The result can follow SELECT directly because of its leading space: columns a and b of t give "
// `a`,`b`", or " `t`.`a`,`t`.`b`" with table names. The order is the order of the columns in the
// table.
QString clsMySQLDatabase::columnList(const QString &table, bool withTableNames) {
  if (!DoesTableExist(table)) {
    return QString();
  }
  QStringList names;
  ado::Recordset rs = OpenReadOnlyRecordset(
      QStringLiteral("SELECT column_name ") + QStringLiteral("FROM information_schema.columns ") +
      QStringLiteral("WHERE (table_schema='") + literal(DatabaseName()) + QStringLiteral("') AND (table_name='") +
      literal(tableName_) + QStringLiteral("') ORDER BY ordinal_position"));
  for (; !rs.Eof(); rs.MoveNext()) {
    const QString column = name(textOf(rs.value(0)));
    names << (withTableNames ? name(tableName_) + QLatin1Char('.') + column : column);
  }
  return QLatin1Char(' ') + names.join(QLatin1Char(','));
}

QString clsMySQLDatabase::FieldList(const QString &table) { return columnList(table, false); }

QString clsMySQLDatabase::FieldListWithTableNames(const QString &table) { return columnList(table, true); }

// --- Columns made once.

void clsMySQLDatabase::CreateAutoIncrementField(const QString &field) {
  if (DoesTableExist()) {
    // An existing column is kept whatever its type, so the call can be repeated.
    if (DoesFieldExist(field)) {
      return;
    }
    // MySQL accepts AUTO_INCREMENT only on a column that is a key, so KEY has to be in the same
    // statement. Existing rows are numbered as the column is added.
    Execute(QStringLiteral("ALTER TABLE ") + name(tableName_) + QStringLiteral(" ADD COLUMN ") + name(field) +
            QStringLiteral(" int NOT NULL AUTO_INCREMENT KEY"));
  } else {
    Execute(QStringLiteral("CREATE TABLE ") + name(tableName_) + QStringLiteral(" (") + name(field) +
            QStringLiteral(" int NOT NULL AUTO_INCREMENT KEY) ENGINE=InnoDB"));
  }
}

void clsMySQLDatabase::CreatePictureField(const QString &field) {
  // Can come before the table check, since a missing table also answers no. An existing column
  // keeps its type and its pictures.
  if (DoesFieldExist(field)) {
    return;
  }
  if (DoesTableExist()) {
    Execute(QStringLiteral("ALTER TABLE ") + name(tableName_) + QStringLiteral(" ADD COLUMN ") + name(field) +
            QStringLiteral(" longblob"));
  } else {
    Execute(QStringLiteral("CREATE TABLE ") + name(tableName_) + QStringLiteral(" (") + name(field) +
            QStringLiteral(" longblob) ENGINE=InnoDB"));
  }
}

// --- Rebuilt columns.

QString clsMySQLDatabase::numberTypeText(int typeCode) {
  switch (typeCode) {
  case ado::adSmallInt:
    return QStringLiteral("smallint");
  case ado::adInteger:
    return QStringLiteral("int");
  case ado::adSingle:
    return QStringLiteral("real");
  case ado::adCurrency:
    return QStringLiteral("numeric(10,2)");
  case ado::adUnsignedTinyInt:
    return QStringLiteral("tinyint UNSIGNED");
  default:
    return QString();
  }
}

QString clsMySQLDatabase::conversionExpression(const QString &oldColumn, const QString &typeText) {
  // CAST takes only its own target names, not column types: each column
  // type is reached through the CAST target that converts to it.
  const QString t = typeText.trimmed().toLower();
  const QString c = name(oldColumn);
  // Has to match before any plain number cast: a stored -1 for true becomes 1, where the unsigned
  // column could not take -1.
  if (t.startsWith(QLatin1String("tinyint(2)"))) {
    return QStringLiteral("IF(") + c + QStringLiteral("<>0,1,0)"); // a truth value: any non-zero is true
  }
  if (t == QLatin1String("datetime")) {
    return QStringLiteral("CAST(") + c + QStringLiteral(" AS datetime)");
  }
  if (t == QLatin1String("text")) {
    return QStringLiteral("CAST(") + c + QStringLiteral(" AS char)");
  }
  if (t.startsWith(QLatin1String("varchar("))) {
    // "varchar(" is 8 characters long, so for varchar(50) the rest is "50)" and the part before
    // the bracket is 50. The LEFT then cuts longer texts to 50 characters, so that a strict server
    // does not refuse them.
    const QString size = t.mid(8).section(QLatin1Char(')'), 0, 0).trimmed();
    return QStringLiteral("LEFT(CAST(") + c + QStringLiteral(" AS char),") + size + QLatin1Char(')');
  }
  if (t == QLatin1String("smallint") || t == QLatin1String("int")) {
    return QStringLiteral("CAST(") + c + QStringLiteral(" AS signed)");
  }
  // Compared in lower case, which is how "tinyint UNSIGNED" from numberTypeText gets here.
  if (t == QLatin1String("tinyint unsigned")) {
    return QStringLiteral("CAST(") + c + QStringLiteral(" AS unsigned)");
  }
  if (t == QLatin1String("numeric(10,2)")) {
    return QStringLiteral("CAST(") + c + QStringLiteral(" AS decimal(10,2))");
  }
  if (t == QLatin1String("real")) {
    return QStringLiteral("CAST(") + c + QStringLiteral(" AS double)");
  }
  // Any other type goes to CAST unchanged and works only if CAST accepts it by that name.
  return QStringLiteral("CAST(") + c + QStringLiteral(" AS ") + typeText + QLatin1Char(')');
}

QString clsMySQLDatabase::numberLiteral(double value) const {
  QString s = QString::number(value, 'g', 17);
  if (s.contains(QLatin1Char('e')) || s.contains(QLatin1Char('E'))) {
    s = QString::number(value, 'f', 10);
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.')))) {
      s.chop(1);
    }
  }
  return s;
}

// Gives a column a new type without losing its values. An existing Price is renamed to Price___, a
// new Price is added and filled with fillValue, the converted old values are copied over that, and
// Price___ is dropped last. A field that did not exist is only added and filled, and a missing
// table is created with it. typeText picks the conversion and may be shorter than the definition;
// copyCondition starts with its own " WHERE" or is empty.
void clsMySQLDatabase::rebuildColumn(const QString &field, const QString &addDefinition,
                                     const QString &createDefinition, const QString &fillValue,
                                     const QString &typeText, const QString &copyCondition) {
  const QString old = field + kTemporarySuffix;
  bool movedAside = false;
  if (DoesFieldExist(field)) {
    // Outside the try on purpose: if the rename fails, no new column has been made and there is
    // nothing to put back.
    RenameField(field, old);
    movedAside = true;
  }
  bool added = false;
  try {
    if (DoesTableExist()) {
      Execute(QStringLiteral("ALTER TABLE ") + name(tableName_) + QStringLiteral(" ADD COLUMN ") + name(field) +
              QLatin1Char(' ') + addDefinition);
      // Set only after the ALTER succeeded, so the undo below drops a column only when the new one
      // is really there; otherwise it would drop nothing and stop before renaming the old one
      // back. The CREATE branch needs no flag, because a field cannot have been moved aside in a
      // table that does not exist.
      added = true;
    } else {
      Execute(QStringLiteral("CREATE TABLE ") + name(tableName_) + QStringLiteral(" (") + name(field) +
              QLatin1Char(' ') + createDefinition + QStringLiteral(") ENGINE=InnoDB"));
    }
    // Every row gets the fill value first, so the rows that copyCondition passes over keep it: an
    // old NULL price with a default of 0 ends as 0.
    Execute(QStringLiteral("UPDATE ") + name(tableName_) + QStringLiteral(" SET ") + name(field) +
            QLatin1Char('=') + fillValue);
    if (movedAside) {
      const QString copy = QStringLiteral("UPDATE ") + name(tableName_) + QStringLiteral(" SET ") + name(field) +
                           QLatin1Char('=') + conversionExpression(old, typeText) + copyCondition;
      if (typeText == QLatin1String("datetime")) {
        // The condition is there to pass over texts that are no dates; a
        // strict server would stop at the first of them instead.
        Execute(QStringLiteral("SET @mdr_sql_mode=@@SESSION.sql_mode"));
        // The mode belongs to the session, so only this connection is affected. It has to be
        // restored after success and after failure alike, or later statements here would run
        // without the server's strict checks.
        Execute(QStringLiteral("SET SESSION sql_mode=''"));
        try {
          Execute(copy);
        } catch (...) {
          Execute(QStringLiteral("SET SESSION sql_mode=@mdr_sql_mode"));
          throw;
        }
        Execute(QStringLiteral("SET SESSION sql_mode=@mdr_sql_mode"));
      } else {
        Execute(copy);
      }
      // The originals go only after the copy has succeeded; until then the catch below can still
      // bring them back.
      DeleteField(old);
    }
  } catch (...) {
    // Put the original column back so that a failed change loses nothing
    // and leaves no half-made column behind.
    if (movedAside) {
      // An error during the undo is swallowed so that the caller receives the one that caused it,
      // rethrown below.
      try {
        if (added) {
          Execute(QStringLiteral("ALTER TABLE ") + name(tableName_) + QStringLiteral(" DROP COLUMN ") + name(field));
        }
        RenameField(old, field);
      } catch (...) {
      }
    }
    throw;
  }
}

// The type text for the conversion leaves out UNSIGNED and the default; conversionExpression
// recognises it by its beginning and turns any non-zero value into 1. NULLs are not copied and
// take the default.
void clsMySQLDatabase::CreateBooleanField(const QString &field, bool defaultValue) {
  const QString d = defaultValue ? QStringLiteral("1") : QStringLiteral("0");
  rebuildColumn(field, QStringLiteral("tinyint(2) UNSIGNED NOT NULL DEFAULT ") + d,
                QStringLiteral("tinyint(2) UNSIGNED NOT NULL DEFAULT ") + d, d, QStringLiteral("tinyint(2)"),
                QStringLiteral(" WHERE ") + name(field + kTemporarySuffix) + QStringLiteral(" IS NOT NULL"));
}

// The typed methods differ only in the ADO code they pass. A double holds every 8, 16 and 32 bit
// integer and every float exactly, so these defaults lose nothing on the way.
void clsMySQLDatabase::CreateByteField(const QString &field, std::uint8_t defaultValue) {
  CreateNumberField(field, ado::adUnsignedTinyInt, defaultValue);
}
void clsMySQLDatabase::CreateIntegerField(const QString &field, std::int16_t defaultValue) {
  CreateNumberField(field, ado::adSmallInt, defaultValue);
}
void clsMySQLDatabase::CreateLongField(const QString &field, std::int32_t defaultValue) {
  CreateNumberField(field, ado::adInteger, defaultValue);
}
void clsMySQLDatabase::CreateSingleField(const QString &field, float defaultValue) {
  CreateNumberField(field, ado::adSingle, defaultValue);
}
void clsMySQLDatabase::CreateCurrencyField(const QString &field, rt::Currency defaultValue) {
  CreateNumberField(field, ado::adCurrency, rt::CDbl(rt::Variant(defaultValue)));
}

// The same number text serves as the column's DEFAULT and as the fill for existing rows. Old NULLs
// are left out of the copy, since the new column is NOT NULL, and so keep the default.
void clsMySQLDatabase::CreateNumberField(const QString &field, int typeCode, double defaultValue) {
  const QString type = numberTypeText(typeCode);
  const QString number = numberLiteral(defaultValue);
  rebuildColumn(field, type + QStringLiteral(" NOT NULL DEFAULT ") + number,
                type + QStringLiteral(" NOT NULL DEFAULT ") + number, number, type,
                QStringLiteral(" WHERE ") + name(field + kTemporarySuffix) + QStringLiteral(" IS NOT NULL"));
}

// DATE_ADD with zero days changes no date but gives NULL for a text that is not one. An old
// "2020-05-01" is therefore copied, while "n/a" is passed over and stays NULL.
void clsMySQLDatabase::CreateDateField(const QString &field, const QString &) {
  const QString old = name(field + kTemporarySuffix);
  rebuildColumn(field, QStringLiteral("datetime NULL"), QStringLiteral("datetime NULL"), QStringLiteral("NULL"),
                QStringLiteral("datetime"),
                QStringLiteral(" WHERE (") + old + QStringLiteral(" IS NOT NULL) AND (DATE_ADD(") + old +
                    QStringLiteral(", INTERVAL 0 DAY) IS NOT NULL)"));
}

// NULL and empty texts are not copied, so both end as NULL in the new column.
void clsMySQLDatabase::CreateMemoField(const QString &field) {
  const QString old = name(field + kTemporarySuffix);
  rebuildColumn(field, QStringLiteral("text NULL"), QStringLiteral("text NULL"), QStringLiteral("NULL"),
                QStringLiteral("text"),
                QStringLiteral(" WHERE (") + old + QStringLiteral(" IS NOT NULL) AND (CAST(") + old +
                    QStringLiteral(" AS char)<>'')"));
}

// The default is escaped once and used both in the definition and in the fill. The copy condition
// is empty, so the copy runs over every row; conversionExpression cuts each text to the new size.
void clsMySQLDatabase::CreateTextField(const QString &field, int size, const QString &defaultValue) {
  const QString d = literal(defaultValue);
  const QString type = QStringLiteral("varchar(") + QString::number(size) + QLatin1Char(')');
  rebuildColumn(field, type + QStringLiteral(" NOT NULL DEFAULT '") + d + QLatin1Char('\''),
                type + QStringLiteral(" NOT NULL DEFAULT '") + d + QLatin1Char('\''),
                QLatin1Char('\'') + d + QLatin1Char('\''), type, QString());
}

// Unlike CreateTextField it never adds a column. Going from 50 to 20 keeps the first 20 characters
// of each text.
void clsMySQLDatabase::ResizeTextField(const QString &field, int size, const QString &defaultValue) {
  if (DoesFieldExist(field)) {
    CreateTextField(field, size, defaultValue);
  }
}

// CHANGE replaces the whole definition, so anything not restated would be lost. The type,
// nullability, default and extras are read from SHOW FIELDS and written back with the new name. A
// missing column is passed over silently.
void clsMySQLDatabase::RenameField(const QString &oldName, const QString &newName) {
  if (!DoesFieldExist(oldName)) {
    return;
  }
  ado::Recordset rs = OpenReadOnlyRecordset(QStringLiteral("SHOW FIELDS ") + QStringLiteral("FROM ") + name(tableName_));
  for (; !rs.Eof(); rs.MoveNext()) {
    // MySQL column names ignore case, so the search does too; the recordset stays on the matching
    // row for the reads below.
    if (textOf(rs.value(QStringLiteral("Field"))).compare(oldName, Qt::CaseInsensitive) == 0) {
      break;
    }
  }
  if (rs.Eof()) {
    return;
  }
  const QString type = textOf(rs.value(QStringLiteral("Type")));
  const QString nullText = textOf(rs.value(QStringLiteral("Null"))).toUpper() == QLatin1String("YES")
                               ? QStringLiteral("NULL ")
                               : QStringLiteral("NOT NULL ");
  // A column without a default keeps having none: an empty default would be
  // refused for numbers and auto-increment columns.
  const rt::Variant defaultValue = rs.value(QStringLiteral("Default"));
  QString defaultText;
  // A default reported as the word NULL counts as none, the same as a real null.
  if (!defaultValue.isNull() && !defaultValue.isEmpty() &&
      textOf(defaultValue).toUpper() != QLatin1String("NULL")) {
    QString d = textOf(defaultValue);
    // Newer servers report text defaults already quoted.
    if (d.size() >= 2 && d.startsWith(QLatin1Char('\'')) && d.endsWith(QLatin1Char('\''))) {
      // Takes off the outer quotes and undoubles the inner ones: 'it''s' becomes it's. literal()
      // then escapes the plain text afresh; without this step the quotes would become part of the
      // default.
      d = d.mid(1, d.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
    }
    defaultText = QStringLiteral("DEFAULT '") + literal(d) + QStringLiteral("' ");
  }
  // Carries attributes such as auto_increment, which the column would otherwise lose.
  QString extra = textOf(rs.value(QStringLiteral("Extra"))).trimmed();
  if (!extra.isEmpty()) {
    extra += QLatin1Char(' ');
  }
  // The server keeps the column's indexes through CHANGE; restating the
  // key would be refused for a primary key, so it is left as it is.
  Execute(QStringLiteral("ALTER TABLE ") + name(tableName_) + QStringLiteral(" CHANGE ") + name(oldName) +
          QLatin1Char(' ') + name(newName) + QLatin1Char(' ') + type + QLatin1Char(' ') + nullText + defaultText +
          extra);
}

// A missing field is no error.
void clsMySQLDatabase::DeleteField(const QString &field) {
  if (DoesFieldExist(field)) {
    Execute(QStringLiteral("ALTER TABLE ") + name(tableName_) + QStringLiteral(" DROP COLUMN ") + name(field));
  }
}

// --- Indexes.

void clsMySQLDatabase::CreateIndex(const QString &index, const QString &first, const QString &second,
                                   const QString &third, bool unique) {
  // An index of the same name is replaced, not kept, so the call can also change an index's
  // columns or its uniqueness.
  if (DoesIndexExist(index)) {
    DeleteIndex(index);
  }
  QString sql = QStringLiteral("CREATE ");
  if (unique) {
    sql += QStringLiteral("UNIQUE ");
  }
  sql += QStringLiteral("INDEX ") + name(index) + QStringLiteral(" ON ") + name(tableName_) + QStringLiteral(" (");
  // CreateIndex("Date", "-Date", "ID", "", false) on table t gives CREATE INDEX `Date` ON `t`
  // (`Date` DESC, `ID`). With an empty first field the index name serves as the column name.
  const QString fields[] = {first.isEmpty() ? index : first, second, third};
  for (const QString &f : fields) {
    if (f.isEmpty()) {
      continue;
    }
    // The minus is only a mark for descending order and is cut off before the name is quoted.
    if (f.startsWith(QLatin1Char('-'))) {
      sql += name(f.mid(1)) + QStringLiteral(" DESC, ");
    } else {
      sql += name(f) + QStringLiteral(", ");
    }
  }
  // Removes the last ", ". This relies on at least one column having been added, so index and
  // first must not both be empty.
  sql.chop(2);
  sql += QLatin1Char(')');
  Execute(sql);
}

void clsMySQLDatabase::DeleteIndex(const QString &index) {
  if (DoesIndexExist(index)) {
    Execute(QStringLiteral("ALTER TABLE ") + name(tableName_) + QStringLiteral(" DROP INDEX ") + name(index));
  }
}

void clsMySQLDatabase::DeleteAllIndexes(const QString &table) {
  if (!DoesTableExist(table)) {
    return;
  }
  // SHOW INDEX gives one row per column of an index: each index is dropped
  // once, at its first row.
  QStringList keys;
  // Holds the names in lower case, so that rows differing only in case count as one index; keys
  // keeps the server's spelling.
  QSet<QString> seen;
  ado::Recordset rs = OpenReadOnlyRecordset(QStringLiteral("SHOW INDEX ") + QStringLiteral("FROM ") + name(tableName_));
  for (; !rs.Eof(); rs.MoveNext()) {
    const QString key = textOf(rs.value(QStringLiteral("Key_name")));
    if (!seen.contains(key.toLower())) {
      seen.insert(key.toLower());
      keys << key;
    }
  }
  // The drops wait until the list has been read to its end, so the table does not change under the
  // open recordset. The primary key is listed as PRIMARY and goes the same way.
  for (const QString &key : keys) {
    Execute(QStringLiteral("ALTER TABLE ") + name(tableName_) + QStringLiteral(" DROP INDEX ") + name(key));
  }
}

// --- Views.

void clsMySQLDatabase::CreateView(const QString &view, const QString &selectText) {
  const QString lookup = QStringLiteral("SELECT * ") + QStringLiteral("FROM information_schema.views ") +
                         QStringLiteral("WHERE (table_name='") + literal(view) +
                         QStringLiteral("') AND (table_schema='") + literal(requireConnection().DefaultDatabase()) +
                         QStringLiteral("')");
  ado::Recordset rs = OpenReadOnlyRecordset(lookup);
  if (!rs.Eof()) {
    const QString stored = textOf(rs.value(QStringLiteral("view_definition"))).trimmed().toUpper();
    if (stored == selectText.trimmed().toUpper()) {
      return;
    }
    Execute(QStringLiteral("DROP VIEW ") + name(view));
  }
  Execute(QStringLiteral("CREATE VIEW ") + name(view) + QStringLiteral(" AS ") + selectText);
}

// Looks the view up first, so deleting one that does not exist is no error.
void clsMySQLDatabase::DeleteView(const QString &view) {
  const QString lookup = QStringLiteral("SELECT * ") + QStringLiteral("FROM information_schema.views ") +
                         QStringLiteral("WHERE (table_name='") + literal(view) +
                         QStringLiteral("') AND (table_schema='") + literal(requireConnection().DefaultDatabase()) +
                         QStringLiteral("')");
  if (DoRecordsExist(lookup)) {
    Execute(QStringLiteral("DROP VIEW ") + name(view));
  }
}

// --- Tables and records.

void clsMySQLDatabase::DeleteAllRecords(const QString &table) {
  useTable(table);
  Execute(QStringLiteral("DELETE ") + QStringLiteral("FROM ") + name(tableName_));
}

// The table's name stays current, so a Create...Field call can make it again.
void clsMySQLDatabase::DeleteTable(const QString &table) {
  if (DoesTableExist(table)) {
    Execute(QStringLiteral("DROP TABLE ") + name(tableName_));
  }
  // Without this DoesTableExist would go on answering yes, and the next field would be added by
  // ALTER instead of CREATE TABLE.
  confirmedTable_.clear();
}

void clsMySQLDatabase::RenameTable(const QString &newName) {
  if (DoesTableExist()) {
    Execute(QStringLiteral("RENAME TABLE ") + name(tableName_) + QStringLiteral(" TO ") + name(newName));
    // The object follows the table to its new name, so later calls keep working on the same data.
    // The server has just accepted that name, so it counts as confirmed without a lookup.
    tableName_ = newName;
    confirmedTable_ = newName;
  }
}
