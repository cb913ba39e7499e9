/*
 * Parses settings files with pugixml and hands their text out as QString. parseSettingsXml() fills
 * the caller's document, from which settingsRoot() and settingsNodeText() then read; node text is
 * converted by textOfUtf8().
 */
#include "platform/registry/SettingsXml.h"

#include <QStringDecoder>
#include <cstring>

namespace mdrregistry {

namespace {

// Without parse_eol, CR LF is not turned into LF. The added options keep nodes that pugixml drops
// by default, which would otherwise vanish when the document is saved.
constexpr unsigned kParseOptions = (pugi::parse_default & ~pugi::parse_eol) |
                                   pugi::parse_ws_pcdata | pugi::parse_declaration |
                                   pugi::parse_comments | pugi::parse_pi | pugi::parse_doctype;

// Goes depth first, so <a>x<b>y</b>z</a> gives "xyz"; comments and processing instructions add
// nothing.
void collectText(const pugi::xml_node &node, QString &out) {
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
      out += textOfUtf8(c.value());
    } else if (c.type() == pugi::node_element) {
      collectText(c, out);
    }
  }
}

} // namespace

bool parseSettingsXml(const QByteArray &bytes, pugi::xml_document &doc, QString *error) {
  doc.reset();
  const pugi::xml_parse_result r =
      doc.load_buffer(bytes.constData(), size_t(bytes.size()), kParseOptions, pugi::encoding_auto);
  if (!r || !doc.document_element()) {
    if (error) {
      *error = QString::fromUtf8(r.description()) + QStringLiteral(" at offset ") +
               QString::number(r.offset);
    }
    doc.reset();
    return false;
  }
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_declaration) {
      // A declaration without an encoding needs no change, because XML then means UTF-8.
      if (pugi::xml_attribute encoding = n.attribute("encoding")) {
        encoding.set_value("UTF-8");
      }
    }
  }
  if (error) {
    error->clear();
  }
  return true;
}

QString textOfUtf8(const char *utf8) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                   QStringConverter::Flag::Stateless);
  return decoder(QByteArrayView(utf8, qsizetype(std::strlen(utf8))));
}

QString settingsNodeText(const pugi::xml_node &node) {
  // A text node holds its text itself and has no children for collectText() to visit.
  if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
    return textOfUtf8(node.value());
  }
  QString out;
  collectText(node, out);
  return out;
}

// An empty document, as a failed parse leaves it, gives a null node.
pugi::xml_node settingsRoot(const pugi::xml_document &doc) {
  return doc.last_child();
}

} // namespace mdrregistry
