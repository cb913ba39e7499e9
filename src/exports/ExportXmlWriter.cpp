// The XML export file: written line by line as the records are read, with
// one parent element per record (or per run of records sharing their parent
// columns), optional child elements and optional groups whose header and
// footer rows come from two further queries.
#include "core/clsStrings.h"
#include "database/ShopGlobals.h"
#include "exports/ExportScripts.h"
#include "exports/ExportWriterFrame.h"
#include "exports/mod35ScheduledExports.h"

namespace mod35ScheduledExports {

using namespace writerframe;

namespace {

// Turns the run's open recordset into one XML document, in a single forward pass. ValidXmlName and
// XmlText make names and values fit for XML; WriteXMLFile takes its settings from the shared
// ExportRunState and its rows from a RecordWalk. Each record first settles whether a group ends,
// then whether a parent ends, and only then writes its own fields, so that elements close from the
// inside out. The header and footer queries are read in step with the groups, one row for each,
// and must therefore come in the same order as the groups.
bool nameStart(QChar c) {
  return c.isLetter() || c == QLatin1Char('_');
}

// Digits, hyphens and periods may follow the first character but not be it. A colon is not
// accepted, so "a:b" becomes "a_b" and no name gains a namespace prefix.
bool nameChar(QChar c) {
  return nameStart(c) || c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('.');
}

// Characters an XML 1.0 document can hold.
bool xmlChar(char32_t u) {
  return u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) ||
         (u >= 0xE000 && u <= 0xFFFD) || (u >= 0x10000 && u <= 0x10FFFF);
}

} // namespace

namespace writerframe {

// An element name the parsers accept: a character a name cannot hold
// becomes "_", and a name that cannot start as it does gets "_" in front.
QString ValidXmlName(const QString &name) {
  QString out;
  for (QChar c : name) {
    out += nameChar(c) ? c : QLatin1Char('_');
  }
  // Tested after the replacement: "2nd price" is "2nd_price" by now and becomes "_2nd_price". An
  // empty name becomes "_".
  if (out.isEmpty() || !nameStart(out.at(0))) {
    out.prepend(QLatin1Char('_'));
  }
  return out;
}

// Element text: the five entities escaped; characters XML cannot hold are
// dropped, each value that lost some named in a data-error line.
QString XmlText(const QString &text, const QString &elementName) {
  QString escaped;
  escaped.reserve(text.size());
  int dropped = 0;
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    char32_t u = c.unicode();
    // A complete surrogate pair stands for a character from 0x10000 to 0x10FFFF, all of which XML
    // allows, so both halves are copied and the extra step of i passes the second. A half without
    // its partner falls to the test below and is dropped.
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      escaped += c;
      escaped += text.at(++i);
      continue;
    }
    if (c.isSurrogate() || !xmlChar(u)) {
      ++dropped;
      continue;
    }
    switch (c.unicode()) {
    // Each source character is looked at once, so the entities added here are not escaped again;
    // text that already holds "&lt;" comes out as "&amp;lt;".
    case '&':
      escaped += QLatin1String("&amp;");
      break;
    case '<':
      escaped += QLatin1String("&lt;");
      break;
    case '>':
      escaped += QLatin1String("&gt;");
      break;
    case '\'':
      escaped += QLatin1String("&apos;");
      break;
    case '"':
      escaped += QLatin1String("&quot;");
      break;
    default:
      escaped += c;
    }
  }
  if (dropped > 0) {
    LogDataError(QStringLiteral("%1 character%2 that XML cannot hold left out of the value of "
                                "\"%3\"")
                     .arg(dropped)
                     .arg(dropped == 1 ? QString() : QStringLiteral("s"))
                     .arg(elementName));
  }
  return escaped;
}

} // namespace writerframe

