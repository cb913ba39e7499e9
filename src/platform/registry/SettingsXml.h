#pragma once
// How an XML settings file is read: the one reader of the settings store and
// of the auto-start program, so that both see the same text in the same file.

#include <QByteArray>
#include <QString>
#include <pugixml.hpp>

namespace mdrregistry {

// Parses a settings file in the encoding its byte-order mark or declaration
// names (UTF-8, UTF-16, UTF-32, ISO-8859-1). Whitespace-only text is kept and
// line ends stay as the file has them, so what is read is what gets written
// back. The document is held as Unicode and is always saved as UTF-8: a
// declaration naming another encoding is changed to say UTF-8 here, so that a
// saved file reads back as the text it held. False with a message (and an
// empty document) when the bytes are no XML document.
bool parseSettingsXml(const QByteArray &bytes, pugi::xml_document &doc, QString *error = nullptr);

// A UTF-8 text from the parser as it stands: a leading U+FEFF is part of the
// text, not a byte-order mark.
QString textOfUtf8(const char *utf8);

// All text and CDATA below the node, in order, whitespace kept.
QString settingsNodeText(const pugi::xml_node &node);

// The settings root of a document: its last child.
pugi::xml_node settingsRoot(const pugi::xml_document &doc);

} // namespace mdrregistry
