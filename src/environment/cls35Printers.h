#pragma once
// The installed printers and fax printers, read once from the printing system.
// A fax printer is one whose name or port holds "FAX".

#include "environment/cls35Printer.h"

#include <QStringList>
#include <memory>

class cls35Printers {
public:
  static cls35Printers &instance(); // g35Printers
  // Forgets every printer (tests, or after the provider changed).
  void reset();

  bool DoesFaxPrinterExist(const QString &name);
  bool DoesPrinterExist(const QString &name);
  bool DoAnyFaxPrintersExist();
  bool DoAnyPrintersExist();
  // nullptr when there is no printer to give.
  cls35Printer *FaxPrinter(const QString &name);
  QStringList FaxPrinterNamesArray();
  QString FaxPrinterNamesList();
  cls35Printer *Printer(const QString &name);
  QStringList PrinterNamesArray();
  QString PrinterNamesList();
  QString WindowsDefaultPrinterName();
  static QString WindowsDefaultPrinterText() { return QStringLiteral("Windows Default Printer"); }
  QString AddPrinterTerminalSessionSuffix(const QString &name);
  static QString RemovePrinterTerminalSessionSuffix(const QString &name);

  // Remote sessions: this desktop has none, but the name mapping is kept for
  // stored names that came from one; tests set a session.
  void setTerminalSession(bool remote, int sessionId) {
    remoteSession_ = remote;
    sessionId_ = sessionId;
  }

private:
  void LoadPrinterList();
  static bool IsNameInList(const QString &list, const QString &name);

  QHash<QString, std::shared_ptr<cls35Printer>> printers_;
  QString names_;
  QString faxNames_;
  QString firstFax_;
  bool anyPrinter_ = false, anyFax_ = false, loaded_ = false;
  bool remoteSession_ = false;
  int sessionId_ = 0;
};
