/*
 * Holds the fixed English texts of the web site in two constant tables, one for phrases and one
 * for captions, and hands them out as QStrings. An enumerator's value is used directly as the row
 * number, so a look-up is a plain array access without a search. That works because two
 * compile-time checks stop the build when a table and its enumeration differ in order or length.
 * The tables are constant and the functions keep no state, so calls may come in any order.
 * Translation and the filling in of "%1" are left to the callers.
 */
#include "website/WebPhrases.h"

#include <cstddef>
#include <iterator>

namespace mod35ProcessWebSiteRepairStatus {

namespace {

// The id takes no part in a look-up, which goes by position. It is there so that inOrder can
// compare the row with its place in the enumeration.
struct PhraseRow {
  WebPhrase id;
  const char *text;
};

// In the order of the enumeration, which the checks below hold it to.
constexpr PhraseRow kPhrases[] = {
    {WebPhrase::RepairStatusLookup, "Repair Status Lookup"},
    {WebPhrase::RepairStatusMultipleLookup, "Repair Status Multiple Lookup"},
    {WebPhrase::SearchResults, "SEARCH RESULTS"},
    {WebPhrase::CheckRepairStatus, "Check Repair Status"},
    {WebPhrase::CheckAnotherRepairStatus, "Check Another Repair Status"},
    {WebPhrase::CheckAllRepairs, "Check All Repairs"},
    {WebPhrase::CheckOtherRepairs, "Check Other Repairs"},
    {WebPhrase::LookupInstructions,
     "To check the current status of a repair, enter <b>any two</b> of our Repair Order "
     "Number, your Reference Number, or the Serial Number of the item. Enter <b>only upper "
     "case letters and numbers</b> for the Reference Number or Serial Number, ignoring any "
     "other characters (such as spaces or hyphens)."},
    {WebPhrase::MultipleLookupInstructions,
     "To check the current status of your repairs, enter your Customer Number and the "
     "password you were provided."},
    {WebPhrase::EnterAnyTwo, "Please enter ANY TWO of our Repair Order Number, your Reference "
                             "Number, or the Serial Number of the item."},
    {WebPhrase::EnterANumeric, "Please enter a numeric"},
    {WebPhrase::EnterCustomerAndPassword, "You must enter both your customer number and password."},
    {WebPhrase::NoMatchingRecordFound, "NO MATCHING RECORD FOUND"},
    {WebPhrase::PleaseTryAgain, "PLEASE TRY AGAIN"},
    {WebPhrase::CouldNotSearchScriptDidNotRun,
     "This page could not search: its script did not run."},
    {WebPhrase::CouldNotSearchBrowserCannotOpen,
     "This page could not search: this browser could not open the repair data."},
    {WebPhrase::CouldNotSearchDataDidNotLoad,
     "This page could not search: the repair data did not load."},
    {WebPhrase::Status, "Status"},
    {WebPhrase::DateReceived, "Date Received"},
    {WebPhrase::DateEstimatePrepared, "Date Estimate Prepared"},
    {WebPhrase::DateEstimateApproved, "Date Estimate Approved"},
    {WebPhrase::EstimatedCompletionDate, "Estimated Completion Date"},
    {WebPhrase::DateRepairCompleted, "Date Repair Completed"},
    {WebPhrase::Subtotal, "Subtotal"},
    {WebPhrase::Discount, "Discount"},
    {WebPhrase::Total, "TOTAL"},
    {WebPhrase::ApproveEstimate, "Approve Estimate"},
    {WebPhrase::RefuseEstimate, "Refuse Estimate"},
    {WebPhrase::LastUpdated, "Last updated"},
    {WebPhrase::DataUpdatedEveryMinute, "The on-line data is updated every minute"},
    {WebPhrase::DataUpdatedEveryMinutes, "The on-line data is updated every %1 minutes"},
    {WebPhrase::DataUpdatedEveryHour, "The on-line data is updated every hour"},
    {WebPhrase::DataUpdatedEveryHours, "The on-line data is updated every %1 hours"},
    {WebPhrase::Notes, "Notes"},
    {WebPhrase::Requested, "Requested"},
    {WebPhrase::Completed, "Completed"},
    {WebPhrase::MoreInfo, "more info"},
    {WebPhrase::Previous, "Previous"},
    {WebPhrase::Next, "Next"},
    {WebPhrase::NoResultsForCustomer,
     "There are no results for the provided Customer Number and Password combination."},
    {WebPhrase::PleaseRecheck, "Please recheck your information and try again."},
    {WebPhrase::NoOpenRepairOrders,
     "There are no open Repair Orders for the provided Customer Number."},
    {WebPhrase::NoMoreRecords, "There are no more records for this customer"},
    // The words in bold become the link to the first page.
    {WebPhrase::ReviewFromTheBeginning,
     "Click back on your browser or <b>here</b> to review from the beginning."},
    {WebPhrase::CouldNotSearchNeedsCustomer,
     "This page could not search: it needs your customer number and password."},
    // Under a number's field and in its alert; "%1" is the field's length.
    {WebPhrase::NumberTooLong, "This number has at most %1 digits."},
    // What a screen reader hears, and the title says, once a look-up has
    // found its repair, or a list its repairs ("%1" their count).
    {WebPhrase::RepairFound, "Repair found."},
    {WebPhrase::RepairsFound, "Repairs found: %1."},
    {WebPhrase::Phone, "Phone"},
    {WebPhrase::TollFree, "Toll-Free"},
    {WebPhrase::Fax, "Fax"},
    {WebPhrase::Email, "E-mail"},
    {WebPhrase::WebSite, "Web Site"},
};

// The default text and the reference are independent: "Labour" goes with "Global: Labor". A
// reference is not a unique key either, since OurRepairOrderNo, RepairOrderNumber and OurReference
// share one, so a caption cannot be found back from its reference.
struct CaptionRow {
  WebCaption id;
  const char *defaultText;
  const char *reference;
};

// A new caption needs its enumerator and its row at the same position in both lists, with Count
// kept last in the enumeration.
constexpr CaptionRow kCaptions[] = {
    {WebCaption::OurRepairOrderNo, "Our Repair Order No",
     "Field: Repair Orders: Repair Order Number"},
    {WebCaption::YourReferenceNo, "Your Reference No", "Field: Repair Orders: Reference 1"},
    {WebCaption::OtherReferenceNo, "Other Reference No", "Field: Repair Orders: Reference 2"},
    {WebCaption::ReferenceNo3, "Reference No 3", "Field: Repair Orders: Reference 3"},
    {WebCaption::RepairOrderNumber, "Repair Order Number",
     "Field: Repair Orders: Repair Order Number"},
    {WebCaption::SerialNo, "Serial No", "Field: Repair Orders: Serial Number"},
    {WebCaption::Customer, "Customer", "Field: Repair Orders: Customer Name"},
    {WebCaption::Make, "Make", "Field: Repair Orders: Make"},
    {WebCaption::Model, "Model", "Field: Repair Orders: Model"},
    {WebCaption::ShippedBy, "Shipped By", "Field: Repair Orders: Ship Via"},
    {WebCaption::Parts, "Parts", "Global: Parts"},
    {WebCaption::Labour, "Labour", "Global: Labor"},
    {WebCaption::Shipping, "Shipping", "Global: Shipping"},
    {WebCaption::Handling, "Handling", "Global: Handling"},
    {WebCaption::Travel, "Travel", "Global: Travel"},
    {WebCaption::CustomerNumber, "Customer Number", "Customer Number"},
    {WebCaption::Password, "Password", "Password"},
    // The headings of the list of a customer's repairs.
    {WebCaption::OurReference, "Our Reference", "Field: Repair Orders: Repair Order Number"},
    {WebCaption::YourReference, "Your Reference", "Field: Repair Orders: Reference 1"},
    {WebCaption::SerialNumberHeading, "Serial No.", "Field: Repair Orders: Serial Number"},
};

// Runs at compile time for both tables. N is deduced from the array, so it is the number of rows
// really written, not the number expected.
template <typename Row, typename Id, std::size_t N> constexpr bool inOrder(const Row (&rows)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    // Catches swapped, doubled or left-out rows in the middle. If the row of value 3 were missing,
    // rows[3] would hold the id of value 4 and the comparison would fail.
    if (rows[i].id != Id(i)) {
      return false;
    }
  }
  // The loop alone would accept a table whose last rows are missing, because the rows present
  // still match. Comparing N with Count, which equals the number of real enumerators, catches that
  // case.
  return N == std::size_t(Id::Count);
}

// PhraseText indexes the table without looking at the id, so without this check a misplaced row
// would silently show the wrong phrase.
static_assert(inOrder<PhraseRow, WebPhrase>(kPhrases),
              "every phrase has one row, in the order of the enumeration");
// The same guard for the captions, where a shifted row would give a field both a wrong label and a
// wrong reference.
static_assert(inOrder<CaptionRow, WebCaption>(kCaptions),
              "every caption has one row, in the order of the enumeration");

} // namespace