bool WriteXMLFile() {
  ExportRunState &s = gExportRun();
  LogStart(QStringLiteral("Exporting to temporary XML file "), s.gExportTempFile);
  ExportTextFile out(s.gExportTempFile, true);
  RecordWalk walk(s);
  const int n = walk.fieldCount();
  // Columns count from 1. With G = 1, F = 4, L = 6 and n = 7, column 1 is the group's, 2 to 3 and
  // 7 are the parent's, and 4 to 6 the child's. PrepareGroupQueries has already set an L of 0 to
  // the last column when there are children.
  const int G = s.gExportGroupColumns;
  const int F = s.gExportFirstChildColumn;
  const int L = s.gExportLastChildColumn;
  if (G > 0 && s.gExportGroupSpacing < 1) {
    s.gExportGroupSpacing = 1;
  }
  const QString root = ValidXmlName(s.gExportXMLRootName);
  const QString parentName = ValidXmlName(s.gExportXMLParentName);
  const QString childName = ValidXmlName(s.gExportXMLChildName);
  out.line(s.gExportXMLFileHeader);
  out.line(QLatin1Char('<') + root + QLatin1Char('>'));

  ado::Recordset header, footer;
  if (G > 0 && !s.gExportHeaderQuery.isEmpty()) {
    header = gShopReadConnection.OpenReadOnly(s.gExportHeaderQuery);
  }
  if (G > 0 && !s.gExportFooterQuery.isEmpty()) {
    footer = gShopReadConnection.OpenReadOnly(s.gExportFooterQuery);
  }
  const QString I = G > 0 ? QStringLiteral("  ") : QString();
  // One entry more than there are fields, so that names[f] takes the same 1-based number as the
  // walk.
  QStringList names(n + 1);
  for (int f = 1; f <= n; ++f) {
    names[f] =
        ValidXmlName(gStrings().StripSpaces(exportscripts::CleanFieldName(walk.name(f), true)));
  }
  auto element = [&](const QString &indent, const QString &name, const rt::Variant &v) {
    QString text = rt::TextOf(v);
    text.replace(QLatin1String("{RECORDCOUNT}"), QString::number(walk.recordNumber()));
    out.line(indent + QLatin1Char('<') + name + QLatin1Char('>') + XmlText(text, name) +
             QLatin1String("</") + name + QLatin1Char('>'));
    Yield();
  };
  // Both ends are included; a range whose start lies past its end, such as 2 to 1, writes nothing.
  auto fields = [&](const QString &indent, int from, int to) {
    for (int f = from; f <= to; ++f) {
      if (walk.isIncluded(f)) {
        element(indent, names[f], walk.value(f));
      }
    }
  };
  // One row of a header or footer query as group field lines; a query
  // that is not given adds no lines.
  auto groupRow = [&](ado::Recordset &rs) {
    if (!rs.IsOpen()) {
      return;
    }
    // Fewer rows than groups ends the export with an error rather than leaving a group without its
    // row.
    if (rs.Eof()) {
      throw rt::RuntimeError(3021, QStringLiteral("Either BOF or EOF is True, or the current "
                                                  "record has been deleted. Requested operation "
                                                  "requires a current record."));
    }
    for (int i = 0; i < rs.FieldCount(); ++i) {
      if (i + 1 > n) {
        throw rt::RuntimeError(9, QStringLiteral("Subscript out of range"));
      }
      // The query's column is matched by position: it is written only if the data column at the
      // same place is included.
      if (walk.isIncluded(i + 1)) {
        element(QStringLiteral("    "), ValidXmlName(rs.Field(i).name), rs.value(i));
      }
    }
    rs.MoveNext();
  };
  // Excluded columns do not count, so a change in one of them starts no new parent.
  auto keyOf = [&](int from, int to) {
    QString key;
    for (int f = from; f <= to; ++f) {
      if (walk.isIncluded(f)) {
        key += rt::TextOf(walk.value(f));
      }
    }
    return key;
  };
  const QString parentOpen = I + QLatin1String("  <") + parentName + QLatin1Char('>');
  const QString parentClose = I + QLatin1String("  </") + parentName + QLatin1Char('>');

  walk.countRecords();
  bool parentIsOpen = false;
  QString groupKey, parentKey;
  while (!s.gExportRecordset.Eof()) {
    const bool last = walk.recordNumber() == s.gExportRecordCount;
    if (G > 0) {
      const QString key = rt::TextOf(walk.value(1));
      // The first record opens a group even when its key is empty and so equals the initial
      // groupKey.
      if (walk.completed == 0 || key != groupKey) {
        if (parentIsOpen) {
          out.line(parentClose);
          parentIsOpen = false;
        }
        if (walk.completed > 0) {
          groupRow(footer);
          out.line(QStringLiteral("  </Group>"));
        }
        out.line(QStringLiteral("  <Group>"));
        groupRow(header);
        groupKey = key;
      }
    }
    // Without child columns each record is a complete parent, and parentIsOpen stays false.
    if (F == 0) {
      out.line(parentOpen);
      fields(I + QLatin1String("    "), G + 1, n);
      out.line(parentClose);
    } else {
      const QString key = keyOf(G + 1, F - 1) + keyOf(L + 1, n);
      // After a group change the parent is closed already, so a new one opens even if its columns
      // are unchanged.
      const bool opens = s.gExportRepeatParentColumns || !parentIsOpen || key != parentKey;
      parentKey = key;
      if (opens) {
        if (parentIsOpen) {
          out.line(parentClose);
        }
        out.line(parentOpen);
        parentIsOpen = true;
        fields(I + QLatin1String("    "), G + 1, F - 1);
      }
      // With child repeat on, column F is neither written nor counted as child content.
      const int firstChild = s.gExportChildRepeat ? F + 1 : F;
      // A record whose child columns are all empty leaves its parent without a child element.
      if (!keyOf(firstChild, L).isEmpty()) {
        const int copies = walk.repeatQuantity();
        for (int copy = 0; copy < copies; ++copy) {
          out.line(I + QLatin1String("    <") + childName + QLatin1Char('>'));
          fields(I + QLatin1String("      "), firstChild, L);
          out.line(I + QLatin1String("    </") + childName + QLatin1Char('>'));
          Yield();
        }
      }
      // Written with the parent's first record, so further children of the same parent follow
      // these fields.
      if (opens) {
        fields(I + QLatin1String("    "), L + 1, n);
      }
      if (last) {
        out.line(parentClose);
        parentIsOpen = false;
      }
    }
    if (G > 0 && last) {
      groupRow(footer);
      out.line(QStringLiteral("  </Group>"));
    }
    walk.finishRecord();
  }
  // A record count that ran short of the data must not leave the document
  // unclosed.
  if (parentIsOpen) {
    out.line(parentClose);
  }
  header.Close();
  footer.Close();
  out.line(QLatin1String("</") + root + QLatin1Char('>'));
  out.close();
  // Failures leave as exceptions, on which WriteExportFile removes the partial file.
  return true;
}

} // namespace mod35ScheduledExports
