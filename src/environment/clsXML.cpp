/*
 * Tests, cleans and encodes XML element names, wraps text for markup, and reads typed values from
 * pugixml nodes. The typed readers share one path: test that the attribute or child element
 * exists, fetch its text, let gSettings() judge whether that text fits the type, and fall back to
 * the caller's default if either test fails. Attributes are matched by local name, child elements
 * by their full name. Encoding and decoding of names form a pair that gives back the original
 * text. No state is kept between calls, so gXML() hands out one shared instance.
 */
#include "environment/clsXML.h"

#include "environment/clsSettings.h"
#include "platform/registry/SettingsXml.h"

#include <QRegularExpression>
#include <cmath>

namespace {

// Takes a whole code point, not a UTF-16 unit, since the last range lies above 0xFFFF. The colon
// is left out on purpose of the prefix-free names used here; digits, '-' and '.' may only follow
// the first character.
bool isNameStartChar(uint c) {
  return (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') ||
         (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
         (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
         (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameChar(uint c) {
  return isNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

std::string utf8(const QString &s) {
  return s.toStdString();
}

// Compares the full UTF-8 name, prefix included and case-sensitive, and passes over text and
// comments. Without a match the result is a null node, which tests as false.
pugi::xml_node firstChildElement(const pugi::xml_node &node, const QString &name) {
  const std::string n = utf8(name);
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element && n == c.name()) {
      return c;
    }
  }
  return pugi::xml_node();
}

// Drops everything up to the first colon: "a:b" gives "b", and a name without a colon comes back
// whole.
QString localName(const char *name) {
  QString n = QString::fromUtf8(name);
  int colon = n.indexOf(QLatin1Char(':'));
  return colon < 0 ? n : n.mid(colon + 1);
}

// The prefix is ignored, so "b" finds both b="1" and a:b="1"; the first in document order wins.
pugi::xml_attribute findAttribute(const pugi::xml_node &node, const QString &name) {
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    if (localName(a.name()) == name) {
      return a;
    }
  }
  return pugi::xml_attribute();
}

} // namespace

// '%' counts as reserved here although XML text may hold it. Both WrapCDATA and the document's
// write method choose a CDATA section by this test, so a change alters how values are stored.
bool clsXML::AreReservedXMLCharacters(const QString &text) const {
  for (QChar c : text) {
    if (c == QLatin1Char('>') || c == QLatin1Char('<') || c == QLatin1Char('&') ||
        c == QLatin1Char('%')) {
      return true;
    }
  }
  return false;
}

// Example: "1 Day\Week" loses its blank, becomes "1Day_Week" and ends as "_1Day_Week". Other
// characters that a name cannot hold pass through, so the result can still fail
// IsValidElementName.
QString clsXML::CleanElementName(const QString &value) const {
  QString t = value;
  t.replace(QLatin1Char('\\'), QLatin1Char('_'));
  t.remove(QLatin1Char(' '));
  if (t.isEmpty()) {
    return QStringLiteral("_");
  }
  QString first = t.left(1).toUpper();
  // The first character was upper-cased for this test only; the name itself keeps its case.
  if ((first < QLatin1String("A") || first > QLatin1String("Z")) && first != QLatin1String("_")) {
    t.prepend(QLatin1Char('_'));
  }
  return t;
}

QString clsXML::CleanElementName(const rt::Variant &value) const {
  return CleanElementName(rt::TextOf(value));
}

// Only tabs go; line breaks stay.
QString clsXML::CleanMultiLineTextElement(const QString &value) const {
  QString t = value;
  t.remove(QLatin1Char('\t'));
  return t;
}

bool clsXML::DoesAttributeExist(const pugi::xml_node &node, const QString &name) const {
  return node && findAttribute(node, name);
}

bool clsXML::DoesElementExist(const pugi::xml_node &node, const QString &name) const {
  if (!node) {
    return false;
  }
  // The wildcard asks for a child element of whatever name. It must come before the name check,
  // which would refuse "*".
  if (name == QLatin1String("*")) {
    return bool(node.find_child([](const pugi::xml_node &c) {
      return c.type() == pugi::node_element;
    }));
  }
  if (!IsValidElementName(name)) {
    return false;
  }
  return bool(firstChildElement(node, name));
}

// An attribute that is present but empty does not give the default; that is kept for a null node
// or a missing attribute.
QString clsXML::GetTextAttributeValue(const pugi::xml_node &node, const QString &name,
                                      const QString &dflt) const {
  if (!node) {
    return dflt;
  }
  pugi::xml_attribute a = findAttribute(node, name);
  return a ? mdrregistry::textOfUtf8(a.value()) : dflt;
}

QString clsXML::GetTextElementValue(const pugi::xml_node &node, const QString &name,
                                    const QString &dflt) const {
  if (!node || !DoesElementExist(node, name)) {
    return dflt;
  }
  if (localName(node.name()) == name) {
    return NodeText(node);
  }
  pugi::xml_node c = firstChildElement(node, name);
  return c ? NodeText(c) : dflt;
}

// Two checks guard the default: the attribute must exist, and its text must pass IsBooleanValue.
// Unreadable text therefore acts like a missing attribute. The date and decimal readers follow the
// same pattern.
bool clsXML::GetBooleanAttributeValue(const pugi::xml_node &node, const QString &name,
                                      bool dflt) const {
  if (!DoesAttributeExist(node, name)) {
    return dflt;
  }
  QString t = GetTextAttributeValue(node, name, QString());
  return gSettings().IsBooleanValue(t) ? gSettings().GetBooleanValue(t, dflt) : dflt;
}

bool clsXML::GetBooleanElementValue(const pugi::xml_node &node, const QString &name,
                                    bool dflt) const {
  if (!DoesElementExist(node, name)) {
    return dflt;
  }
  QString t = GetTextElementValue(node, name, QString());
  return gSettings().IsBooleanValue(t) ? gSettings().GetBooleanValue(t, dflt) : dflt;
}

double clsXML::GetDateAttributeValue(const pugi::xml_node &node, const QString &name,
                                     double dflt) const {
  if (!DoesAttributeExist(node, name)) {
    return dflt;
  }
  QString t = GetTextAttributeValue(node, name, QString());
  return gSettings().IsDateValue(t) ? gSettings().GetDateValue(t, dflt) : dflt;
}

double clsXML::GetDateElementValue(const pugi::xml_node &node, const QString &name,
                                   double dflt) const {
  if (!DoesElementExist(node, name)) {
    return dflt;
  }
  QString t = GetTextElementValue(node, name, QString());
  return gSettings().IsDateValue(t) ? gSettings().GetDateValue(t, dflt) : dflt;
}

double clsXML::GetDecimalAttributeValue(const pugi::xml_node &node, const QString &name,
                                        double dflt) const {
  if (!DoesAttributeExist(node, name)) {
    return dflt;
  }
  QString t = GetTextAttributeValue(node, name, QString());
  return gSettings().IsDecimalValue(t) ? gSettings().GetDecimalValue(t, dflt) : dflt;
}

double clsXML::GetDecimalElementValue(const pugi::xml_node &node, const QString &name,
                                      double dflt) const {
  if (!DoesElementExist(node, name)) {
    return dflt;
  }
  QString t = GetTextElementValue(node, name, QString());
  return gSettings().IsDecimalValue(t) ? gSettings().GetDecimalValue(t, dflt) : dflt;
}

// The fallback is rounded down to a whole number, so a default of 2.7 gives 2 and -1.5 gives -2.
// The result stays a double, unlike that of the element reader.
double clsXML::GetIntegerAttributeValue(const pugi::xml_node &node, const QString &name,
                                        double dflt) const {
  if (!DoesAttributeExist(node, name)) {
    return std::floor(dflt);
  }
  QString t = GetTextAttributeValue(node, name, QString());
  return gSettings().IsIntegerValue(t) ? gSettings().GetIntegerValue(t, dflt) : std::floor(dflt);
}

std::int32_t clsXML::GetIntegerElementValue(const pugi::xml_node &node, const QString &name,
                                            double dflt) const {
  double r = dflt;
  if (DoesElementExist(node, name)) {
    QString t = GetTextElementValue(node, name, QString());
    if (gSettings().IsIntegerValue(t)) {
      r = gSettings().GetIntegerValue(t, dflt);
    }
  }
  // The default and a value that was read both pass through this one conversion; the default is
  // not floored first, as it is for attributes.
  return rt::CLng(rt::Variant(r));
}

QString clsXML::WrapCDATA(const QString &value) const {
  if (!AreReservedXMLCharacters(value)) {
    return value;
  }
  QString body = value;
  // Text containing "]]>" also contains '>', so it never leaves by the early return above. "a]]>b"
  // becomes two sections, the first holding "a]]" and the second ">b".
  body.replace(QStringLiteral("]]>"), QStringLiteral("]]]]><![CDATA[>"));
  return QStringLiteral("<![CDATA[") + body + QStringLiteral("]]>");
}

bool clsXML::IsValidElementName(const QString &name) {
  if (name.isEmpty()) {
    return false;
  }
  int index = 0;
  // i counts UTF-16 units and index counts code points; a surrogate pair moves i by two and index
  // by one.
  for (int i = 0; i < name.size(); ++i, ++index) {
    uint c = name[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
      c = QChar::surrogateToUcs4(name[i], name[i + 1]);
      ++i;
    } else if (QChar::isSurrogate(c)) {
      // Half a surrogate pair is no character, so the name is refused.
      return false;
    }
    if (index == 0 ? !isNameStartChar(c) : !isNameChar(c)) {
      return false;
    }
  }
  return true;
}

QString clsXML::EncodeElementName(const QString &text) {
  QString out;
  // Code points by hand: half a surrogate pair stays itself (and is escaped).
  QList<uint> cps;
  for (int i = 0; i < text.size(); ++i) {
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      cps << QChar::surrogateToUcs4(text[i], text[i + 1]);
      ++i;
    } else {
      cps << text[i].unicode();
    }
  }
  for (int i = 0; i < cps.size(); ++i) {
    uint c = cps[i];
    bool ok = i == 0 ? isNameStartChar(c) : isNameChar(c);
    // Example: "a_x" becomes "a_x005F_x". Left alone, a text such as "_x0041_" would decode to
    // "A".
    if (c == '_' && i + 1 < cps.size() && cps[i + 1] == 'x') {
      ok = false; // keep a literal "_x" apart from the escapes
    }
    // The test is needed because U+FEFF lies inside the last range below 0x10000 that
    // isNameStartChar accepts.
    if (c == 0xFEFF) {
      ok = false; // a reader may take it for a byte-order mark and drop it
    }
    if (ok) {
      char32_t ch = c;
      out += QString::fromUcs4(&ch, 1);
    } else {
      // A blank becomes _x0020_, and U+F0000 becomes _x000F0000_. The width of four or eight and
      // the upper case must match the pattern in DecodeElementName, which leaves other spellings
      // as plain text.
      out += QStringLiteral("_x") +
             QString::number(c, 16).toUpper().rightJustified(c > 0xFFFF ? 8 : 4, QLatin1Char('0')) +
             QLatin1Char('_');
    }
  }
  // "_x_" is no escape and no encoded text: the empty text, apart from "_".
  return out.isEmpty() ? QStringLiteral("_x_") : out;
}

QString clsXML::DecodeElementName(const QString &name) {
  // Undoes the marker that EncodeElementName gives for the empty text; the pattern below would not
  // match it.
  if (name == QLatin1String("_x_")) {
    return QString();
  }
  static const QRegularExpression code(QStringLiteral("_x([0-9A-F]{8}|[0-9A-F]{4})_"));
  QString out;
  qsizetype pos = 0;
  auto it = code.globalMatch(name);
  while (it.hasNext()) {
    auto m = it.next();
    // Copies the plain text between the previous escape and this one; the rest after the last
    // escape is added behind the loop.
    out += name.mid(pos, m.capturedStart() - pos);
    char32_t c = char32_t(m.captured(1).toUInt(nullptr, 16));
    // By hand: fromUcs4 would drop a U+FEFF as a byte-order mark, and half a
    // surrogate pair stays itself.
    if (c <= 0xFFFF) {
      out += QChar(char16_t(c));
    } else {
      out += QChar(QChar::highSurrogate(c));
      out += QChar(QChar::lowSurrogate(c));
    }
    pos = m.capturedEnd();
  }
  out += name.mid(pos);
  return out;
}

QString clsXML::NodeText(const pugi::xml_node &node) {
  return mdrregistry::settingsNodeText(node);
}

// The instance is built on the first call and lives until the program ends.
clsXML &gXML() {
  static clsXML instance;
  return instance;
}
