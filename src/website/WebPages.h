#pragma once
// The repair-status pages (the look-up page, its index copy, the result
// pages and the multiple look-up pages) and the page scripts mdrf.js and
// mdrfm.js. The pages hold no repair
// data: mdrf.js derives the key of a record from what the visitor typed
// (website/WebPublishFormat.h), finds the entry by its tag and opens it in
// the browser with the Web Crypto API, or where the page has none (a site on
// plain HTTP) with the script library mdrcrypto.js published beside it.

#include "website/mod35ProcessWebSiteRepairStatus.h"

#include <QDate>
#include <QString>
#include <QTime>

namespace mod35ProcessWebSiteRepairStatus {

// Text for HTML element content and attribute values.
QString HtmlText(const QString &text);
// Text for the inside of a single-quoted script string.
QString ScriptText(const QString &text);

// The footer's texts in the site's language (gLanguageCode): the update
// interval's sentence, in bilingual form, and the date and time of the
// update, in the language's own order and month names whatever the
// machine's regional settings.
QString UpdateIntervalSentence(int minutes);
QString LastUpdatedText(const QDate &day, const QTime &time);

// The page writers, each writing to CurrentWebFile.
void WriteWebPageHead(const WebSiteRun &run, bool wide);
void WriteLookupFormScripts(const WebSiteRun &run);
void WriteWebPageFooter();
void WriteSharedScriptTags();

// The page steps of the run, in the order it takes them, and the script.
void WriteResultPages(WebSiteRun &run);
void WriteLookupPage(WebSiteRun &run);
void WriteIndexCopy(WebSiteRun &run);
void WriteSingleLookupScript(WebSiteRun &run);
// The multiple look-up (all of a customer's repairs by customer number and
// password): its page mdrmultisearch.htm, its result page mdrmulti.htm and
// its script mdrfm.js, which opens the customer's entry of mdrm.js.
void WriteMultipleLookupPage(WebSiteRun &run);
void WriteMultipleLookupResultPage(WebSiteRun &run);
void WriteMultipleLookupScript(WebSiteRun &run);

// The address of the jQuery the pages load.
extern const char *const kJQueryScriptAddress;

} // namespace mod35ProcessWebSiteRepairStatus
