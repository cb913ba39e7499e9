#pragma once
// The export definition catalogue as the setup dialog reads it, free of
// windows: the list that New offers and the load of one definition (its
// name, the presets of a new export and its scripts in the variant of the
// open database).
#include "exports/ExportCatalogue.h"
#include "setupkit/OptionAccess.h"

#include <QList>
#include <QString>

namespace exportsetup {

struct CatalogueEntry {
  int expID = 0;
  QString text; // the caption with the shop's captions, or the name
};

// Every definition, sorted by its text as the list shows it (two entries
// of the same text both stay, each with its own ExpID). False with the
// reason in *error when the catalogue cannot be read.
bool ListDefinitions(QList<CatalogueEntry> *entries, QString *error);

struct DefinitionLoad {
  QString expName;
  QString nameText; // the name box: the caption with the shop's captions, or the name
  QString description;
  // The presets of a new export.
  int fileType = 0;
  QString fileName;
  bool noExtension = false;
  bool zip = false;
  QString ftpServer, ftpUserId; // the user ID unscrambled
  QString ftpPassword;          // as stored (the form the password option keeps)
  QString ftpFolder;
  exportcatalogue::Scripts scripts;
};

// The definition of an ExpID, its scripts in the variant of databaseFormat.
// False with the reason in *error when the catalogue cannot be read or has
// no such definition.
bool LoadDefinition(int expID, int databaseFormat, DefinitionLoad *load, QString *error);

// The scripts an export stored at its last save (when its definition has
// gone from the catalogue, these are what it keeps).
exportcatalogue::Scripts StoredScripts(const setupkit::OptionAccess &store);

// The script writes of a save: the six memos, each trimmed.
QList<setupkit::OptionWrite> ScriptWrites(const exportcatalogue::Scripts &scripts);

} // namespace exportsetup
