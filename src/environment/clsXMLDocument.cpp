/*
 * Keeps one pugixml tree in step with one file and reads or writes element text by backslash path.
 * Opening or creating starts from an empty tree and then parses bytes into it; a write checks its
 * path and value, finds or adds the elements, replaces the text and, with autosave on, saves at
 * once. Reads and writes clean their paths through the same splitPath, so a key finds the element
 * it was stored under. Layout lives in the tree as whitespace nodes, which the code adds itself
 * because saving prints the tree raw.
 */
#include "environment/clsXMLDocument.h"

#include "environment/FolderHealth.h"
#include "environment/clsXML.h"
#include "platform/files/DurableFiles.h"
#include "platform/registry/SettingsXml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <sstream>

namespace {

// Raw output adds no indentation, so the line breaks in the file are those stored in the tree. An
// element without content is written as a start and an end tag, not as a single empty tag.
constexpr unsigned kSaveOptions =
    pugi::format_raw | pugi::format_no_declaration | pugi::format_no_empty_element_tags;

QString tabs(int n) { return QString(n, QLatin1Char('\t')); }

pugi::xml_node firstChildElement(const pugi::xml_node &node, const std::string &name) {
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element && name == c.name()) {
      return c;
    }
  }
  return pugi::xml_node();
}

// pugixml may deliver its output in several chunks, so each one is appended.
struct StringWriter : pugi::xml_writer {
  std::string out;
  void write(const void *data, size_t size) override {
    out.append(static_cast<const char *>(data), size);
  }
};

} // namespace

// Takes the last top-level node, since the declaration stands before the document element. The
// node can be something other than an element, which is why the write method checks its type.
pugi::xml_node clsXMLDocument::RootNode() const {
  return haveDoc_ ? doc_.last_child() : pugi::xml_node();
}

// The file name and mode stay, so the same object can open its file again. Nodes handed out
// earlier by RootNode or SelectNodes point into the old tree and must not be used afterwards.
void clsXMLDocument::CloseXMLFile() {
  doc_.reset();
  haveDoc_ = false;
}

bool clsXMLDocument::createDOMDocument() {
  CloseXMLFile();
  haveDoc_ = true;
  return true;
}

bool clsXMLDocument::loadBytes(const QByteArray &bytes) {
  return mdrregistry::parseSettingsXml(bytes, doc_, &loadError_);
}

// An existing file is loaded, never overwritten, and rootName then plays no part. Only a missing
// file gets a declaration and an empty root, which are saved at once.
bool clsXMLDocument::CreateXMLFile(const QString &rootName) {
  createDOMDocument();
  if (QFileInfo::exists(filename_)) {
    QFile f(filename_);
    if (!f.open(QIODevice::ReadOnly)) {
      loadError_ = f.errorString();
      return false;
    }
    return loadBytes(f.readAll());
  }
  if (!clsXML::IsValidElementName(rootName)) {
    return false;
  }
  // The declaration has to go in first, because RootNode takes the last top-level node as the
  // root.
  pugi::xml_node decl = doc_.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  doc_.append_child(rootName.toStdString().c_str());
  return SaveXMLFile();
}

bool clsXMLDocument::OpenXMLFile() {
  createDOMDocument();
  QFile f(filename_);
  if (!f.exists()) {
    return false;
  }
  if (!f.open(QIODevice::ReadOnly)) {
    loadError_ = f.errorString();
    return false;
  }
  return loadBytes(f.readAll());
}

bool clsXMLDocument::OpenXMLBytes(const QByteArray &bytes) {
  createDOMDocument();
  return loadBytes(bytes);
}

// Replaces the tree of a document that is already open; it neither saves nor marks the contents as
// changed.
bool clsXMLDocument::AssignXMLText(const QString &text) {
  if (!haveDoc_) {
    return false;
  }
  return loadBytes(text.toUtf8());
}

