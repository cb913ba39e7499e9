// The writer table by file type, and the line writers: comma, semicolon and
// tab separated values, field-delimited and fixed-width text.
#include "exports/ExportScripts.h"
#include "exports/ExportWriterFrame.h"
#include "exports/mod35ScheduledExports.h"

#include <array>
#include <map>

namespace mod35ScheduledExports {

using namespace writerframe;

namespace {

std::map<int, ExportWriter> &writers() {
  static std::map<int, ExportWriter> table = [] {
    std::map<int, ExportWriter> t;
    t[0] = WriteCommaSeparatedFile;
    t[1] = WriteCommaSeparatedFile;
    t[2] = WriteFieldDelimitedFile;
    t[3] = WriteExcelFile;
    t[4] = WriteExcelFile;
    t[5] = WriteExcelFile;
    t[6] = WriteTabSeparatedFile;
    t[7] = WriteXMLFile;
    t[9] = WriteFixedWidthFile;
    t[12] = WriteTabSeparatedFile;
    t[13] = WriteSemicolonSeparatedFile;
    // Tab-separated values under the extension "tsv".
    t[14] = WriteTabSeparatedFile;
    return t;
  }();
  return table;
}

// How the three separated-values files differ.
struct Separated {
  QChar separator;
  const char *logText;
  bool honoursNoHeader;
  // Comma and semicolon files: captions, texts and Booleans between double
  // quotes, any other value quoted only where it would break the record.
  // The tab file writes every value bare, a tab inside it as a space.
  bool quoted;
  DecimalForm decimal;
};

// A value between double quotes, its own quotes doubled.
QString quotedField(const QString &text) {
  QString q = text;
  q.replace(QLatin1String("\""), QLatin1String("\"\""));
  return QLatin1Char('"') + q + QLatin1Char('"');
}

// A bare value is quoted only when it would not parse back as itself.
QString bareField(const QString &text, QChar separator) {
  if (text.contains(separator) || text.contains(QLatin1Char('"')) ||
      text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'))) {
    return quotedField(text);
  }
  return text;
}

// quotedField and bareField appended to a line.
void appendQuoted(QString &line, const QString &text) {
  line += QLatin1Char('"');
  if (text.contains(QLatin1Char('"'))) {
    line += QString(text).replace(QLatin1String("\""), QLatin1String("\"\""));
  } else {
    line += text;
  }
  line += QLatin1Char('"');
}

void appendBare(QString &line, const QString &text, QChar separator) {
  for (const QChar c : text) {
    if (c == separator || c == QLatin1Char('"') || c == QLatin1Char('\r') ||
        c == QLatin1Char('\n')) {
      appendQuoted(line, text);
      return;
    }
  }
  line += text;
}

// What a text given as UTF-8 holds for the separated-values files: a
// character a rule changes (a record number or line end to replace, a quote
// to double, a tab to replace), one that is not ASCII.
enum TextKind : unsigned char { Ascii = 0, NotAscii = 1, Special = 2 };
unsigned textKind(const char *utf8, qsizetype n) {
  static const auto table = [] {
    std::array<unsigned char, 256> t{};
    for (int b = 0x80; b < 0x100; ++b) {
      t[b] = NotAscii;
    }
    for (const char c : {'{', '\r', '"', '\t'}) {
      t[static_cast<unsigned char>(c)] = Special;
    }
    return t;
  }();
  unsigned kind = Ascii;
  for (qsizetype i = 0; i < n; ++i) {
    kind |= table[static_cast<unsigned char>(utf8[i])];
  }
  return kind;
}

bool writeSeparated(const Separated &kind) {
  ExportRunState &s = gExportRun();
  LogStart(QLatin1String(kind.logText), s.gExportTempFile);
  ExportTextFile out(s.gExportTempFile, s.gExportUnicode);
  RecordWalk walk(s);
  const QChar sep = kind.separator;
  auto field = [&](const QString &text, bool quote) {
    if (!kind.quoted) {
      return QString(text).replace(QLatin1Char('\t'), QLatin1Char(' '));
    }
    return quote ? quotedField(text) : bareField(text, sep);
  };
  for (int i = 0; i < s.gExportTopSpacing; ++i) {
    out.line();
    Yield();
  }
  const int n = walk.fieldCount();
  if (!kind.honoursNoHeader || !s.gExportNoHeader) {
    QString row;
    for (int f = 1; f <= n; ++f) {
      if (walk.isWritten(f)) {
        row += sep + field(exportscripts::CleanFieldName(walk.name(f), false), kind.quoted);
      }
      Yield();
    }
    out.line(row.mid(1));
  }
  walk.countRecords();
  const char sepByte = char(sep.unicode());
  // What the field options let go straight from the database's form of a
  // value: a text not cut to a width, a number under "0" without padding
  // zeros (a decimal number where its separator is not the field's own).
  struct Plan {
    bool written = false;
    bool plainText = false;
    bool digits = false;
    bool padZeros = false; // whole numbers
  };
  QList<Plan> plans(n + 1);
  for (int f = 1; f <= n; ++f) {
    const QString pattern = s.gExportFieldNumberFormat.value(f);
    plans[f].written = walk.isWritten(f);
    plans[f].plainText = s.gExportFieldWidth.value(f) <= 0;
    plans[f].digits = pattern.isEmpty() || pattern == QLatin1String("0");
    plans[f].padZeros = s.gExportFieldPadCharacter.value(f) == QLatin1String("0");
  }
  // Each line goes piece by piece into the file's buffer, the separator
  // before every piece but the first. A value none of the field's rules
  // changes goes there straight from the database's form of it (a text's
  // UTF-8, a number's digits); any other through its text, quoted in one
  // buffer that keeps its room from piece to piece.
  bool first = true;
  const auto separate = [&] {
    if (!first) {
      out.putAscii(sepByte);
    }
    first = false;
  };
  char digits[24];
  const auto direct = [&](const Plan &plan, FieldClass c, const ado::Recordset::RawValue &raw) {
    using Raw = ado::Recordset::RawValue;
    switch (c) {
    case FieldClass::Text: {
      if (!plan.plainText || (raw.kind != Raw::Null && raw.kind != Raw::Text)) {
        return false;
      }
      const unsigned text = raw.kind == Raw::Text ? textKind(raw.utf8, raw.size) : Ascii;
      if (text & Special) {
        return false;
      }
      separate();
      if (kind.quoted) {
        out.putAscii('"');
      }
      if (text == NotAscii) {
        out.putUtf8(raw.utf8, raw.size);
      } else {
        out.putAscii(raw.utf8, raw.size);
      }
      if (kind.quoted) {
        out.putAscii('"');
      }
      return true;
    }
    case FieldClass::Whole:
    case FieldClass::Decimal: {
      if (!plan.digits || (c == FieldClass::Whole && plan.padZeros) ||
          (c == FieldClass::Decimal && kind.decimal == DecimalForm::Format2)) {
        return false;
      }
      rt::Variant v;
      switch (raw.kind) {
      case Raw::Null:
        if (c == FieldClass::Decimal) {
          return false; // raises
        }
        separate();
        return true;
      case Raw::Whole:
        v = rt::Variant(static_cast<long long>(raw.whole));
        break;
      case Raw::Real:
        v = rt::Variant(raw.real);
        break;
      case Raw::Currency:
        v = rt::Variant(rt::Currency::fromScaled(raw.whole));
        break;
      default:
        return false;
      }
      const int n = rt::WholeNumberDigits(v, digits);
      if (n == 0) {
        return false;
      }
      separate();
      out.putAscii(digits, n);
      return true;
    }
    default:
      return false;
    }
  };
  QString piece;
  while (!s.gExportRecordset.Eof()) {
    walk.decideParent();
    const int copies = walk.repeatQuantity();
    for (int copy = 0; copy < copies; ++copy) {
      first = true;
      for (int f = 1; f <= n; ++f) {
        const Plan &plan = std::as_const(plans)[f];
        if (!plan.written) {
          continue;
        }
        if (walk.sameParent && !walk.isChildColumn(f)) {
          separate();
          if (kind.quoted) {
            out.putAscii("\"\"", 2);
          }
          continue;
        }
        const FieldClass c = ClassOf(walk.type(f));
        const ado::Recordset::RawValue raw = walk.raw(f);
        if (raw.kind == ado::Recordset::RawValue::Null && s.gExportSkipNullFields) {
          continue;
        }
        if (direct(plan, c, raw)) {
          Yield();
          continue;
        }
        const rt::Variant v = walk.value(f);
        if (v.isNull() && s.gExportSkipNullFields) {
          continue;
        }
        const QString text = ValueText(walk, f, v, kind.decimal);
        separate();
        piece.resize(0);
        if (!kind.quoted) {
          piece += text;
          piece.replace(QLatin1Char('\t'), QLatin1Char(' '));
        } else if (c == FieldClass::Text || c == FieldClass::Boolean) {
          appendQuoted(piece, text);
        } else {
          appendBare(piece, text, sep);
        }
        out.write(piece);
        Yield();
      }
      out.endLine();
      if (s.gExportChildRepeat) {
        walk.sameParent = walk.hasChildColumns() && !s.gExportRepeatParentColumns;
      }
      Yield();
    }
    for (int i = 0; i < s.gExportRowSpacing; ++i) {
      out.line();
    }
    walk.finishRecord();
  }
  out.close();
  return true;
}

} // namespace

void RegisterExportWriter(int fileType, ExportWriter writer) {
  writers()[fileType] = std::move(writer);
}

void UnregisterExportWriter(int fileType) {
  writers().erase(fileType);
}

const ExportWriter *FindExportWriter(int fileType) {
  auto it = writers().find(fileType);
  return it == writers().end() || !it->second ? nullptr : &it->second;
}

bool WriteCommaSeparatedFile() {
  return writeSeparated({QLatin1Char(','), "Exporting to temporary comma-delimited file ", true,
                         true, DecimalForm::Point});
}

bool WriteSemicolonSeparatedFile() {
  return writeSeparated({QLatin1Char(';'), "Exporting to temporary comma-delimited file ", false,
                         true, DecimalForm::Comma});
}

bool WriteTabSeparatedFile() {
  return writeSeparated({QLatin1Char('\t'), "Exporting to temporary tab-delimited file ", true,
                         false, DecimalForm::Format2});
}

// --- Field delimited: a block of "name=value" lines per record.

bool WriteFieldDelimitedFile() {
  ExportRunState &s = gExportRun();
  LogStart(QStringLiteral("Exporting to temporary field-delimited file "), s.gExportTempFile);
  ExportTextFile out(s.gExportTempFile, s.gExportUnicode);
  RecordWalk walk(s);
  for (int i = 0; i < s.gExportTopSpacing; ++i) {
    out.line();
    Yield();
  }
  const int n = walk.fieldCount();
  const int G = s.gExportGroupColumns, F = s.gExportFirstChildColumn, L = s.gExportLastChildColumn;
  auto fieldLines = [&](int from, int to) {
    for (int f = from; f <= to; ++f) {
      if (walk.isIncluded(f)) {
        const rt::Variant v = walk.value(f);
        if (!(v.isNull() && s.gExportSkipNullFields)) {
          out.line(exportscripts::CleanFieldName(walk.name(f), true) + QLatin1Char('=') +
                   ValueText(walk, f, v, DecimalForm::Format2));
        }
      }
      Yield();
    }
  };
  walk.countRecords();
  while (!s.gExportRecordset.Eof()) {
    if (F == 0) {
      fieldLines(G + 1, n);
    } else {
      walk.decideParent();
      if (!walk.sameParent) {
        fieldLines(G + 1, F - 1);
      }
      const int firstChild = s.gExportChildRepeat ? F + 1 : F;
      QString childKey;
      for (int f = firstChild; f <= L; ++f) {
        if (walk.isIncluded(f)) {
          childKey += rt::TextOf(walk.value(f));
        }
      }
      if (!childKey.isEmpty()) {
        for (int copy = walk.repeatQuantity(); copy > 0; --copy) {
          fieldLines(firstChild, L);
        }
      }
      if (!walk.sameParent) {
        fieldLines(L + 1, n);
      }
    }
    for (int i = 0; i < s.gExportRowSpacing; ++i) {
      out.line();
    }
    walk.finishRecord();
  }
  out.close();
  return true;
}

// --- Fixed width.

bool WriteFixedWidthFile() {
  ExportRunState &s = gExportRun();
  LogStart(QStringLiteral("Exporting to temporary fixed-width file "), s.gExportTempFile);
  ExportTextFile out(s.gExportTempFile, s.gExportUnicode);
  RecordWalk walk(s);
  for (int i = 0; i < s.gExportTopSpacing; ++i) {
    out.line();
    Yield();
  }
  const int n = walk.fieldCount();
  walk.countRecords();
  auto wholePiece = [&](const rt::Variant &v, int f, const QString &name) {
    const int width = s.gExportFieldWidth.value(f);
    const QString pattern = s.gExportFieldNumberFormat.value(f);
    if (s.gExportFieldPadCharacter.value(f) == QLatin1String("0")) {
      return ZeroPaddedWhole(v, pattern, width, name, walk.recordNumber());
    }
    return v.isNull() ? QString(qMax(width, 0), QLatin1Char(' '))
                      : FitNumber(NumberText(v, pattern), width, QLatin1Char(' '), name,
                                  walk.recordNumber());
  };
  while (!s.gExportRecordset.Eof()) {
    walk.decideParent();
    const int copies = walk.repeatQuantity();
    for (int copy = 0; copy < copies; ++copy) {
      QString line;
      bool memoMet = false;
      for (int f = 1; f <= n; ++f) {
        if (!walk.isWritten(f)) {
          continue;
        }
        if (walk.sameParent && !walk.isChildColumn(f)) {
          line += QLatin1Char('\t');
          continue;
        }
        const rt::Variant v = walk.value(f);
        if (v.isNull() && s.gExportSkipNullFields) {
          continue;
        }
        const QString &name = walk.name(f);
        const int width = s.gExportFieldWidth.value(f);
        switch (ClassOf(walk.type(f))) {
        case FieldClass::Whole:
          line += wholePiece(v, f, name);
          break;
        case FieldClass::Date:
          if (!v.isNull() && rt::CDate(v) == 2.0) {
            line += s.gExportFieldDateMask.value(f); // 1 January 1900: the empty date
          } else {
            line += ValueText(walk, f, v, DecimalForm::Format2);
          }
          break;
        case FieldClass::Text: {
          QString text = TextValue(v, walk.recordNumber(), s.gExportFieldEOL);
          const bool memo =
              width > 0 && f > 1 && walk.name(f - 1).toUpper() == QLatin1String("MEMOLINENO");
          if (!memo) {
            line += width > 0 ? text.leftJustified(width, QLatin1Char(' '), true) : text;
            break;
          }
          // The text goes out in numbered lines of the memo width, each
          // after the line so far in place of the line-number field.
          const int numberWidth = qMax(s.gExportFieldWidth.value(f - 1), 0);
          if (line.size() < numberWidth) {
            throw rt::RuntimeError(5, QStringLiteral("Invalid procedure call or argument (memo "
                                                     "field \"") +
                                          name + QStringLiteral("\" without its line number)"));
          }
          line.chop(numberWidth);
          memoMet = true;
          for (int number = 1; !text.isEmpty(); ++number) {
            out.line(line + wholePiece(rt::Variant(number), f - 1, walk.name(f - 1)) +
                     text.left(width).leftJustified(width, QLatin1Char(' ')));
            text.remove(0, width);
          }
          break;
        }
        default:
          line += ValueText(walk, f, v, DecimalForm::Format2);
          break;
        }
        Yield();
      }
      if (!memoMet) {
        out.line(line);
      }
      if (s.gExportChildRepeat) {
        walk.sameParent = walk.hasChildColumns() && !s.gExportRepeatParentColumns;
      }
      Yield();
    }
    for (int i = 0; i < s.gExportRowSpacing; ++i) {
      out.line();
    }
    walk.finishRecord();
  }
  out.close();
  return true;
}

} // namespace mod35ScheduledExports
