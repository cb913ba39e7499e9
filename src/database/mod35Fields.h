#pragma once
// Columns, indexes and stored queries of the program's own Jet files and of
// an Access shop database, and views of the SQL Server and MySQL shop
// databases.

#include "database/Ado.h"

#include <QString>
#include <functional>

namespace adox {
// A table of a Jet file's catalogue: the open connection and the name.
struct Table {
  ado::Connection connection;
  QString name;
};
} // namespace adox

namespace mod35Fields {

// The central error routine (message, number, description, source) ->
// retry; the program installs mod35Error.HandleError. Without one nothing is
// retried.
using ErrorHandler = std::function<bool(const QString &, int, const QString &, const QString &)>;
void setErrorHandler(ErrorHandler handler);
bool handleError(const QString &context, const ado::Error &error, const QString &source);

void CreateMemoField(adox::Table &table, const QString &column, const QString &defaultText);
void CreateNumberField(adox::Table &table, const QString &column, int adoType, double defaultNumber);
void CreateTextField(adox::Table &table, const QString &column, int size, const QString &defaultText);
void CreateIndex(adox::Table &table, const QString &index, const QString &column1, const QString &column2,
                 const QString &column3, bool unique);

// Creates, replaces or keeps the stored query (Access). With quiet set a
// failure reports nothing; failure, when given, then receives the error.
void CreateNewQueryADO(ado::Connection &connection, const QString &name, const QString &selectText, bool &quiet,
                       ado::Error *failure = nullptr);

} // namespace mod35Fields

namespace mod35FieldsSQL {

// Creates, replaces or keeps the view (format 2 SQL Server, 3 MySQL; other
// formats do nothing). failure as for CreateNewQueryADO.
void CreateNewViewSQL(ado::Connection &connection, const QString &name, const QString &selectText, int format,
                      bool &quiet, ado::Error *failure = nullptr);

// The message shown when SQL Server refuses to create a view; the program
// installs its message box. It gets the text.
void setRightsMessageHandler(std::function<void(const QString &)> handler);

} // namespace mod35FieldsSQL
