/*
 * Rebuilds the command line as one text and splits it into words, commands and quoted parameters.
 * The work is lazy: the getters call ParseParameters, which takes its text from CommandLine and
 * fills the three lists once. clsMDRCommandLine runs a clsCommandLine through take and keeps just
 * the file name and the log switch. The global objects are built on first use and hold their
 * result from then on.
 */
#include "environment/clsCommandLine.h"

#include "environment/clsFiles.h"

#include <QCoreApplication>

clsCommandLine::clsCommandLine(const QString &commandLine)
    : read_(true), commandLine_(commandLine.trimmed()) {}

QString clsCommandLine::fromArguments(const QStringList &arguments) {
  QStringList words;
  for (const QString &a : arguments) {
    bool quote = a.isEmpty();
    for (int i = 0; i < a.size() && !quote; ++i) {
      const QChar c = a[i];
      // A slash in first place marks a command and stays bare, so /log is left alone, while
      // /home/a.mdb has a second slash and is quoted.
      quote = c.isSpace() || c == QLatin1Char('"') || c == QLatin1Char('\\') ||
              (i > 0 && c == QLatin1Char('/'));
    }
    if (quote) {
      QString inner = a;
      inner.remove(QLatin1Char('"')); // a quote cannot stand inside a quoted parameter
      words << QLatin1Char('"') + inner + QLatin1Char('"');
    } else {
      words << a;
    }
  }
  return words.join(QLatin1Char(' '));
}

QString clsCommandLine::CommandLine() {
  if (!read_) {
    // Set before the arguments are fetched, so the result is final: a first call made before the
    // QCoreApplication exists leaves the command line empty for good.
    read_ = true;
    QStringList args;
    if (QCoreApplication::instance()) {
      args = QCoreApplication::arguments();
      if (!args.isEmpty()) {
        args.removeFirst();
      }
    }
    commandLine_ = fromArguments(args).trimmed();
  }
  return commandLine_;
}

QStringList clsCommandLine::Commands() {
  ParseParameters();
  return commands_;
}

QStringList clsCommandLine::Parameters() {
  ParseParameters();
  return parameters_;
}

QStringList clsCommandLine::ParametersBetweenQuotes() {
  ParseParameters();
  return quoted_;
}

bool clsCommandLine::DoesCommandExist(const QString &command) {
  return Commands().contains(command.trimmed().toUpper());
}

void clsCommandLine::ParseParameters() {
  if (parsed_) {
    return;
  }
  QString text = CommandLine();
  // Spaces around each quote let the search below find a quote that touches a word: /log"a b"
  // still gives the command LOG and the parameter a b.
  text.replace(QLatin1String("\""), QLatin1String(" \" "));
  while (!text.isEmpty()) {
    QString plain;
    QString quoted;
    const int open = text.indexOf(QLatin1String(" \""));
    if (open >= 0) {
      plain = text.left(open);
      const QString after = text.mid(open + 2);
      const int close = after.indexOf(QLatin1Char('"'));
      if (close >= 0) {
        quoted = after.left(close);
        text = after.mid(close + 1);
      } else {
        // Without a closing quote the whole rest of the text counts as one quoted parameter.
        quoted = after;
        text.clear();
      }
    } else {
      plain = text;
      text.clear();
    }
    for (const QString &word : plain.split(QLatin1Char(' '))) {
      if (word.isEmpty()) {
        continue;
      }
      parameters_ << word;
      // A command is listed among the parameters too, with its mark and case kept; a lone "/" or
      // "-" is a parameter but no command.
      if (word.startsWith(QLatin1Char('/')) || word.startsWith(QLatin1Char('-'))) {
        const QString command = word.mid(1).toUpper();
        if (!command.isEmpty()) {
          commands_ << command;
        }
      }
    }
    // The padding spaces make even "" non-empty here, so it is kept as an empty quoted parameter.
    if (!quoted.isEmpty()) {
      const QString t = quoted.trimmed();
      parameters_ << t;
      quoted_ << t;
    }
  }
  parsed_ = true;
}

clsMDRCommandLine::clsMDRCommandLine() {
  clsCommandLine line;
  take(line);
}

clsMDRCommandLine::clsMDRCommandLine(const QString &commandLine) {
  clsCommandLine line(commandLine);
  take(line);
}

void clsMDRCommandLine::take(clsCommandLine &line) {
  const QStringList quoted = line.ParametersBetweenQuotes();
  if (!quoted.isEmpty()) {
    // The first quoted parameter is taken as the file name; it may be empty, hence the next test.
    filename_ = quoted.constFirst();
    if (!filename_.isEmpty()) {
      filename_ = gFiles().GetUNCPath(filename_);
    }
  }
  if (!line.Commands().isEmpty()) {
    log_ = line.DoesCommandExist(QStringLiteral("LOG"));
  }
}

clsCommandLine &gCommandLine() {
  static clsCommandLine c;
  return c;
}

clsMDRCommandLine &gMDRCommandLine() {
  static clsMDRCommandLine c;
  return c;
}
