#pragma once
// The form printing's shared state: the report engine's application object
// and the one open report, the picture data that the preparing steps hand
// to the sections' Format handlers, and the forms whose logo was missing.
#include "platform/reportengine/Report.h"

#include <QHash>
#include <QMetaObject>
#include <QString>
#include <memory>

// Created on the first OpenReport and kept for the run; tests may set one
// up beforehand (with their own print backend and data access).
extern std::unique_ptr<reportengine::Application> ReportApplication;
// The report opened last; it stays open for a caller to export it.
extern std::unique_ptr<reportengine::Report> CurrentReport;
// The upper-case names of the forms whose logo file was missing, each
// followed by a tab; it only grows during a run.
extern QString gMissingLogoForms;

// What the picture placeholders show, and the sections whose Format events
// are received (one receiver each; OpenReport detaches all six).
struct FormPictures {
  QString LogoFile;
  int LogoSize = 0;  // quarter inches
  int PhotoSize = 0; // half inches
  int PhotoIndex = 0;
  QString Photo1File, Photo2File, Photo3File; // tab-separated lists
  QString SignatureData;
  int SignatureIndex = 0;
  QString CCSignatureData;
  int CCSignatureIndex = 0;

  reportengine::Section *oSectionLogo = nullptr;
  reportengine::Section *oSectionPhoto1 = nullptr;
  reportengine::Section *oSectionPhoto2 = nullptr;
  reportengine::Section *oSectionPhoto3 = nullptr;
  reportengine::Section *oSectionSignature = nullptr;
  reportengine::Section *oSectionCCSignature = nullptr;

  QMetaObject::Connection logoConnection, photo1Connection, photo2Connection, photo3Connection,
      signatureConnection, ccSignatureConnection;
  // The sections whose designed object positions are put back before each
  // Format, so that formatting a section again lays it out the same.
  QHash<reportengine::Section *, QMetaObject::Connection> restoreConnections;
};
extern FormPictures gFormPictures;

namespace mod35Print {

// Detaches the six receivers (a new report opens, the database closes).
void DetachSectionReceivers();
// Releases CurrentReport with its receivers (the shop database closes).
void ReleaseCurrentReport();

} // namespace mod35Print
