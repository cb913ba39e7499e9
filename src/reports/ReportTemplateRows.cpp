// The queue's template row of a scheduled report, completed when a shop
// database opens: the report it runs comes from the catalogue's first core
// definition.
#include "reports/mod35ScheduledReports.h"

#include "app/AppGlobals.h"
#include "app/mod35Scheduler.h"
#include "core/Variant.h"
#include "database/Ado.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35CustomCaptions.h"
#include "shopenv/ShopConnections.h"

namespace mod35ScheduledReports {

// Looks for the queue row of type 6 that still has status 0 and does nothing without one. The row
// is given status 2 at the end, so a later call does not find it again and adds no second report.
void CompleteReportTemplateRow() {
  ado::Recordset queue = gShopConnection.OpenKeyset(QStringLiteral(
      "SELECT IUQID,IUQDesc,IUQStatus,IUQProcessKey FROM VavarazoRozezuvQueue WHERE (IUQStatus=0) "
      "AND (IUQType=6)"));
  if (queue.Eof()) {
    return;
  }
  ado::Connection catalogue;
  catalogue.setMode(ado::adModeRead);
  catalogue.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;DATA SOURCE=") + gProgramFolder +
                     QStringLiteral("Print/reports.kvq;Jet OLEDB:Database Locking Mode=1;"),
                 1);
  ado::Recordset core = catalogue.OpenReadOnly(
      QStringLiteral("SELECT RptID,RptName,RptCaption FROM ReportDefinitions WHERE RptCore=TRUE"));
  // Tested before anything is added to the shop database: without a core definition the template
  // row stays as it was.
  if (core.Eof()) {
    catalogue.Close();
    throw ado::Error(3021, QStringLiteral("Either BOF or EOF is True, or the current record has "
                                          "been deleted. Requested operation requires a current "
                                          "record."));
  }
  // The recordset serves only to add the new report, so it asks for a key that is not expected to
  // match.
  ado::Recordset report = gShopConnection.OpenKeyset(QStringLiteral(
      "SELECT RptKey,RptName,RptDesc,RptExternalKey FROM ScheduledReports WHERE RptKey=-1"));
  report.AddNew();
  report.setValue(QStringLiteral("RptName"),
                  mod35CustomCaptions::ReplaceCaptionMarkers(rt::TextOf(core.value(1)),
                                                             rt::TextOf(core.value(2))));
  report.setValue(QStringLiteral("RptDesc"), rt::TextOf(queue.value(QStringLiteral("IUQDesc"))));
  report.setValue(QStringLiteral("RptExternalKey"), core.value(0));
  report.Update();
  // Asked on the same connection straight after Update, before another insert can change the
  // answer.
  const int key = rt::CLng(mod35General::GetNewIdentity(gShopConnection));
  catalogue.Close();
  // The queue row is changed only once the report's key is known, as it points to the report
  // through IUQProcessKey.
  queue.setValue(QStringLiteral("IUQStatus"), 2);
  queue.setValue(QStringLiteral("IUQProcessKey"), key);
  queue.Update();
  mod35Scheduler::SaveReportOption(key, QStringLiteral("TriggerType"), 0);
}

} // namespace mod35ScheduledReports
