/*
 * Runs the DDL that brings tables, stored queries and views into the wanted shape. The column and
 * index builders work on a Jet table and let a database error pass to their caller. The query and
 * view builders first read what is stored under the name, keep it when the text matches, and
 * otherwise drop it and create it again. They run each database step through a local attempt loop,
 * which either ends the operation or repeats the step as the installed error handler decides.
 * Handlers are kept for the whole process, so they should be installed before the first build.
 */
#include "database/mod35Fields.h"

#include "database/JetCatalog.h"
#include "database/mod35General.h"

namespace mod35Fields {

namespace {
// The function-local static is constructed on first use, so a handler can be installed from any
// start-up code without depending on the initialisation order of other files.
ErrorHandler &errorHandler() {
  static ErrorHandler h;
  return h;
}

// The clause is pasted in as finished SQL: text has to arrive quoted. The column must already
// exist, which is why the callers add it first.
void setDefault(adox::Table &table, const QString &column, const QString &clause) {
  table.connection.Execute(QStringLiteral("ALTER TABLE [") + table.name + QStringLiteral("] ALTER COLUMN [") + column +
                           QStringLiteral("] SET DEFAULT ") + clause);
}
} // namespace

void setErrorHandler(ErrorHandler handler) { errorHandler() = std::move(handler); }

// True makes the attempt loops below run the failed step again. They keep no count of their own,
// so the handler decides when to give up.
bool handleError(const QString &context, const ado::Error &error, const QString &source) {
  return errorHandler() ? errorHandler()(context, error.number(), error.description(), source) : false;
}

void CreateMemoField(adox::Table &table, const QString &column, const QString &defaultText) {
  jetcat::addColumn(table.connection, table.name, column, ado::adLongVarWChar);
  // An empty default leaves the memo column without a DEFAULT clause, unlike CreateTextField,
  // which sets an empty text.
  if (!defaultText.isEmpty()) {
    setDefault(table, column, QStringLiteral("'") + mod35General::QuoteSQLText(defaultText, 1) + QStringLiteral("'"));
  }
}

void CreateNumberField(adox::Table &table, const QString &column, int adoType, double defaultNumber) {
  jetcat::addColumn(table.connection, table.name, column, adoType);
  // QString::number always writes a decimal point, whatever the system locale, so 0.5 cannot turn
  // into "0,5" and break the statement. Fifteen digits keep 0.1 as 0.1.
  setDefault(table, column, QString::number(defaultNumber, 'g', 15));
}

void CreateTextField(adox::Table &table, const QString &column, int size, const QString &defaultText) {
  jetcat::addColumn(table.connection, table.name, column, ado::adVarWChar, size);
  // SET DEFAULT needs an expression even for an empty text, hence the pair of double quotes.
  // Otherwise the format 1 quoting turns O'Neil into 'O'+CHR(39)+'Neil'.
  setDefault(table, column,
             defaultText.isEmpty() ? QStringLiteral("\"\"")
                                   : QStringLiteral("'") + mod35General::QuoteSQLText(defaultText, 1) + QStringLiteral("'"));
}

void CreateIndex(adox::Table &table, const QString &index, const QString &column1, const QString &column2,
                 const QString &column3, bool unique) {
  // An index of the same name, in any letter case, is replaced without comparing its columns. The
  // loop must end after the drop, since the name can match only once.
  for (const jetcat::Index &ix : jetcat::indexes(table.connection, table.name)) {
    if (ix.name.compare(index, Qt::CaseInsensitive) == 0) {
      jetcat::dropIndex(table.connection, table.name, ix.name);
      break;
    }
  }
  jetcat::Index ix;
  ix.name = index;
  // Only the exact spelling "PrimaryKey" makes a primary key, and that forces uniqueness whatever
  // the caller passed.
  ix.primaryKey = index == QLatin1String("PrimaryKey");
  ix.unique = ix.primaryKey || unique;
  // Without a first column the index name doubles as the column name. Empty second and third
  // columns are skipped.
  for (const QString &c : {column1.isEmpty() ? index : column1, column2, column3}) {
    if (c.isEmpty()) {
      continue;
    }
    // A leading "-" is cut off and sets the column's flag: "-InvDate" becomes {"InvDate", true}.
    ix.columns << (c.startsWith(QLatin1Char('-')) ? jetcat::IndexColumn{c.mid(1), true} : jetcat::IndexColumn{c, false});
  }
  jetcat::createIndex(table.connection, table.name, ix);
}

void CreateNewQueryADO(ado::Connection &connection, const QString &name, const QString &selectText, bool &quiet,
                       ado::Error *failure) {
  // The word is found in any letter case but must have a blank on both sides. The kind decides
  // where the query is looked up and how it is stored.
  const bool isUnion = selectText.toUpper().contains(QLatin1String(" UNION "));
  const QString kind = isUnion ? QStringLiteral("PROCEDURE") : QStringLiteral("VIEW");
  // Each step runs again when the error routine answers retry.
  auto attempt = [&](const std::function<void()> &step) {
    for (;;) {
      try {
        step();
        return true;
      } catch (const ado::Error &e) {
        // Quiet mode is the only one that fills failure; otherwise the error goes to the handler
        // alone. Exceptions of other types leave the loop and the function.
        if (quiet) {
          if (failure) {
            *failure = e;
          }
          return false;
        }
        if (!handleError(QStringLiteral("Unable to create query '") + name + QStringLiteral("'"), e,
                         QStringLiteral("CreateNewQueryADO ()"))) {
          return false;
        }
      }
    }
  };
  QList<jetcat::StoredQuery> all;
  // The list is read once, so the drops below do not disturb the loops that walk it.
  if (!attempt([&] { all = jetcat::storedQueries(connection); })) {
    return;
  }
  bool create = true;
  for (const jetcat::StoredQuery &q : all) {
    if (q.kind == kind && q.name.compare(name, Qt::CaseInsensitive) == 0) {
      QString stored = q.text;
      // Stored text is compared with line breaks as blanks, in upper case and with a closing
      // semicolon: "SELECT a\r\nFROM b;" matches the argument "select a from b". The argument
      // should therefore carry no semicolon itself, and a change in letter case alone keeps the
      // old query.
      stored.replace(QLatin1String("\r\n"), QLatin1String(" "));
      if (stored.trimmed().toUpper() == selectText.trimmed().toUpper() + QLatin1Char(';')) {
        create = false;
      } else if (!attempt([&] { jetcat::dropStoredQuery(connection, q.name); })) {
        return;
      }
      break;
    }
  }
  // A query that gained or lost its UNION still exists under the other kind. That one goes even
  // when the right kind is already up to date, so that the name stands for one query.
  for (const jetcat::StoredQuery &q : all) {
    if (q.kind != kind && q.name.compare(name, Qt::CaseInsensitive) == 0) {
      if (!attempt([&] { jetcat::dropStoredQuery(connection, q.name); })) {
        return;
      }
      break;
    }
  }
  if (create) {
    attempt([&] { jetcat::appendStoredQuery(connection, name, kind, selectText); });
  }
}

} // namespace mod35Fields

