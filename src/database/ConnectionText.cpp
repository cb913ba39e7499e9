/*
 * Builds connection texts from outside values: ODBC values are quoted where needed, while a Jet
 * path or password holding ";" makes the whole text come back empty.
 */
#include "database/ConnectionText.h"

namespace ConnectionText {

QString odbcValue(const QString &value) {
  // The empty test must come first, as front() and back() need a character; an empty value stays
  // unquoted.
  bool special = !value.isEmpty() && (value.front().isSpace() || value.back().isSpace());
  for (QChar c : value) {
    if (c == u';' || c == u'{' || c == u'}' || c == u'=' || c == u'[' || c == u']' || c == u'(' ||
        c == u')' || c == u',' || c == u'?' || c == u'*' || c == u'!' || c == u'@') {
      special = true;
      break;
    }
  }
  if (!special) {
    return value;
  }
  // Doubling keeps an inner brace from ending the value: a}b becomes {a}}b}.
  QString v = value;
  v.replace(QLatin1String("}"), QLatin1String("}}"));
  return QLatin1Char('{') + v + QLatin1Char('}');
}

QString odbcItem(const QString &key, const QString &value) {
  return key + QLatin1Char('=') + odbcValue(value);
}

bool isJetValueAcceptable(const QString &value) {
  return !value.contains(QLatin1Char(';'));
}

QString jetConnectionText(const QString &path, const QString &password, QString *error) {
  if (!isJetValueAcceptable(path) || !isJetValueAcceptable(password)) {
    if (error) {
      *error = QStringLiteral("A database path or password must not contain \";\"");
    }
    return QString();
  }
  return QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + path +
         QStringLiteral(";Jet OLEDB:Database Password=") + password;
}

} // namespace ConnectionText
