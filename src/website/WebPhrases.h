#pragma once
// The texts of the repair-status web site that go through the translator:
// the phrases of the pages, their scripts, the shop block and the web site
// setup, and the field captions a shop may rename, whose default texts are
// translated when the shop has not renamed them. The writers take every
// such text from these lists, so the lists are the whole of what the
// installation's translation table must hold for the web site.

#include <QString>
#include <QStringList>

namespace mod35ProcessWebSiteRepairStatus {

enum class WebPhrase {
  RepairStatusLookup,
  RepairStatusMultipleLookup,
  SearchResults,
  CheckRepairStatus,
  CheckAnotherRepairStatus,
  CheckAllRepairs,
  CheckOtherRepairs,
  LookupInstructions,
  MultipleLookupInstructions,
  EnterAnyTwo,
  EnterANumeric,
  EnterCustomerAndPassword,
  NoMatchingRecordFound,
  PleaseTryAgain,
  CouldNotSearchScriptDidNotRun,
  CouldNotSearchBrowserCannotOpen,
  CouldNotSearchDataDidNotLoad,
  Status,
  DateReceived,
  DateEstimatePrepared,
  DateEstimateApproved,
  EstimatedCompletionDate,
  DateRepairCompleted,
  Subtotal,
  Discount,
  Total,
  ApproveEstimate,
  RefuseEstimate,
  LastUpdated,
  DataUpdatedEveryMinute,
  DataUpdatedEveryMinutes,
  DataUpdatedEveryHour,
  DataUpdatedEveryHours,
  Notes,
  Requested,
  Completed,
  MoreInfo,
  Previous,
  Next,
  NoResultsForCustomer,
  PleaseRecheck,
  NoOpenRepairOrders,
  NoMoreRecords,
  ReviewFromTheBeginning,
  CouldNotSearchNeedsCustomer,
  NumberTooLong,
  RepairFound,
  RepairsFound,
  Phone,
  TollFree,
  Fax,
  Email,
  WebSite,
  Count
};

// A field label that the shop may rename: its default text and its
// custom-caption reference.
enum class WebCaption {
  OurRepairOrderNo,
  YourReferenceNo,
  OtherReferenceNo,
  ReferenceNo3,
  RepairOrderNumber,
  SerialNo,
  Customer,
  Make,
  Model,
  ShippedBy,
  Parts,
  Labour,
  Shipping,
  Handling,
  Travel,
  CustomerNumber,
  Password,
  OurReference,
  YourReference,
  SerialNumberHeading,
  Count
};

// The English phrase. The phrases of the update interval hold "%1" for the
// number of minutes or hours, put in after the translation.
QString PhraseText(WebPhrase phrase);
QString CaptionDefault(WebCaption caption);
QString CaptionReference(WebCaption caption);

// Every text the web site hands to the translator: the phrases and the
// captions' default texts.
QStringList TranslatedWebTexts();

} // namespace mod35ProcessWebSiteRepairStatus