QByteArray clsXMLDocument::serialized() const {
  if (!haveDoc_) {
    return QByteArray();
  }
  // Nodes outside the document element each stand on a line of their own.
  StringWriter w;
  for (pugi::xml_node n = doc_.first_child(); n; n = n.next_sibling()) {
    // Text at the top level is skipped because the loop writes the line end after each node
    // itself.
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
      continue;
    }
    n.print(w, "", kSaveOptions, pugi::encoding_utf8);
    w.out += "\r\n";
  }
  return QByteArray::fromStdString(w.out);
}

bool clsXMLDocument::SaveXMLFile() {
  if (!haveDoc_ || filename_.isEmpty()) {
    return false;
  }
  QFileInfo info(filename_);
  // A read-only settings file stays as it is; replacing it by rename would
  // otherwise succeed behind the owner's back.
  const auto anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
  // The permission bits are tested besides isWritable because a privileged user may write to a
  // file that has no write bit at all.
  if (info.exists() && (!info.isWritable() || !(info.permissions() & anyWrite))) {
    return false;
  }
  if (!info.dir().exists()) {
    return false;
  }
  // A folder that is full or cannot be written is said once (the settings
  // files live in the program's state folders).
  QSaveFile f(filename_);
  if (!f.open(QIODevice::WriteOnly)) {
    folderhealth::noteFailure(filename_);
    return false;
  }
  // The mode is set on the temporary file before any content is written, so the finished file
  // appears under its name with the right mode. Leaving early drops the temporary file and keeps
  // the old one.
  if (fileMode_.toInt() != 0 && !f.setPermissions(fileMode_)) {
    return false;
  }
  const QByteArray bytes = serialized();
  // A short write counts as failure like a failed commit. changed_ is cleared only after the
  // commit, so a failed save leaves it as it was.
  if (f.write(bytes) != bytes.size() || !durable::commitWhole(f)) {
    folderhealth::noteFailure(filename_);
    return false;
  }
  folderhealth::noteSuccess(filename_);
  changed_ = false;
  return true;
}

pugi::xpath_node_set clsXMLDocument::SelectNodes(const QString &pathExpression) const {
  pugi::xml_node root = RootNode();
  if (!root) {
    return pugi::xpath_node_set();
  }
  try {
    // Relative expressions start at the root element. A malformed one makes pugixml throw, which
    // the caller sees as an empty result.
    return root.select_nodes(pathExpression.toStdString().c_str());
  } catch (const pugi::xpath_exception &) {
    return pugi::xpath_node_set();
  }
}

// Example: "My Forms\1st" gives "MyForms" and "_1st". A doubled or trailing backslash leaves an
// empty part, which becomes "_" instead of vanishing.
QStringList clsXMLDocument::splitPath(const QString &path) const {
  QString p = path;
  p.remove(QLatin1Char(' '));
  if (p.isEmpty()) {
    return QStringList();
  }
  QStringList parts = p.split(QLatin1Char('\\'));
  for (QString &part : parts) {
    part = gXML().CleanElementName(part);
  }
  return parts;
}

QString clsXMLDocument::ReadTextElementValueFromPath(const QString &path) {
  // Cleared first, so that each early return reports "not found". lastFound_ is what tells an
  // empty element from a missing one.
  lastValue_.clear();
  lastFound_ = false;
  pugi::xml_node node = RootNode();
  const QStringList parts = splitPath(path);
  if (!node || parts.isEmpty()) {
    return QString(); // the root is no setting
  }
  for (const QString &part : parts) {
    if (!clsXML::IsValidElementName(part)) {
      return QString();
    }
    pugi::xml_node child = firstChildElement(node, part.toStdString());
    if (!child) {
      return QString();
    }
    node = child;
  }
  lastValue_ = clsXML::NodeText(node);
  lastFound_ = true;
  return lastValue_;
}

