#pragma once
// A repair shop for the form printing tests: an embedded shop database (or
// one on the MariaDB peer) with a fixture repair order, a session with its
// print file, the shipped form templates, fake printers and a print backend
// that records each job as a PDF file.
#include "../../tools/formrender/DemoShop.h"
#include "../app/AppFixture.h"
#include "../database/SessionFixture.h"
#include "CupsPeer.h"
#include "ShopFiles.h"
#include "app/AppGlobals.h"
#include "database/ConnectionText.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"
#include "database/mod35Session.h"
#include "environment/cls35Printers.h"
#include "environment/modMsgBox.h"
#include "mdrtest.h"
#include "platform/printers/FakePrinterProvider.h"
#include "platform/reportengine/PrintBackend.h"
#include "printing/PrintGlobals.h"
#include "printing/mod35Print.h"

#include <QDir>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QUuid>

namespace printtest {

using demoshop::kBareOrder;
using demoshop::kOrder;

// Answers every box with its "no" or cancel button and counts the boxes.
inline int &boxCount() {
  static int n = 0;
  return n;
}

inline void quietBoxes() {
  modMsgBox::setPresenter([](const QString &, int style, const QString &) {
    ++boxCount();
    const int buttons = style & 7;
    return buttons == modMsgBox::vbYesNo || buttons == modMsgBox::vbYesNoCancel
               ? int(modMsgBox::IDNO)
               : int(modMsgBox::IDCANCEL);
  });
}

inline void installFakePrinter() {
  auto provider = std::make_shared<printers::FakePrinterProvider>();
  printers::FakePrinterProvider::Printer p;
  p.listing = {QStringLiteral("Counter Laser"), QStringLiteral("Generic PCL"),
               QStringLiteral("ipp://127.0.0.1/printers/counter")};
  p.settings.read = true;
  p.settings.orientation = 1;
  p.settings.paperSize = 1;
  p.settings.defaultSource = 7;
  p.settings.printQuality = 600;
  p.settings.yResolution = 600;
  p.sizes = {{1, QStringLiteral("Letter"), 2159, 2794},
             {256, QStringLiteral("Custom"), 2159, 2794}};
  p.sources = {{7, QStringLiteral("Automatically Select"), QStringLiteral("Auto")}};
  provider->add(p);
  provider->defaultName = p.listing.name;
  printers::setPrinterProvider(provider);
  cls35Printers::instance().reset();
}

struct Shop {
  QString folder;
  QString peerDatabase; // MariaDB shops only
  std::shared_ptr<reportengine::FakePrintBackend> printed;

  // format 1 embedded, 3 the MariaDB peer.
  void open(int format) {
    folder =
        QDir(mdrtest::scratchDir()).filePath(QUuid::createUuid().toString(QUuid::Id128).left(10));
    QDir().mkpath(folder);
    shoptest::prepareProgramFolders();
    // The print file is a copy of the empty shop database.
    const QString printTemplate = gInstalledRoot + QStringLiteral("/Custom/dbtemplate.kvq");
    QFile::remove(printTemplate);
    shopschema::createAccessDatabase(printTemplate, shoptest::schema(QStringLiteral("shop.schema")),
                                     QStringLiteral("print"));
    if (format == dfMySQL) {
      peerDatabase = apptest::newPeerShop();
      apptest::usePeer(peerDatabase);
      sessiontest::openShop(dfMySQL, apptest::peerText(peerDatabase), peerDatabase);
    } else {
      const QString path = shoptest::newShopFile();
      sessiontest::openShop(dfAccess, ConnectionText::jetConnectionText(path, gJetDatabasePassword),
                            QString());
      gDatabasePath = path;
    }
    demoshop::fill(demoshop::writeLogo(folder));
    mod35Session::StartSession(1);
    gProgramFolder = QStringLiteral(MDR_DATA_SOURCE "/");
    gBusinessName = QStringLiteral("Northside Repair Centre");
    gLanguageCode.clear();
    gCurrentProcessID = 1;
    gCurrentProcessLogLevel = 2;
    gMissingLogoForms.clear();
    quietBoxes();
    installFakePrinter();
    printed = std::make_shared<reportengine::FakePrintBackend>(folder);
    ReportApplication = std::make_unique<reportengine::Application>();
    ReportApplication->setPrintBackend(printed);
  }

  void close() {
    mod35Print::ReleaseCurrentReport();
    ReportApplication.reset();
    mod35Session::EndSession(false);
    sessiontest::closeShop();
    gCurrentProcessID = 0;
    gCurrentProcessLogLevel = 0;
    if (!peerDatabase.isEmpty()) {
      apptest::dropPeerShop(peerDatabase);
      peerDatabase.clear();
    }
  }

  int printFileCount(const QString &table) const {
    ado::Recordset rs =
        gPrintFileConnection.OpenReadOnly(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    return rt::CLng(rs.value(0));
  }

  // The lines of the process log, oldest first.
  QStringList log(int errType = -1) const {
    QStringList lines;
    ado::Recordset rs = gShopConnection.OpenReadOnly(
        QStringLiteral("SELECT LogMessage,LogErrType FROM VavarazoRozezuvLog ORDER BY LogKey"));
    for (; !rs.Eof(); rs.MoveNext()) {
      if (errType < 0 || rt::CLng(rs.value(1)) == errType) {
        lines << rt::TextOf(rs.value(0));
      }
    }
    return lines;
  }

  QString exportPdf(const QString &name) const {
    const QString pdf = QDir(folder).filePath(name);
    CurrentReport->ExportToPdf(pdf);
    return pdf;
  }
};

using cupspeer::pdfText;

// The words of a PDF file with their boxes (points, from the page's top
// left), as pdftotext places them.
struct PdfWord {
  int page;
  QRectF box;
  QString text;
};

inline QList<PdfWord> pdfWords(const QString &pdf) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
  p.waitForFinished(60000);
  const QString html = QString::fromUtf8(p.readAllStandardOutput());
  static const QRegularExpression item(
      QStringLiteral("<page |<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" "
                     "xMax=\"([-0-9.]+)\" yMax=\"([-0-9.]+)\">([^<]*)</word>"));
  QList<PdfWord> words;
  int page = 0;
  for (auto it = item.globalMatch(html); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    if (m.captured(0).startsWith(QLatin1String("<page"))) {
      ++page;
      continue;
    }
    const QPointF topLeft(m.captured(1).toDouble(), m.captured(2).toDouble());
    const QPointF bottomRight(m.captured(3).toDouble(), m.captured(4).toDouble());
    words.append({page, QRectF(topLeft, bottomRight), m.captured(5)});
  }
  return words;
}

// The pairs of words printed over each other: boxes that share more than a
// sliver (a quarter of the lower one's height, a point across).
inline QStringList overlappingWords(const QList<PdfWord> &words) {
  QStringList found;
  for (qsizetype i = 0; i < words.size(); ++i) {
    for (qsizetype j = i + 1; j < words.size(); ++j) {
      const PdfWord &a = words[i];
      const PdfWord &b = words[j];
      if (a.page != b.page) {
        continue;
      }
      const QRectF shared = a.box.intersected(b.box);
      if (shared.width() > 1 && shared.height() > 0.25 * qMin(a.box.height(), b.box.height())) {
        found << QStringLiteral("\"%1\" and \"%2\" on page %3").arg(a.text, b.text).arg(a.page);
      }
    }
  }
  return found;
}

} // namespace printtest
