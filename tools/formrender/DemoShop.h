/*
 * Fills an open shop database through gShopConnection with a small set of rows that refer to each
 * other, and draws the logo picture the company row points to. writeLogo has to run first, because
 * fill takes the path it returns. fill then sends plain SQL statements one by one, held together
 * by repeated values: the two order numbers, customers 501 and 502, status 10 and the serial
 * number PX4471902. Its UPDATE statements change only rows that are already there, so the database
 * must have its starting rows before fill is called.
 */
#pragma once
// The demo shop's repair orders: a location with its logo, a customer billed
// to an insurer, an order with lines, accessories, a card payment, a warranty
// card and taxes, and a bare order without serial number, lines or known
// vendor. Written into the open shop database (gShopConnection) in its own
// dialect; used by the form renderer and the form printing tests.
#include "database/Ado.h"
#include "database/ShopGlobals.h"
#include "database/mod35General.h"

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QPainter>

namespace demoshop {

inline constexpr qint32 kOrder = 10000123;     // billed to a third party, one card payment
inline constexpr qint32 kBareOrder = 10000124; // no serial number, no lines, unknown vendor

// Gives a date literal at a fixed 10:30. Callers join it into the statement without quotes of
// their own, so any delimiters must come from SQLDateTime.
inline QString sqlDate(int y, int m, int d) {
  return mod35General::SQLDateTime(QDateTime(QDate(y, m, d), QTime(10, 30)));
}

// The fixture rows, in the open shop database's dialect.
inline void fill(const QString &logo) {
  // True as a number in the database's dialect, kept as text for the two accessory flags of the
  // order.
  const QString t = QString::number(mod35General::SQLBooleanNumber(true));
  // Statements run singly and no transaction is opened here, so an exception part way leaves the
  // earlier rows written.
  auto run = [](const QString &sql) { gShopConnection.Execute(sql); };
  // The logo path depends on the caller's folder and may hold an apostrophe, hence QuoteSQLText;
  // the other values are fixed text.
  run(QStringLiteral("UPDATE Company SET CoName='Northside Repair Centre',CoAddress1='1200 Harbour "
                     "Street',CoCity='Halifax',CoProvince='NS',CoPostalCode='B3H 1A1',"
                     "CoPhoneBusiness='902-555-0142',CoEmail='service@northside.example',"
                     "CoLogoPath='") +
      mod35General::QuoteSQLText(logo) + QStringLiteral("' WHERE CoKey=0"));
  run(QStringLiteral("INSERT INTO Customers (CustNo,CustName,CustAddress1,CustCity,CustProvince,"
                     "CustLanguage) VALUES (501,'Margaret Lindqvist','44 Birch Lane','Dartmouth',"
                     "'NS','')"));
  run(QStringLiteral("INSERT INTO Customers (CustNo,CustName,CustAddress1,CustCity,CustProvince,"
                     "CustLanguage) VALUES (502,'Harbour Insurance Ltd','9 Water Street',"
                     "'Halifax','NS','')"));
  // The amounts agree with the lines added below: parts 2 x 12.25 + 160 = 184.50, labour 95, tax
  // 41.93, total 321.43. With 100 paid, 221.43 stays open. Change a line and these figures must
  // change too.
  run(QStringLiteral("INSERT INTO RepairOrders (RONo,ROStatus,ROCustNo,ROBillingNo,"
                     "ROSubcontractVendNo,RODate,ROCustName,ROAddress1,ROCity,ROProvince,ROMake,"
                     "ROModel,ROSerialNo,RODesc,ROProblem,ROReference1,ROAccessory0,ROAccessory2,"
                     "ROParts,ROLabor,ROTax1,ROGrandTotal,ROAmountPaid) VALUES (") +
      QString::number(kOrder) + QStringLiteral(",10,501,502,0,") + sqlDate(2026, 3, 2) +
      QStringLiteral(",'Margaret Lindqvist','44 Birch Lane','Dartmouth','NS','Pioneer','VSX-930',"
                     "'PX4471902','AV receiver','No sound from the left channel','CLM-2291',") +
      t + QLatin1Char(',') + t + QStringLiteral(",184.5,95,41.93,321.43,100)"));
  // Customer and billing number are both 501 here, unlike the first order. No statement in fill
  // adds a vendor 77.
  run(QStringLiteral("INSERT INTO RepairOrders (RONo,ROStatus,ROCustNo,ROBillingNo,"
                     "ROSubcontractVendNo,RODate,ROCustName,ROProvince,ROMake,ROModel,ROSerialNo) "
                     "VALUES (") +
      QString::number(kBareOrder) + QStringLiteral(",10,501,501,77,") + sqlDate(2026, 3, 3) +
      QStringLiteral(",'Margaret Lindqvist','NS','Sony','TC-WE475','')"));
  // There is no WHERE, so each row of ModuleOptions changes. The names go to numbers 0 and 2, the
  // same accessories flagged on the order.
  run(QStringLiteral("UPDATE ModuleOptions SET Accessory0='Remote control',Accessory2='Power "
                     "cord'"));
  // Part number, description, quantity and price. The numbers are kept as text so that they reach
  // the SQL exactly as written.
  const char *lines[][4] = {{"OPA-2134", "Op-amp, left channel", "2", "12.25"},
                            {"RLY-12V", "Speaker relay 12 V", "1", "160"},
                            {"LAB-BENCH", "Bench labour", "1", "95"}};
  for (const auto &l : lines) {
    // arg() applies to the last literal only and fills all four places in one pass. The first two
    // values stand between quotes without escaping, so a new line's text must not contain an
    // apostrophe.
    run(QStringLiteral("INSERT INTO RODetails (SessionID,RONo,ROPartNo,ROItemDesc,ROQuantity,"
                       "ROSellPrice) VALUES (0,") +
        QString::number(kOrder) +
        QStringLiteral(",'%1','%2',%3,%4)")
            .arg(QLatin1String(l[0]), QLatin1String(l[1]), QLatin1String(l[2]),
                 QLatin1String(l[3])));
  }
  // A line another session is still editing: never printed.
  run(QStringLiteral("INSERT INTO RODetails (SessionID,RONo,ROPartNo,ROItemDesc,ROQuantity,"
                     "ROSellPrice) VALUES (7,") +
      QString::number(kOrder) + QStringLiteral(",'SHOULD-NOT','Draft line',1,1)"));
  // The payment finds its order through LdgFormNo, and its 100 matches ROAmountPaid there.
  run(QStringLiteral("INSERT INTO LedgerPayments (LdgTrnDate,LdgFormType,LdgFormNo,LdgPayment,"
                     "LdgPayMethod,LdgReference) VALUES (") +
      sqlDate(2026, 3, 2) + QStringLiteral(",'R',") + QString::number(kOrder) +
      QStringLiteral(",100,8,'4471_XX T#55 A#77')"));
  run(QStringLiteral("INSERT INTO WarrantyCards (WarrSerialNo,WarrCustName) VALUES "
                     "('PX4471902','Margaret Lindqvist')"));
  run(QStringLiteral("INSERT INTO WarrantyCards (WarrSerialNo,WarrCustName) VALUES ('','Someone "
                     "Else')"));
  // The province matches the NS on both orders.
  run(QStringLiteral("INSERT INTO Taxes (TaxProvince,SessionID,TaxRegNo1) VALUES "
                     "('NS',0,'89123 4567 RT0001')"));
  run(QStringLiteral("INSERT INTO Statuses (StaNumber,StaLetter,StaPrintFormsImportUpdate) VALUES "
                     "(10,'A','HA')"));
  // The apostrophe in the second tax name exercises the quoting in the loop below.
  const QList<QPair<QString, QString>> options = {
      {QStringLiteral("TaxActive1"), QStringLiteral("1")},
      {QStringLiteral("TaxName1"), QStringLiteral("Harmonized Sales Tax")},
      {QStringLiteral("TaxName2"), QStringLiteral("O'Neill levy")},
      {QStringLiteral("PrintLogoSizeRepairOrder"), QStringLiteral("4")}};
  for (const auto &o : options) {
    // Only the value is escaped; the property name is joined as it is and must stay free of
    // apostrophes.
    run(QStringLiteral("INSERT INTO GlobalOptions (OptProperty,OptValue) VALUES ('") + o.first +
        QStringLiteral("','") + mod35General::QuoteSQLText(o.second) + QStringLiteral("')"));
  }
  // The order is the running process's work; its log takes the verbose lines.
  run(QStringLiteral("UPDATE VavarazoRozezuvQueue SET IUQLogLevel=2 WHERE IUQID=1"));
}

// Draws the logo, saves it as logo.png and returns its path. The folder must already exist, since
// saving an image does not create one, and drawing text needs a running QGuiApplication.
inline QString writeLogo(const QString &folder) {
  QImage logo(360, 180, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, so it is cleared before anything is painted.
  logo.fill(Qt::transparent);
  {
    // The inner block destroys the painter before the image is saved, which ends the painting.
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(20, 70, 140));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(4, 4, 352, 172), 28, 28);
    p.setPen(QPen(QColor(255, 196, 0), 10));
    // Without a brush the circle stays a ring. Its centre is (80, 90) and its radius 50, so the
    // line drawn next starts on its lower right edge, near (115, 125).
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(30, 40, 100, 100));
    p.drawLine(QPointF(115, 125), QPointF(150, 160));
    p.setPen(Qt::white);
    QFont f(QStringLiteral("DejaVu Sans"));
    // A size in pixels keeps the lettering in proportion to the picture whatever the screen
    // resolution.
    f.setPixelSize(64);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(150, 20, 200, 140), Qt::AlignCenter, QStringLiteral("NRC"));
  }
  const QString path = QDir(folder).filePath(QStringLiteral("logo.png"));
  logo.save(path);
  return path;
}

} // namespace demoshop