namespace mod35FieldsSQL {

namespace {
std::function<void(const QString &)> &rightsHandler() {
  static std::function<void(const QString &)> h;
  return h;
}
} // namespace

void setRightsMessageHandler(std::function<void(const QString &)> handler) { rightsHandler() = std::move(handler); }

void CreateNewViewSQL(ado::Connection &connection, const QString &name, const QString &selectText, int format,
                      bool &quiet, ado::Error *failure) {
  if (format != 2 && format != 3) {
    return;
  }
  // attempt captures this by reference, so an error message names the phase that was running when
  // the step failed.
  QString step = QStringLiteral("Determine if view exists and if it has changed");
  // false: stop the operation.
  auto attempt = [&](const std::function<void()> &work) {
    for (;;) {
      try {
        work();
        return true;
      } catch (const ado::Error &e) {
        if (quiet) {
          if (failure) {
            *failure = e;
          }
          return false;
        }
        // On SQL Server this error number is taken as missing rights: the message replaces the
        // error handler, and there is no retry. Quiet mode is tested earlier and shows nothing.
        if (format == 2 && e.number() == ado::ErrSyntax) {
          if (rightsHandler()) {
            rightsHandler()(QStringLiteral(
                "You do not have rights to create a SQL server view which is needed for this report.\r\n"
                "Please speak with your SQL server administrator to be granted 'Alter any schema' and 'Create view' rights.\r\n"
                "(There may be additional related errors after this one which can all be ignored.)"));
          }
          return false;
        }
        if (!mod35Fields::handleError(QStringLiteral("Unable to create view '") + name + QStringLiteral("'"), e,
                                      QStringLiteral("CreateNewViewSQL (") + step + QStringLiteral(")"))) {
          return false;
        }
      }
    }
  };
  bool create = true;
  const QString wanted = selectText.trimmed().toUpper();
  if (format == 2) {
    // Used twice, as a query here and inside IF EXISTS for the drop. The IsView test keeps a table
    // of the same name from matching.
    const QString exists = QStringLiteral("SELECT * FROM dbo.sysobjects WHERE id=object_id(N'[dbo].[") + name +
                           QStringLiteral("]') AND OBJECTPROPERTY(id, N'IsView')=1");
    bool found = false;
    if (!attempt([&] { found = !connection.OpenReadOnly(exists).Eof(); })) {
      return;
    }
    if (found) {
      QString definition;
      if (!attempt([&] {
            ado::Recordset rs = connection.OpenReadOnly(QStringLiteral("EXEC sp_helptext N'") +
                                                        mod35General::QuoteSQLText(name, 2) + QStringLiteral("'"));
            // sp_helptext returns the definition in several rows. A retry starts reading from the
            // top, so text from a broken pass must go first.
            definition.clear();
            for (; !rs.Eof(); rs.MoveNext()) {
              definition += rt::TextOf(rs.value(0));
            }
          })) {
        return;
      }
      // Skips the header written by the CREATE below: "CREATE VIEW [" has 13 characters and "] AS
      // " has 5, together 18 plus the name. Changing that header means changing this number.
      create = definition.mid(name.size() + 18).trimmed().toUpper() != wanted;
    }
    step = QStringLiteral("Create view");
    if (create) {
      if (!attempt([&] {
            connection.Execute(QStringLiteral("IF EXISTS (") + exists + QStringLiteral(") DROP VIEW [dbo].[") + name +
                               QStringLiteral("]"));
          })) {
        return;
      }
      // SQL Server wants CREATE VIEW alone in its batch, so it cannot share the Execute with the
      // drop. If it fails, the old view is already gone.
      attempt([&] { connection.Execute(QStringLiteral("CREATE VIEW [") + name + QStringLiteral("] AS ") + selectText); });
    }
    return;
  }
  // MySQL.
  QString database;
  ado::Recordset rs;
  if (!attempt([&] {
        database = connection.DefaultDatabase();
        // information_schema lists the views of every database the login can see, so the schema
        // condition keeps the search to the current one.
        rs = connection.OpenReadOnly(QStringLiteral("SELECT * FROM information_schema.VIEWS WHERE (TABLE_NAME='") +
                                     mod35General::QuoteSQLText(name, 3) + QStringLiteral("') AND (TABLE_SCHEMA='") +
                                     mod35General::QuoteSQLText(database, 3) + QStringLiteral("')"));
      })) {
    return;
  }
  if (!rs.Eof()) {
    const QString stored = rt::TextOf(rs.value(QStringLiteral("VIEW_DEFINITION"))).trimmed().toUpper();
    if (stored == wanted) {
      // CREATE VIEW without OR REPLACE fails on an existing name, so a differing view has to be
      // dropped first.
      create = false;
    } else if (!attempt([&] { connection.Execute(QStringLiteral("DROP VIEW `") + name + QStringLiteral("`")); })) {
      return;
    }
  }
  step = QStringLiteral("Create view");
  if (create) {
    attempt([&] { connection.Execute(QStringLiteral("CREATE VIEW `") + name + QStringLiteral("` AS ") + selectText); });
  }
}

} // namespace mod35FieldsSQL
