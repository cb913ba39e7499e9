#pragma once
// Stateless XML helpers: the characters that force a CDATA section, element
// name cleaning, element and attribute tests and typed readers.

#include "core/Variant.h"

#include <QString>
#include <pugixml.hpp>

class clsXML {
public:
  bool AreReservedXMLCharacters(const QString &text) const;
  QString CleanElementName(const QString &value) const;
  QString CleanElementName(const rt::Variant &value) const;
  QString CleanMultiLineTextElement(const QString &value) const;
  bool DoesAttributeExist(const pugi::xml_node &node, const QString &name) const;
  bool DoesElementExist(const pugi::xml_node &node, const QString &name) const;
  bool GetBooleanAttributeValue(const pugi::xml_node &node, const QString &name, bool dflt) const;
  bool GetBooleanElementValue(const pugi::xml_node &node, const QString &name, bool dflt) const;
  double GetDateAttributeValue(const pugi::xml_node &node, const QString &name, double dflt) const;
  double GetDateElementValue(const pugi::xml_node &node, const QString &name, double dflt) const;
  double GetDecimalAttributeValue(const pugi::xml_node &node, const QString &name,
                                  double dflt) const;
  double GetDecimalElementValue(const pugi::xml_node &node, const QString &name,
                                double dflt) const;
  double GetIntegerAttributeValue(const pugi::xml_node &node, const QString &name,
                                  double dflt) const;
  std::int32_t GetIntegerElementValue(const pugi::xml_node &node, const QString &name,
                                      double dflt) const;
  QString GetTextAttributeValue(const pugi::xml_node &node, const QString &name,
                                const QString &dflt) const;
  QString GetTextElementValue(const pugi::xml_node &node, const QString &name,
                              const QString &dflt) const;
  // A "]]>" inside the text is split across two sections so the markup stays
  // well-formed.
  QString WrapCDATA(const QString &value) const;

  // --- Beyond the classic set.
  // Whether the text is an XML 1.0 name without a namespace colon; the
  // document refuses other element names instead of writing a broken file.
  static bool IsValidElementName(const QString &name);
  // A reversible element name for any text: characters that a name cannot
  // hold become _xHHHH_ (and a literal "_x" becomes _x005F_x).
  static QString EncodeElementName(const QString &text);
  static QString DecodeElementName(const QString &name);
  // All text and CDATA below the node, whitespace kept.
  static QString NodeText(const pugi::xml_node &node);
};

clsXML &gXML();