// The phrase must be a real enumerator: Count is one past the last row, and there is no range
// check at run time. Placeholders and the bold tags come back as they stand in the table.
QString PhraseText(WebPhrase phrase) {
  return QString::fromUtf8(kPhrases[std::size_t(phrase)].text);
}

// Gives the English default, before translation and without regard to a name the shop has chosen.
// Count is not a valid argument here either.
QString CaptionDefault(WebCaption caption) {
  return QString::fromUtf8(kCaptions[std::size_t(caption)].defaultText);
}

// The reference is a look-up name and not a text for the visitor, so it is not among the texts of
// TranslatedWebTexts.
QString CaptionReference(WebCaption caption) {
  return QString::fromUtf8(kCaptions[std::size_t(caption)].reference);
}

// Walks the tables themselves, so a new row is included without a change here. The phrases come
// first, then the captions, both in enumeration order, and the list is built anew at each call.
QStringList TranslatedWebTexts() {
  QStringList all;
  for (const PhraseRow &p : kPhrases) {
    all << QString::fromUtf8(p.text);
  }
  // Takes the default texts alone. Equal texts would not be merged, so a caller that needs unique
  // entries has to see to that itself.
  for (const CaptionRow &c : kCaptions) {
    all << QString::fromUtf8(c.defaultText);
  }
  return all;
}

} // namespace mod35ProcessWebSiteRepairStatus