bool clsXMLDocument::WriteTextElementValueToPath(const QString &path, const QString &value) {
  pugi::xml_node node = RootNode();
  if (!node || node.type() != pugi::node_element) {
    return false;
  }
  const QStringList parts = splitPath(path);
  // Refuse the whole path before touching the tree, so that a failed write
  // leaves the document as it was. An empty or blank key names the root
  // itself, which holds every other setting: never a value.
  if (parts.isEmpty()) {
    return false;
  }
  for (const QString &part : parts) {
    if (!clsXML::IsValidElementName(part)) {
      return false;
    }
  }
  // A character that XML 1.0 cannot hold would make the whole file unreadable.
  for (int k = 0; k < value.size(); ++k) {
    ushort u = value[k].unicode();
    bool bad = (u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xFFFE || u == 0xFFFF;
    // A pair is judged as a whole and its low half is stepped over; otherwise the next turn would
    // take that half for a stray one.
    if (value[k].isHighSurrogate()) {
      bad = !(k + 1 < value.size() && value[k + 1].isLowSurrogate());
      ++k;
    } else if (value[k].isLowSurrogate()) {
      bad = true;
    }
    if (bad) {
      return false;
    }
  }
  for (int i = 0; i < parts.size(); ++i) {
    const std::string name = parts[i].toStdString();
    pugi::xml_node child = firstChildElement(node, name);
    if (!child) {
      // i is the depth of the parent, so a child sits one tab deeper than the parent's end tag.
      // For i = 0 the child gets one tab and the root's end tag none.
      const std::string indentIn = (QStringLiteral("\r\n") + tabs(i + 1)).toStdString();
      const std::string indentOut = (QStringLiteral("\r\n") + tabs(i)).toStdString();
      if (!node.first_child()) {
        node.append_child(pugi::node_pcdata).set_value(indentIn.c_str());
        child = node.append_child(name.c_str());
        node.append_child(pugi::node_pcdata).set_value(indentOut.c_str());
      } else {
        pugi::xml_node after;
        for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
          // The comparison is case-sensitive by code unit, so "Zoom" sorts before "alpha".
          if (c.type() == pugi::node_element && QString::fromUtf8(c.name()) > parts[i]) {
            after = c;
            break;
          }
        }
        if (after) {
          // The whitespace that stood before the later element now indents the new one, and a
          // fresh indent goes between the two.
          child = node.insert_child_before(name.c_str(), after);
          node.insert_child_before(pugi::node_pcdata, after).set_value(indentIn.c_str());
        } else {
          // In the usual layout the last text node already holds the line break and the parent's
          // tabs, so one more tab brings the new child to its depth.
          node.append_child(pugi::node_pcdata).set_value("\t");
          child = node.append_child(name.c_str());
          node.append_child(pugi::node_pcdata).set_value(indentOut.c_str());
        }
      }
    }
    node = child;
  }
  // Everything below the target goes, nested elements included, before the new text is added.
  while (node.first_child()) {
    node.remove_child(node.first_child());
  }
  if (gXML().AreReservedXMLCharacters(value)) {
    // A "]]>" in the value would end the section early: split it there.
    const QStringList pieces = value.split(QStringLiteral("]]>"));
    for (int k = 0; k < pieces.size(); ++k) {
      // Example: "a]]>b" is cut into "a" and "b", which are stored as "a]]" and ">b"; read one
      // after the other they give the value again.
      QString section = pieces[k];
      if (k > 0) {
        section.prepend(QLatin1Char('>'));
      }
      if (k + 1 < pieces.size()) {
        section.append(QStringLiteral("]]"));
      }
      node.append_child(pugi::node_cdata).set_value(section.toStdString().c_str());
    }
  } else if (!value.isEmpty()) {
    node.append_child(pugi::node_pcdata).set_value(value.toStdString().c_str());
  }
  changed_ = true;
  // With autosave the result is that of the save. If it fails, the tree still holds the new value
  // and changed_ stays set.
  if (autoSave_) {
    return SaveXMLFile();
  }
  return true;
}
