#include "website/WebPages.h"

#include "app/AppGlobals.h"
#include "core/Variant.h"
#include "core/clsRegionalCurrencies.h"
#include "database/Ado.h"
#include "database/DatabaseGlobals.h"
#include "database/ShopGlobals.h"
#include "database/mod35Couriers.h"
#include "database/mod35CustomCaptions.h"
#include "database/mod35General.h"
#include "environment/mod35General.h"
#include "shopenv/ShopConnections.h"
#include "shopenv/mod35Language.h"
#include "shopenv/mod35Security.h"
#include "website/WebLineWriter.h"
#include "website/WebPhrases.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>

namespace mod35ProcessWebSiteRepairStatus {

const char *const kJQueryScriptAddress =
    "https://ajax.googleapis.com/ajax/libs/jquery/1.7.2/jquery.min.js";

namespace {

int gPageBaseWidth = 490;

void line(const QString &text) {
  WriteWebLine(text);
}

// The pages translate only the phrases and captions of the web site's list
// (website/WebPhrases.h), so that the translation table can be checked
// against it. The bilingual phrase, as it stands and as HTML text; the
// translated phrase; the caption as HTML text.
QString biText(WebPhrase phrase) {
  return mod35Language::TranslateHTMLPhrase(PhraseText(phrase));
}

// The language of the site's translated texts as an HTML language tag;
// empty for a site in English, which has none.
QString translatedLanguage() {
  if (gLanguageCode == QLatin1String("F")) {
    return QStringLiteral("fr");
  }
  if (gLanguageCode == QLatin1String("S")) {
    return QStringLiteral("es");
  }
  return QString();
}

// The attribute that marks an element's text as the site's translated
// language (the pages are in English, their lang="en").
QString translatedLang() {
  return QStringLiteral(" lang=\"") + translatedLanguage() + QLatin1Char('"');
}

// A bilingual text ("English/translated") as HTML: its translated half
// marked with its language, so that a screen reader reads each half in its
// own; a text that is English alone (a site in English, a caption the shop
// named in one language) as it stands. Where breakable, a line may also
// end after each slash: a browser breaks a line at a space but not after a
// slash between two words, so that "Requested/Date demandée" kept
// "Requested/Date" on one line, and a list heading or a form label made its
// page wider than the window.
QString marked(const QString &bilingual, const QString &english, bool breakable = false) {
  const auto html = [breakable](const QString &text) {
    QString out = HtmlText(text);
    if (breakable) {
      out.replace(QLatin1Char('/'), QStringLiteral("/<wbr>"));
    }
    return out;
  };
  if (translatedLanguage().isEmpty() || english.isEmpty() ||
      bilingual.size() <= english.size() + 1 || !bilingual.startsWith(english + QLatin1Char('/'))) {
    return html(bilingual);
  }
  return html(english) + (breakable ? QStringLiteral("/<wbr>") : QStringLiteral("/")) +
         QStringLiteral("<span") + translatedLang() + QLatin1Char('>') +
         html(bilingual.mid(english.size() + 1)) + QStringLiteral("</span>");
}

QString bi(WebPhrase phrase, bool breakable = false) {
  return marked(biText(phrase), PhraseText(phrase), breakable);
}

// The bilingual phrase as HTML text with its bold tags kept.
QString biWithBold(WebPhrase phrase) {
  QString text = bi(phrase);
  text.replace(QStringLiteral("&lt;b&gt;"), QStringLiteral("<b>"));
  text.replace(QStringLiteral("&lt;/b&gt;"), QStringLiteral("</b>"));
  return text;
}

QString tr(WebPhrase phrase) {
  return mod35Language::TranslatePhrase(PhraseText(phrase));
}

QString caption(WebCaption c, bool breakable = false) {
  return marked(
      mod35CustomCaptions::GetCustomCaptionBilingual(CaptionDefault(c), CaptionReference(c)),
      rt::CStr(mod35CustomCaptions::GetCustomCaption(CaptionDefault(c), CaptionReference(c))),
      breakable);
}

QString sq(const QString &text) {
  return QLatin1Char('\'') + ScriptText(text) + QLatin1Char('\'');
}

bool english() {
  return gLanguageCode.isEmpty();
}

// The page's languages: English, the language of its first halves (its
// lang), then the translated one.
QString contentLanguage() {
  const QString translated = translatedLanguage();
  return translated.isEmpty() ? QStringLiteral("en-us") : QStringLiteral("en, ") + translated;
}

void openPage(WebSiteRun &run, const QString &name) {
  OpenCurrentWebFile(BeginWebFile(run, name), WebFileKind::Ansi);
}

void closePage() {
  line(QStringLiteral("</html>"));
  CloseCurrentWebFile();
}

// Where the page scripts tell a screen reader the outcome (tell()).
const char *const kStatusRegion = "<div id=\"mdrstatus\" class=\"mdrsr\" role=\"status\"></div>";

const char *const kDoctype = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"";

// A button of the pages, with its name, id and handler in the attributes:
// a <button> element, whose caption wraps where the page is narrower than
// it (a bilingual caption is wider than a phone), which the caption of an
// <input type="button"> does not.
QString button(const QString &attributes, const QString &captionHtml) {
  return QStringLiteral("<button type=\"button\" ") + attributes + QLatin1Char('>') + captionHtml +
         QStringLiteral("</button>");
}

// The handler of a result page's button back to the look-up: back to the
// page of this site the visitor came from (the look-up, or the list of a
// customer's repairs); on a page opened by itself (a bookmark, a link in a
// notice, a pasted address), where going back would do nothing or leave the
// site, the look-up form.
const char *const kBackToLookup =
    "if (history.length > 1 && document.referrer.indexOf(location.protocol + '//' + "
    "location.host + '/') == 0) history.back(); else location.href = 'mdrsearch.htm';";

// The end of a result page: the button back to the look-up with its
// caption and handler, the closing of the box, the footer.
void closeResultPage(WebPhrase backCaption, const QString &onclick) {
  line(QStringLiteral("<form name=\"frmSearch\">"));
  line(QStringLiteral("<p align=\"center\">") +
       button(QStringLiteral("name=\"cmdSearch\" onclick=\"") + onclick + QLatin1Char('"'),
              bi(backCaption)) +
       QStringLiteral("</p>"));
  line(QStringLiteral("</form>"));
  line(QStringLiteral("</div>"));
  WriteWebPageFooter();
  closePage();
}

// The common head: meta elements, title and style sheets.
void headStart(WebPhrase title, bool printStyles = true) {
  // English, the first half of each bilingual text; the translated halves
  // carry their own language.
  line(QStringLiteral("<html lang=\"en\">"));
  line(QStringLiteral("<head>"));
  line(QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"));
  line(QStringLiteral("<meta http-equiv=\"Content-Language\" content=\"%1\">")
           .arg(contentLanguage()));
  // Phones show the page at its own width rather than zoomed out.
  line(QStringLiteral("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"));
  line(QStringLiteral("<title>") + HtmlText(biText(title)) + QStringLiteral("</title>"));
  line(QStringLiteral("<link rel=\"stylesheet\" href=\"mdrstyles.css\" type=\"text/css\">"));
  if (printStyles) {
    line(QStringLiteral(
        "<link rel=\"stylesheet\" href=\"printstyles.css\" type=\"text/css\" media=\"print\">"));
  }
}

void scriptTag(const QString &source) {
  line(QStringLiteral("<script language=\"JavaScript\" src=\"") + source +
       QStringLiteral("\"></script>"));
}

// plainText(s): what stays of a typed identifier, folded as the run folds
// the published ones (mod35General::CleanWebText): each letter its plain
// letter or letters (an accent dropped, \u00df as ss, \u0153 as oe), in its
// case; each decimal digit of any script its digit; nothing else. A
// reference typed without its accents, or with them, finds its order.
QString plainTextScript() {
  QString letters, zeros;
  for (const mod35General::PlainLetter &p : mod35General::PlainLetters()) {
    letters += (letters.isEmpty() ? QString() : QStringLiteral(", ")) +
               QStringLiteral("'\\u%1': '%2'")
                   .arg(uint(p.letter), 4, 16, QLatin1Char('0'))
                   .arg(QLatin1String(p.plain));
  }
  for (const char32_t z : mod35General::DecimalDigitZeros()) {
    zeros += (zeros.isEmpty() ? QString() : QStringLiteral(",")) +
             QStringLiteral("0x%1").arg(uint(z), 0, 16);
  }
  return QStringLiteral("var plainLetters = {") + letters + QStringLiteral("}, digitZeros = [") +
         zeros +
         QStringLiteral(
             "];\n"
             "function plainText(s) { s = String(s == null ? '' : s); if (s.normalize) s = "
             "s.normalize('NFKD'); var t = ''; for (var i = 0; i < s.length; i++) { var c = "
             "s.charAt(i), u = s.charCodeAt(i); if ((u >= 48 && u <= 57) || (u >= 65 && u <= 90) "
             "|| (u >= 97 && u <= 122)) { t += c; continue; } if (u < 128) continue; if (u >= "
             "0xd800 && u < 0xdc00 && i + 1 < s.length) { var l = s.charCodeAt(i + 1); if (l >= "
             "0xdc00 && l < 0xe000) { u = 0x10000 + (u - 0xd800) * 1024 + (l - 0xdc00); i++; c = "
             "''; } } for (var k = 0; k < digitZeros.length; k++) if (u >= digitZeros[k] && u <= "
             "digitZeros[k] + 9) { t += String(u - digitZeros[k]); c = ''; break; } if (c && "
             "plainLetters.hasOwnProperty(c)) t += plainLetters[c]; } return t; }");
}

void writePlainTextScript() {
  for (const QString &l : plainTextScript().split(QLatin1Char('\n'))) {
    line(l);
  }
}

// What a look-up or result page shows where its script never runs (scripts
// turned off, the page script missing): the page's script, once there (the
// function named), takes it away.
void writeNoScriptNotice(const char *resultFunction) {
  line(QStringLiteral("<div id=\"mdrnosearch\" class=\"error hcenter\">") +
       bi(WebPhrase::CouldNotSearchScriptDidNotRun) + QStringLiteral("</div>"));
  line(QStringLiteral("<script language=\"JavaScript\">if (typeof %1 == 'function') { var e = "
                      "document.getElementById('mdrnosearch'); e.parentNode.removeChild(e); "
                      "}</script>")
           .arg(QLatin1String(resultFunction)));
}

// The alert of a number field holding other characters than digits. The
// English half says what the translated one says; a site in English has
// that half alone, as its other bilingual texts.
QString numberAlert(WebCaption field) {
  const QString name = CaptionDefault(field);
  const QString reference = CaptionReference(field);
  QString text = QStringLiteral("Please enter a numeric value in the ") +
                 rt::CStr(mod35CustomCaptions::GetCustomCaption(name, reference)) +
                 QStringLiteral(" field");
  if (!english()) {
    text += QLatin1Char('/') + tr(WebPhrase::EnterANumeric) + QLatin1Char(' ') +
            mod35CustomCaptions::GetCustomCaptionTranslated(name, reference);
  }
  return text + QLatin1Char('.');
}

// The alert of a number with more digits than its field takes.
QString tooLongAlert(int digits) {
  return biText(WebPhrase::NumberTooLong).replace(QStringLiteral("%1"), QString::number(digits));
}

// The look-up form's last row: its button, named cmdCheckStatus, that
// searches with the handler.
void writeSearchButtonRow(WebPhrase captionPhrase, const char *handler) {
  line(QStringLiteral("<tr><td colspan=\"2\" align=\"center\">") +
       button(QStringLiteral("name=\"cmdCheckStatus\" id=\"cmdCheckStatus\" onclick=\"%1\"")
                  .arg(QLatin1String(handler)),
              bi(captionPhrase)) +
       QStringLiteral("</td></tr>"));
}

// A look-up form's label cell, the label naming its field.
QString labelCell(const char *input, const QString &captionHtml) {
  return QStringLiteral("<td class=\"label\"><label for=\"%1\">").arg(QLatin1String(input)) +
         captionHtml + QStringLiteral(":</label></td>");
}

// The cell of an identifier's field: cleaned on leaving it, its length
// that of what stays (see keepLength). A number's leading zeros do not
// count, and a number cut at its length says so under its field.
QString identifierCell(const char *input, int size, bool number = false) {
  return QStringLiteral("<td><input type=\"text\" name=\"%1\" id=\"%1\" size=\"%2\" "
                        "oninput=\"keepLength(this, %2, event%3)\" "
                        "onblur=\"this.value=stripField(this)\">%4</td>")
      .arg(QLatin1String(input))
      .arg(size)
      .arg(number ? QStringLiteral(", 1") : QString())
      .arg(number ? QStringLiteral("<div id=\"%1Long\" role=\"status\"></div>")
                        .arg(QLatin1String(input))
                    : QString());
}

void writeResultPage(WebSiteRun &run, const QString &name, const QString &dataScript, bool doctype,
                     bool centredReply) {
  openPage(run, name);
  if (doctype) {
    line(QString::fromLatin1(kDoctype));
    line(QStringLiteral("\"http://www.w3.org/TR/html4/loose.dtd\">"));
  }
  headStart(WebPhrase::RepairStatusLookup);
  scriptTag(dataScript);
  scriptTag(QStringLiteral("mdrf.js"));
  WriteLookupFormScripts(run);
  line(QStringLiteral("<style type='text/css'>"));
  WriteWebPageHead(run, false);
  line(QStringLiteral("<div class=\"boxed\">"));
  line(QStringLiteral("<h3>") + bi(WebPhrase::SearchResults) + QStringLiteral("</h3>"));
  line(QStringLiteral("<table class=\"resultsTable\">"));
  line(QStringLiteral("<script language=\"JavaScript\">results();</script>"));
  line(QStringLiteral("</table>"));
  line(QString::fromLatin1(kStatusRegion));
  writeNoScriptNotice("results");
  line(QStringLiteral("<div id=\"qrcode\"></div>"));
  if (!run.ReplyEmailAddress.isEmpty()) {
    line(QStringLiteral("<form name=\"frmReply\">"));
    line(centredReply ? QStringLiteral("<p align=\"center\">") : QStringLiteral("<p>"));
    line(QStringLiteral("<script language=\"JavaScript\">reply();</script>"));
    line(QStringLiteral("</p>"));
    line(QStringLiteral("</form>"));
  }
  closeResultPage(WebPhrase::CheckAnotherRepairStatus, QString::fromLatin1(kBackToLookup));
  WebYield();
}

} // namespace

QString HtmlText(const QString &text) {
  QString out = text.toHtmlEscaped();
  out.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
  return out;
}

QString ScriptText(const QString &text) {
  QString out;
  out.reserve(text.size());
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c == QLatin1Char('\\')) {
      out += QStringLiteral("\\\\");
    } else if (c == QLatin1Char('\'')) {
      out += QStringLiteral("\\'");
    } else if (c == QLatin1Char('\r')) {
      out += QStringLiteral("\\r");
    } else if (c == QLatin1Char('\n')) {
      out += QStringLiteral("\\n");
    } else if (c == QLatin1Char('/') && i > 0 && text.at(i - 1) == QLatin1Char('<')) {
      // "</script>" inside a string would end the page's script element.
      out += QStringLiteral("\\/");
    } else if (c.unicode() >= 128) {
      // The line writer would make a character reference of an accented
      // letter, which an alert shows as it stands; the script's own escape
      // reaches both an alert and the document as the letter.
      out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    } else {
      out += c;
    }
  }
  return out;
}

void WriteWebPageHead(const WebSiteRun &run, bool wide) {
  const bool latin = gLanguageCode == QLatin1String("F") || gLanguageCode == QLatin1String("S");
  gPageBaseWidth = latin ? 640 : (wide ? 690 : 490);
  const int base = gPageBaseWidth;
  const int logo = gWebLogoWidth;
  const int width = std::max(logo, base) + 20;
  line(QStringLiteral("  #roundcontainer {width:") + QString::number(width) +
       QStringLiteral("px;margin:0 auto; "));
  line(QStringLiteral("    display: table;border-width: 0px;padding: 0px;  }"));
  // A window narrower than the page (a phone, a tablet, a phone held
  // sideways: the page with the body's margins) gets the page at its own
  // width.
  // There what the visitor typed, shown by a look-up that found nothing,
  // wraps anywhere: a mistyped serial number has no blank to wrap at.
  line(QStringLiteral("  @media (max-width: %1px) { #roundcontainer {width:auto;} .resultsTable "
                      "td.typed { overflow-wrap: anywhere; word-break: break-all; } }")
           .arg(std::max(640, width + 40)));
  // The labels of a look-up form wrap where their row is wider than the
  // page, a bilingual one after its slash: on one line beside a field of
  // forty characters, a French or Spanish label made the form wider than a
  // tablet.
  line(QStringLiteral("  #form td.label { white-space: normal; }"));
  line(QStringLiteral("  #logotitle {float:left; display:table; margin:0 auto; clear:both;width: "
                      "99%;padding-bottom:4px; #padding-bottom:0;margin:0;}"));
  line(QStringLiteral("  .resultsTable td { text-align: left; }"));
  // A long identifier of a repair found (a file number, a VIN, an IMEI)
  // wraps where it does not fit, rather than widening the page past a
  // phone.
  line(QStringLiteral(
      "  .resultsTable td.value { overflow-wrap: anywhere; word-break: break-word; }"));
  // Read by a screen reader, out of sight.
  line(QStringLiteral("  .mdrsr { position: absolute; width: 1px; height: 1px; margin: -1px; "
                      "padding: 0; border: 0; overflow: hidden; clip: rect(0 0 0 0); "
                      "white-space: nowrap; }"));
  // The amounts keep the right alignment of their cells, so that their
  // figures line up with the subtotals and the total.
  line(QStringLiteral("  .resultsTable td[align=\"right\"] { text-align: right; }"));
  if (!gWebLogoFileName.isEmpty()) {
    if (0.75 * base >= logo) {
      line(QStringLiteral("  #logo {margin:0 5px 0 auto; width:47%;}"));
      line(QStringLiteral("  #title {width:47%;top:expression(this.offsetHeight < "
                          "this.parentNode.offsetHeight ? (parseInt(this.parentNode.offsetHeight "
                          "- this.offsetHeight) / 2) + 'px' : '0');}"));
    } else {
      line(QStringLiteral("  #logo {display:block; margin:0;}"));
      line(QStringLiteral("  #title {display:block;}"));
    }
  }
  if (0.75 * base > logo && logo >= 1) {
    line(QStringLiteral("  h1,h2 {text-align:left}"));
  }
  if (run.ExtendedReferenceLookup) {
    line(
        QStringLiteral("  .wrap { width: 50vw; white-space: pre-wrap; overflow-wrap: break-word}"));
  }
  line(QStringLiteral("</style>"));
  if (run.ExtendedReferenceLookup) {
    line(QStringLiteral("<!--[if lt IE 9]>"));
    line(QStringLiteral("<style type=\"text/css\">"));
    line(QStringLiteral("  .wrap {  width: 500px;  -ms-word-wrap: break-word; }"));
    line(QStringLiteral("</style>"));
    line(QStringLiteral("<![endif]-->"));
  }
  line(QStringLiteral("</head>"));
  line(QStringLiteral("<body>"));
  line(QStringLiteral("<div id=\"roundcontainer\">"));
  line(QStringLiteral("<div id=\"roundtop\"><img src=\"ul.gif\" alt=\"\" class=\"corner\"></div>"));
  line(QStringLiteral("<div id=\"company\" class=\"boxed\" role=\"banner\">"));
  line(QStringLiteral("<div id=\"logotitle\">"));
  if (!gWebLogoFileName.isEmpty()) {
    line(QStringLiteral("<span id=\"logo\" class=\"vcenter\"><img src=\"") +
         HtmlText(gWebLogoFileName) + QStringLiteral("\" alt=\"\"></span>"));
  }
  line(QStringLiteral("<span id=\"title\" class=\"vcenter\"><h1>") + HtmlText(gBusinessName) +
       QStringLiteral("</h1><h2>Repair Status Lookup</h2></span>"));
  if (!english()) {
    line(QStringLiteral("<h2") + translatedLang() + QLatin1Char('>') +
         HtmlText(tr(WebPhrase::RepairStatusLookup)) + QStringLiteral("</h2>"));
  }
  line(QStringLiteral("</div>"));
  line(QStringLiteral("<table class=\"contact\"><tr>"));
  line(QStringLiteral("<td class=\"address\">") + gWebAddressBlock + QStringLiteral("</td>"));
  line(QStringLiteral("<td>") + gWebContactLabels + QStringLiteral("</td>"));
  line(QStringLiteral("<td>") + gWebContactValues + QStringLiteral("</td>"));
  line(QStringLiteral("</tr></table>"));
  line(QStringLiteral("</div>"));
  // What the page is for, up to the footer (which closes it).
  line(QStringLiteral("<div role=\"main\">"));
}

void WriteLookupFormScripts(const WebSiteRun &run) {
  line(QStringLiteral("<script language=\"JavaScript\" type=\"text/javascript\" src=\"") +
       QString::fromLatin1(kJQueryScriptAddress) + QStringLiteral("\"></script>"));
  line(QStringLiteral("<script language=\"JavaScript\" type=\"text/javascript\">"));
  line(QStringLiteral("function isEmpty(s) { return ((s == null) || (s.length == 0)); }"));
  line(QStringLiteral("function isDigit(c) { return ((c >= '0') && (c <= '9')); }"));
  // Letters of either case only: the published identifiers hold nothing
  // else, so the six characters between "Z" and "a" go with the others.
  line(QStringLiteral("function isAlpha(c) { return (((c >= 'A') && (c <= 'Z')) || ((c >= 'a') "
                      "&& (c <= 'z'))); }"));
  // What stays of a typed identifier: its letters and digits, an accented
  // letter as its plain letter, full-width ones (an Asian keyboard's) and
  // the digits of other scripts as the plain ones they stand for.
  writePlainTextScript();
  line(QStringLiteral("function cleanText(s) { return plainText(s); }"));
  line(QStringLiteral("function stripField(fld) { return cleanText(fld.value); }"));
  // A field's length counts what stays once it is cleaned, so that a number
  // typed in groups ("3000 0035", "30.000.035") is not cut short, and for a
  // number what follows its leading zeros ("030000035" is the number
  // 30000035). Beyond the length, what was just typed or pasted is cut, as
  // a field's own limit does, with the blanks and signs that came with it;
  // under a number's field the page says so until the number is shorter.
  line(QStringLiteral("function significant(v, num) { v = cleanText(v); return num ? "
                      "v.replace(/^0+/, '') : v; }"));
  line(QStringLiteral("var mdrTooLong = ") + sq(bi(WebPhrase::NumberTooLong)) +
       QLatin1Char(';'));
  // Styled as an error only while it says something: empty, it takes no
  // room under its field.
  line(QStringLiteral("function tooLong(fld, max, cut) { var n = "
                      "document.getElementById(fld.id + 'Long'); if (!n) return; n.className = "
                      "cut ? 'error' : ''; n.innerHTML = cut ? mdrTooLong.replace(/%1/g, max) : "
                      "''; }"));
  line(QStringLiteral(
      "function keepLength(fld, max, e, num) { if (e && e.isComposing) return; var v = fld.value, "
      "over = significant(v, num).length - max; if (over <= 0) { fld.mdrKept = v; if "
      "(significant(v, num).length < max) tooLong(fld, max, false); return; } tooLong(fld, max, "
      "true); var end = "
      "typeof fld.selectionEnd == 'number' ? fld.selectionEnd : v.length, put = Math.max(0, "
      "v.length - String(fld.mdrKept || '').length), from = Math.max(0, end - put), i = end; "
      "while (over > 0 && i > from) { i--; over -= cleanText(v.charAt(i)).length; } while (i > "
      "from && !cleanText(v.charAt(i - 1))) i--; v = v.slice(0, i) + v.slice(end); while (over > "
      "0 && v.length) { over -= cleanText(v.charAt(v.length - 1)).length; v = v.slice(0, -1); i = "
      "Math.min(i, v.length); } fld.value = v; fld.mdrKept = v; if (fld.setSelectionRange) "
      "fld.setSelectionRange(i, i); }"));
  // Enter in a field of a look-up form searches as its button does (the
  // forms have no submit button: a form submitted without its script would
  // put what was typed, the password too, into the address). The field
  // loses the focus first, so that it is cleaned as by a click.
  line(QStringLiteral("function enterSearches(e, search) { e = e || window.event; var t = e.target "
                      "|| e.srcElement; if ((e.key == 'Enter' || e.keyCode == 13) && "
                      "!e.isComposing && t && t.tagName == 'INPUT' && (t.type == 'text' || "
                      "t.type == 'password')) { t.blur(); search(); return false; } return true; "
                      "}"));
  line(QStringLiteral("function validateEntry() {"));
  // Cleaned as on leaving a field, where a script or the browser's own
  // filling put the text in.
  line(QStringLiteral("  var f = document.frmSearch, c = 0;"));
  line(QStringLiteral("  f.txtRONo.value = stripField(f.txtRONo); f.txtRefNo.value = "
                      "stripField(f.txtRefNo); f.txtSerNo.value = stripField(f.txtSerNo);"));
  line(QStringLiteral("  var o = !isEmpty(f.txtRONo.value);"));
  line(QStringLiteral("  if (o) c++; if (!isEmpty(f.txtRefNo.value)) c++; if "
                      "(!isEmpty(f.txtSerNo.value)) c++;"));
  if (!run.ExtendedReferenceLookup) {
    line(QStringLiteral("  if (c != 2) { alert(") + sq(biText(WebPhrase::EnterAnyTwo)) +
         QStringLiteral("); f.txtRONo.focus(); return; }"));
    line(QStringLiteral("  if (o && isNaN(f.txtRONo.value)) { alert(") +
         sq(numberAlert(WebCaption::RepairOrderNumber)) +
         QStringLiteral("); f.txtRONo.value = ''; f.txtRONo.focus(); return; }"));
    line(QStringLiteral("  if (o && significant(f.txtRONo.value, 1).length > 8) { alert(") +
         sq(tooLongAlert(8)) + QStringLiteral("); f.txtRONo.focus(); return; }"));
  }
  line(QStringLiteral("  var ro = o ? ('00000000' + f.txtRONo.value).slice(-8) : '';"));
  line(QStringLiteral("  var rf = f.txtRefNo.value.toUpperCase(), sn = "
                      "f.txtSerNo.value.toUpperCase();"));
  line(QStringLiteral("  f.txtRefNo.value = rf; f.txtSerNo.value = sn;"));
  line(QStringLiteral("  if (o) { location.href = 'mdr' + ro.charAt(7) + 'search.htm?' + ro + '?' "
                      "+ sn + '?' + rf; return; }"));
  if (run.ExtendedReferenceLookup) {
    line(QStringLiteral("  var r3 = stripField(f.txtRef3).toUpperCase();"));
    line(QStringLiteral("  var k = rf.length ? rf.charCodeAt(rf.length - 1) % 10 : (r3.length ? "
                        "10 + r3.charCodeAt(r3.length - 1) % 10 : -1);"));
    line(QStringLiteral("  if (k < 0) { f.txtRefNo.focus(); return; }"));
    line(QStringLiteral(
        "  location.href = 'mdrsearch' + k + '.htm?' + '?' + sn + '?' + rf + '?' + r3;"));
  } else {
    line(QStringLiteral("  var k = rf.charCodeAt(rf.length - 1) % 10;"));
    line(QStringLiteral("  location.href = 'mdrsearch' + k + '.htm?' + '?' + sn + '?' + rf;"));
  }
  line(QStringLiteral("}"));
  line(QStringLiteral("</script>"));
}

void WriteSharedScriptTags() {
  scriptTag(QStringLiteral("main.js"));
  scriptTag(QStringLiteral("custom.js"));
}

namespace {

// In whole hours where it is, as the schedule was most likely set.
int intervalCount(int minutes) {
  return minutes % 60 == 0 ? minutes / 60 : minutes;
}

WebPhrase intervalPhrase(int minutes) {
  const int count = intervalCount(minutes);
  if (minutes % 60 == 0) {
    return count == 1 ? WebPhrase::DataUpdatedEveryHour : WebPhrase::DataUpdatedEveryHours;
  }
  return count == 1 ? WebPhrase::DataUpdatedEveryMinute : WebPhrase::DataUpdatedEveryMinutes;
}

} // namespace

QString UpdateIntervalSentence(int minutes) {
  QString text = biText(intervalPhrase(minutes));
  text.replace(QStringLiteral("%1"), QString::number(intervalCount(minutes)));
  return text;
}

QString LastUpdatedText(const QDate &day, const QTime &time) {
  // The month names and the order are the site's language's, not those of
  // the machine the run happens on.
  const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
  if (gLanguageCode == QLatin1String("F")) {
    // The first of the month is "1er".
    return (day.day() == 1 ? QStringLiteral("1er") : QString::number(day.day())) +
           QLatin1Char(' ') + QLocale(QLocale::French, QLocale::France).monthName(day.month()) +
           QLatin1Char(' ') + QString::number(day.year()) + QStringLiteral(", ") +
           QString::number(time.hour()) + QStringLiteral(" h ") + two(time.minute());
  }
  if (gLanguageCode == QLatin1String("S")) {
    return QString::number(day.day()) + QStringLiteral(" de ") +
           QLocale(QLocale::Spanish, QLocale::Spain).monthName(day.month()) +
           QStringLiteral(" de ") + QString::number(day.year()) + QStringLiteral(", ") +
           QString::number(time.hour()) + QLatin1Char(':') + two(time.minute());
  }
  const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
  return QLocale(QLocale::English, QLocale::UnitedStates).monthName(day.month()) +
         QLatin1Char(' ') + QString::number(day.day()) + QStringLiteral(", ") +
         QString::number(day.year()) + QStringLiteral(" at ") + QString::number(hour12) +
         QLatin1Char(':') + two(time.minute()) +
         (time.hour() < 12 ? QStringLiteral(" AM") : QStringLiteral(" PM"));
}

void WriteWebPageFooter() {
  line(QStringLiteral("</div>"));
  line(QStringLiteral("<div id=\"mdrblurb\" role=\"contentinfo\">"));
  // The program's own version (major.minor and the revision in three digits).
  const QString version = QStringLiteral("%1.%2.%3")
                              .arg(MDR_VERSION_MAJOR)
                              .arg(MDR_VERSION_MINOR)
                              .arg(MDR_VERSION_REVISION, 3, 10, QLatin1Char('0'));
  const int minutes = gWebUpdateMinutes;
  const QString sentence =
      QString(PhraseText(intervalPhrase(minutes)))
          .replace(QStringLiteral("%1"), QString::number(intervalCount(minutes)));
  line(QStringLiteral("<p style=\"margin-bottom:2px\">Version ") + version +
       QStringLiteral("&nbsp;&nbsp;") + marked(UpdateIntervalSentence(minutes), sentence) +
       QStringLiteral("</p>"));
  const QString updated =
      HtmlText(LastUpdatedText(rt::ToQDateTime(mod35General::GetServerDate()).date(),
                               rt::ToQDateTime(mod35General::GetServerNow()).time()));
  line(QStringLiteral("<p>") + bi(WebPhrase::LastUpdated) + QLatin1Char(' ') +
       (english() ? updated
                  : QStringLiteral("<span") + translatedLang() + QLatin1Char('>') + updated +
                        QStringLiteral("</span>")) +
       QLatin1Char(' ') + mod35General::GetTimeZoneName() + QStringLiteral("</p>"));
  line(QStringLiteral("<p>&nbsp;</p>"));
  line(QStringLiteral("</div>"));
  line(QStringLiteral("<div id=\"roundbottom\"><div id=\"mdrlinks\">&nbsp;</div></div>"));
  line(QStringLiteral("</div>"));
  WriteSharedScriptTags();
  line(QStringLiteral("</body>"));
}

void WriteResultPages(WebSiteRun &run) {
  for (int k = 0; k < 10; ++k) {
    writeResultPage(run, QStringLiteral("mdr%1search.htm").arg(k),
                    QStringLiteral("mdrd%1.js").arg(k), false, true);
  }
  const int count = run.ExtendedReferenceLookup ? 20 : 10;
  for (int k = 0; k < count; ++k) {
    writeResultPage(run, QStringLiteral("mdrsearch%1.htm").arg(k),
                    QStringLiteral("mdrx%1.js").arg(k), true, false);
  }
}

void WriteLookupPage(WebSiteRun &run) {
  openPage(run, QStringLiteral("mdrsearch.htm"));
  line(QString::fromLatin1(kDoctype) + QLatin1Char('>'));
  headStart(WebPhrase::RepairStatusLookup);
  WriteLookupFormScripts(run);
  line(QStringLiteral("<style type='text/css'>"));
  line(run.ExtendedReferenceLookup ? QStringLiteral("tr#fieldRO, tr#fieldSerNo { display: none; }")
                                   : QStringLiteral("tr#fieldRef3 { display: none; }"));
  WriteWebPageHead(run, false);
  line(QStringLiteral("<div id=\"blurb\" class=\"boxed\">"));
  if (!run.RepairStatusInstructions.isEmpty()) {
    QString text = run.RepairStatusInstructions;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    line(QStringLiteral("<p>") + text + QStringLiteral("</p>"));
  } else {
    line(QStringLiteral("<p>") + PhraseText(WebPhrase::LookupInstructions) +
         QStringLiteral("</p>"));
    if (!english()) {
      line(QStringLiteral("<p") + translatedLang() + QLatin1Char('>') +
           tr(WebPhrase::LookupInstructions) + QStringLiteral("</p>"));
    }
  }
  line(QStringLiteral("</div>"));
  line(QStringLiteral("<div id=\"form\" class=\"boxed\">"));
  line(QStringLiteral("<form name=\"frmSearch\" onsubmit=\"validateEntry(); return false;\" "
                      "onkeydown=\"return enterSearches(event, validateEntry)\">"));
  line(QStringLiteral("<table cellspacing=\"0\">"));
  struct Field {
    const char *row;
    WebCaption label;
    const char *input;
    int size;
    bool number;
  };
  const Field fields[] = {
      {"fieldRO", WebCaption::OurRepairOrderNo, "txtRONo", 8, true},
      {"fieldRef1", WebCaption::YourReferenceNo, "txtRefNo", 30, false},
      {"fieldRef3", WebCaption::ReferenceNo3, "txtRef3", 30, false},
      {"fieldSerNo", WebCaption::SerialNo, "txtSerNo", 40, false},
  };
  for (const Field &f : fields) {
    line(QStringLiteral("<tr id=\"%1\">").arg(QLatin1String(f.row)) +
         labelCell(f.input, caption(f.label, true)) + identifierCell(f.input, f.size, f.number) +
         QStringLiteral("</tr>"));
  }
  writeSearchButtonRow(WebPhrase::CheckRepairStatus, "validateEntry()");
  line(QStringLiteral("</table>"));
  line(QStringLiteral("</form>"));
  writeNoScriptNotice("validateEntry");
  line(QStringLiteral("</div>"));
  WriteWebPageFooter();
  closePage();
}

void WriteIndexCopy(WebSiteRun &run) {
  const QString path = BeginWebFile(run, QStringLiteral("index.shtml"));
  if (!QFile::copy(run.WebWorkFolder + QStringLiteral("mdrsearch.htm"), path)) {
    throw rt::RuntimeError(75, QStringLiteral("Unable to copy the look-up page to ") + path);
  }
}

namespace {

// The part of both page scripts that opens a published entry: the key is
// derived from the identifier text in the browser (PBKDF2, then HMAC for the
// tag and the key), the entry found by its tag and opened with AES-GCM.
// Browsers give Web Crypto only to secure pages (HTTPS, a local address); on
// a site served over plain HTTP the same steps run in the script library
// mdrcrypto.js published beside the pages, loaded only then. A look-up that
// cannot run throws: the page says it could not search, which is not "no
// such repair", and the console has the cause.
const char *const kOpenEntry =
    R"JS(function h(t) { return String(t).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;').replace(/'/g, '&#39;'); }

function bh(s) { var a = new Uint8Array(s.length / 2); for (var i = 0; i < a.length; i++) a[i] = parseInt(s.substr(2 * i, 2), 16); return a; }

function hx(b) { var a = new Uint8Array(b), s = ''; for (var i = 0; i < a.length; i++) s += ('0' + a[i].toString(16)).slice(-2); return s; }

function te(t) { return new TextEncoder().encode(t); }

function lookupError(kind, text) { var e = new Error(text); e.kind = kind; return e; }

function sealed() {
  if (typeof r == 'undefined' || typeof w == 'undefined') throw lookupError('data', 'the data script of this page did not load');
}

var webCrypto = {
  master: async function (id) {
    var c = crypto.subtle, pk = await c.importKey('raw', te(id), 'PBKDF2', false, ['deriveBits']);
    return new Uint8Array(await c.deriveBits({ name: 'PBKDF2', salt: bh(w.s), iterations: w.c, hash: 'SHA-256' }, pk, 256));
  },
  hmac: async function (m, t) {
    var k = await crypto.subtle.importKey('raw', m, { name: 'HMAC', hash: 'SHA-256' }, false, ['sign']);
    return new Uint8Array(await crypto.subtle.sign('HMAC', k, te(t)));
  },
  open: async function (key, iv, a) {
    var k = await crypto.subtle.importKey('raw', key, 'AES-GCM', false, ['decrypt']);
    return new Uint8Array(await crypto.subtle.decrypt({ name: 'AES-GCM', iv: iv }, k, a));
  }
};

var scriptCrypto = {
  master: async function (id) { return mdrCrypto.pbkdf2(te(id), bh(w.s), w.c); },
  hmac: async function (m, t) { return mdrCrypto.hmac(m, te(t)); },
  open: async function (key, iv, a) { return mdrCrypto.openGcm(key, iv, a); }
};

var library = null;

function primitives() {
  if (window.crypto && crypto.subtle) return Promise.resolve(webCrypto);
  if (!library) library = new Promise(function (done, fail) {
    if (window.mdrCrypto) { done(scriptCrypto); return; }
    var s = document.createElement('script');
    s.src = 'mdrcrypto.js';
    s.onload = function () { if (window.mdrCrypto) done(scriptCrypto); else fail(lookupError('crypto', 'mdrcrypto.js did not define its functions')); };
    s.onerror = function () { fail(lookupError('crypto', 'mdrcrypto.js could not be loaded, and this browser has no Web Crypto on this page')); };
    document.head.appendChild(s);
  });
  return library;
}

async function master(id) {
  sealed();
  return (await primitives()).master(id);
}

async function openEntry(m) {
  sealed();
  var c = await primitives();
  var tg = hx((await c.hmac(m, 'mdr-tag')).slice(0, 16));
  var ak = null;
  for (var i = 0; i < r.length; i++) {
    if (r[i] != tg) continue;
    if (!ak) ak = await c.hmac(m, 'mdr-key');
    var b = atob(d[i]), a = new Uint8Array(b.length), q = null;
    for (var j = 0; j < b.length; j++) a[j] = b.charCodeAt(j);
    // An entry the key does not open belongs to another order of that tag.
    try { q = await c.open(ak, bh(n[i]), a); } catch (err) { continue; }
    x = i;
    return new TextDecoder().decode(q).split('\n');
  }
  return null;
}

// The outcome of a look-up where a screen reader says it: in the page's
// status region (hidden from sight, the page shows the outcome itself) and
// at the head of the title, which a screen reader reads once the page has
// loaded; the region, once there, for an outcome that comes after that.
var mdrTitle = null;

function tell(html) {
  var e = document.createElement('div');
  e.innerHTML = html;
  if (mdrTitle === null) mdrTitle = document.title;
  document.title = String(e.textContent || '').replace(/\s+/g, ' ').replace(/^ | $/g, '') + ' - ' + mdrTitle;
  var put = function () { var s = document.getElementById('mdrstatus'); if (s) s.innerHTML = html; };
  if (document.readyState == 'loading') document.addEventListener('DOMContentLoaded', put); else put();
}

// The look-up could not run: the cause on the console, and the page's
// message for it.
function failed(err) {
  if (window.console) console.error('This page could not search:', err);
  return err && err.kind == 'data' ? tx.nd : tx.nc;
}
)JS";

// The page script's messages for a look-up that could not run (tx.nc,
// tx.nd), in the program language: distinct from "no such repair".
void writeCouldNotSearchTexts() {
  line(QStringLiteral("tx.nc = ") + sq(bi(WebPhrase::CouldNotSearchBrowserCannotOpen)) +
       QLatin1Char(';'));
  line(QStringLiteral("tx.nd = ") + sq(bi(WebPhrase::CouldNotSearchDataDidNotLoad)) +
       QLatin1Char(';'));
}

void writeScriptText(const char *text) {
  for (const QString &l : QString::fromLatin1(text).split(QLatin1Char('\n'))) {
    line(l);
  }
}

// The fixed part of mdrf.js: the look-up and the result rows. The run
// writes the texts, statuses, couriers and taxes before it, as HTML text
// (the line writer turns their accented letters into character references);
// only what comes out of a record is escaped here, by h().
const char *const kSingleLookup =
    R"JS(function unh(a) { if (a.charAt(0) == 'W') return -Math.round(parseInt(a.substr(1), 32)) / 100; return Math.round(parseInt(a, 32)) / 100; }

function und(a) { var s = ('0000000' + parseInt(a, 32)).slice(-8); if (s == '00000000') return ' '; return s.substr(0, 2) + '/' + s.substr(2, 2) + '/' + s.substr(4, 4); }

function mon(a) { var v = Number(a); return (v < 0 ? '-' : '') + cur + Math.abs(v).toFixed(2); }

function cl(t) { return plainText(typedText(t)).toUpperCase(); }

function typedText(t) { t = String(t || ''); try { return decodeURIComponent(t); } catch (err) { return t; } }

function ident() {
  var o = /^[0-9]+$/.test(rn) ? String(parseInt(rn, 10)) : '';
  f = (rn ? 1 : 0) + (rf ? 1 : 0) + (sn ? 1 : 0);
  if (f == 2) {
    if (o && rf) return 'O=' + o + '&R=' + rf;
    if (o && sn) return 'O=' + o + '&S=' + sn;
    if (rf && sn) return 'R=' + rf + '&S=' + sn;
  }
  if (only1RefOk && !rn && !sn && rf) return 'R=' + rf;
  if (only1RefOk && f == 0 && r3) return 'T=' + r3;
  return '';
}

async function search() {
  var id = ident();
  if (!id) return null;
  return openEntry(await master(id));
}

function take(q) {
  ar = q[0].split('-'); aa = q[1].split('Z');
  ap = unh(aa[0]); al = unh(aa[1]); as = unh(aa[2]); ah = unh(aa[3]); av = unh(aa[4]); ad = unh(aa[5]);
  var t = ap + al + as + ah + av - ad;
  for (var k = 0; k < tn.length; k++) { tv[k] = unh(aa[11 + k]); t += tv[k]; }
  at = Math.round(t * 100) / 100;
  ds = q[2].substr(0, 2); st = sts[ds]; da = q[2].substr(2).split('|'); nt = da[5] || '';
  f1 = rn != ''; f2 = rf != ''; f3 = sn != ''; ff2 = f2;
}

function row(l, v) { return '<tr><td>' + l + ':&nbsp;</td><td colspan="2" class="value"><b>' + v + '</b></td></tr>'; }

function amount(l, v, cls) { return '<tr><td>' + l + ':&nbsp;</td>' + (cls ? '<td class="total">' : '<td align="right" width="80">') + '<b>' + mon(v) + '</b></td><td></td></tr>'; }

function shown() {
  var s = '';
  if (rn) s += '<tr><td>' + tx.ro + ':&nbsp; </td><td colspan="2" class="value"><b>' + ('0000000' + parseInt(ar[0], 32)).slice(-8) + '</b></td></tr>';
  // The reference and the serial number as the shop stored them (as the
  // list shows them), where the data has them.
  s += row(tx.rf, h(da.length > 7 ? da[6] : ar[1]));
  if (da[0]) s += row(tx.r2, h(da[0]));
  if (only1RefOk) s += row(tx.r3, h(ar[3] || ''));
  s += row(tx.cu, h(da[1])) + row(tx.mk, h(da[2])) + row(tx.md, h(da[3])) + row(tx.sn, h(da.length > 7 ? da[7] : ar[2]));
  s += row(tx.st, st || '');
  s += '<tr><td>' + tx.d0 + ':&nbsp;</td><td colspan="2" width="50%"><b>' + und(aa[6]) + '</b></td></tr>';
  s += row(tx.d1, und(aa[7])) + row(tx.d2, und(aa[8])) + row(tx.d3, und(aa[9])) + row(tx.d4, und(aa[10]));
  if (da[4]) {
    tc = da[4].charAt(0); tl = da[4].substr(1);
    var k = tc.charCodeAt(0) - 64, c = cr[k];
    s += row(tx.sv, c ? '<a target="_blank" rel="noopener" href="' + c[1] + h(encodeURIComponent(tl)) + '">' + c[0] + ' (' + h(tl) + ')</a>' : '<a target="_blank"></a>');
  }
  s += '<tr><td colspan="3">&nbsp;</td></tr>';
  if (rn) {
    var sub = Math.round((ap + al + as + ah + av) * 100) / 100, any = ap || al || as || ah || av;
    if (ap) s += amount(tx.ap, ap); if (al) s += amount(tx.al, al); if (as) s += amount(tx.as, as);
    if (ah) s += amount(tx.ah, ah); if (av) s += amount(tx.av, av);
    if (any) s += amount(tx.sb, sub, 1);
    if (ad) { s += amount(tx.ds, ad); s += amount(tx.sb, Math.round((sub - ad) * 100) / 100, 1); }
    for (var j = 0; j < tn.length; j++) if (tv[j]) s += amount(tn[j], tv[j]);
    if (any) s += amount(tx.tt, at, 1);
  }
  if (only1RefOk) s += '<tr><td>' + tx.no + ':&nbsp;</td><td colspan="2"><div class="wrap">' + nt + '</div></td></tr>';
  return s;
}

function nomatch() {
  return '<tr><td width="1%">' + tx.ro + ':&nbsp;</td><td width="1%" class="typed">' + h(typed[0]) + '</td></tr>' +
    '<tr><td width="1%">' + tx.rf + ':&nbsp;</td><td width="1%" class="typed">' + h(typed[2]) + '</td></tr>' +
    '<tr><td width="1%">' + tx.sn + ':&nbsp;</td><td width="1%" class="typed">' + h(typed[1]) + '</td></tr>' +
    '<tr><td class="error" colspan="2">' + tx.nm + '<br>' + tx.ta + '</td></tr>';
}

var problem = null;

var found = search().catch(function (err) { problem = failed(err); return null; });

function cannot() { return '<tr><td class="error" colspan="2">' + problem + '</td></tr>'; }

function results() {
  document.write('<tbody id="mdrresults"><tr><td>&nbsp;</td></tr></tbody>');
  found.then(function (q) {
    var t = document.getElementById('mdrresults'), done = q ? 'match' : 'nomatch';
    try {
      if (q) { take(q); t.innerHTML = shown(); } else if (problem) { done = 'error'; t.innerHTML = cannot(); } else { t.innerHTML = nomatch(); }
    } catch (err) { problem = failed(err); done = 'error'; t.innerHTML = cannot(); }
    t.setAttribute('data-done', done);
    tell(done == 'match' ? tx.fd + (st ? ' ' + tx.st + ': ' + st : '') : done == 'error' ? problem : tx.nm + ' ' + tx.ta);
  });
}

function email(v) { location.href = 'mailto:' + ra + '?subject=' + (v ? 'Refuse' : 'Approve') + ('0000000' + parseInt(ar[0], 32)).slice(-8); }

function reply() {
  document.write('<span id="mdrreply"></span>');
  found.then(function (q) {
    if (!q || f != 2 || !ra) return;
    try { take(q); } catch (err) { return; }
    if (apc.indexOf(ds) < 0) return;
    document.getElementById('mdrreply').innerHTML = '<div class="hcenter"><button type="button" name="cmdApprove" onclick="email(0)" style="margin-left:6px;margin-right:6px">' + tx.ap2 + '</button> <button type="button" name="cmdRefuse" onclick="email(1)" style="margin-left:6px;margin-right:6px">' + tx.rf2 + '</button></div>';
  });
}
)JS";

} // namespace

void WriteSingleLookupScript(WebSiteRun &run) {
  OpenCurrentWebFile(BeginWebFile(run, QStringLiteral("mdrf.js")), WebFileKind::Unicode);
  line(QStringLiteral("var ar, f1, f2, ff2 = false, f3, f = 0, x = 0, aa, ap, al, as, ah, av, ad, "
                      "da, ds, st, at, tl, tc, nt;"));
  line(QStringLiteral("var p = location.search.split('?');"));
  // The identifiers are matched cleaned; a page that finds nothing shows
  // them as they came.
  line(QStringLiteral("var rn = cl(p[1]), sn = cl(p[2]), rf = cl(p[3]), r3 = cl(p[4]);"));
  line(QStringLiteral("var typed = [typedText(p[1]), typedText(p[2]), typedText(p[3])];"));
  line(QStringLiteral("var only1RefOk = ") +
       (run.ExtendedReferenceLookup ? QStringLiteral("true;") : QStringLiteral("false;")));
  line(QStringLiteral("var cur = ") + sq(gRegionalCurrencies().CurrencySymbol()) +
       QStringLiteral(";"));
  line(QStringLiteral("var ra = ") + sq(CleanWebText(run.ReplyEmailAddress)) + QStringLiteral(";"));
  // Taxes: names of the active ones, in tax order.
  line(QStringLiteral("var tn = new Array(), tv = new Array();"));
  for (int k = 0; k < 3; ++k) {
    if (run.TaxActive[k]) {
      const QString name = rt::CStr(
          mod35Security::GetGlobalSetting(QStringLiteral("TaxName%1").arg(k + 1),
                                          rt::Variant(QStringLiteral("Tax %1").arg(k + 1))));
      line(QStringLiteral("tn.push(") + sq(HtmlText(name)) + QStringLiteral(");"));
    }
  }
  // Texts: captions and phrases in the program language.
  struct Text {
    const char *key;
    QString text;
  };
  QString noMatch = bi(WebPhrase::NoMatchingRecordFound);
  // The labels of the rows may end a line after the slash of a bilingual
  // one: "Prepared/Fecha" on one line made the result wider than a phone.
  const QList<Text> texts = {
      {"ro", caption(WebCaption::OurRepairOrderNo, true)},
      {"rf", caption(WebCaption::YourReferenceNo, true)},
      {"r2", caption(WebCaption::OtherReferenceNo, true)},
      {"r3", caption(WebCaption::ReferenceNo3, true)},
      {"cu", caption(WebCaption::Customer, true)},
      {"mk", caption(WebCaption::Make, true)},
      {"md", caption(WebCaption::Model, true)},
      {"sn", caption(WebCaption::SerialNo, true)},
      {"st", bi(WebPhrase::Status, true)},
      {"d0", bi(WebPhrase::DateReceived, true)},
      {"d1", bi(WebPhrase::DateEstimatePrepared, true)},
      {"d2", bi(WebPhrase::DateEstimateApproved, true)},
      {"d3", bi(WebPhrase::EstimatedCompletionDate, true)},
      {"d4", bi(WebPhrase::DateRepairCompleted, true)},
      {"sv", caption(WebCaption::ShippedBy, true)},
      {"ap", caption(WebCaption::Parts, true)},
      {"al", caption(WebCaption::Labour, true)},
      {"as", caption(WebCaption::Shipping, true)},
      {"ah", caption(WebCaption::Handling, true)},
      {"av", caption(WebCaption::Travel, true)},
      {"sb", bi(WebPhrase::Subtotal, true)},
      {"ds", bi(WebPhrase::Discount, true)},
      {"tt", bi(WebPhrase::Total, true)},
      {"nm", noMatch},
      {"fd", bi(WebPhrase::RepairFound)},
      {"ta", bi(WebPhrase::PleaseTryAgain)},
      {"ap2", bi(WebPhrase::ApproveEstimate)},
      {"rf2", bi(WebPhrase::RefuseEstimate)},
      {"no", bi(WebPhrase::Notes)},
  };
  line(QStringLiteral("var tx = new Object();"));
  writeCouldNotSearchTexts();
  for (const Text &t : texts) {
    line(QStringLiteral("tx.") + QLatin1String(t.key) + QStringLiteral(" = ") + sq(t.text) +
         QLatin1Char(';'));
  }
  // Statuses: the published caption of every enabled status, and the codes
  // of those that wait for the customer's answer to an estimate.
  line(QStringLiteral("var sts = new Object(), apc = new Array();"));
  const QString enabled = QStringLiteral("StaEnabled=") + mod35General::SQLTrue();
  ado::Recordset rs = gShopReadConnection.OpenReadOnly(
      QStringLiteral("SELECT StaLetter,StaPublishedCaption,StaEquivalent FROM Statuses ") +
      gNoLockHint + QStringLiteral("WHERE ") + enabled + QStringLiteral(" ORDER BY StaLetter"));
  for (; !rs.Eof(); rs.MoveNext()) {
    const QString code =
        (rt::CStr(rs.value(QStringLiteral("StaLetter"))) + QLatin1Char(' ')).left(2);
    const rt::Variant cap = rs.value(QStringLiteral("StaPublishedCaption"));
    line(QStringLiteral("sts[") + sq(code) + QStringLiteral("] = ") +
         sq(cap.isNull() ? QString() : HtmlText(rt::CStr(cap))) + QLatin1Char(';'));
    const int equivalent = rt::CLng(rs.value(QStringLiteral("StaEquivalent")));
    if (equivalent == 4 || equivalent == 11) {
      line(QStringLiteral("apc.push(") + sq(code) + QStringLiteral(");"));
    }
    WebYield();
  }
  rs.Close();
  // Couriers: name and tracking page by letter (A = courier 1).
  line(QStringLiteral("var cr = new Array();"));
  for (int k = 1; k <= 14; ++k) {
    line(QStringLiteral("cr[%1] = [").arg(k) + sq(HtmlText(mod35Couriers::GetCourierName(k))) +
         QStringLiteral(", ") + sq(HtmlText(mod35Couriers::GetCourierTrackingURL(k))) +
         QStringLiteral("];"));
  }
  line(QString());
  writePlainTextScript();
  writeScriptText(kOpenEntry);
  writeScriptText(kSingleLookup);
  CloseCurrentWebFile();
}

} // namespace mod35ProcessWebSiteRepairStatus

namespace mod35ProcessWebSiteRepairStatus {

void WriteMultipleLookupPage(WebSiteRun &run) {
  openPage(run, QStringLiteral("mdrmultisearch.htm"));
  line(QString::fromLatin1(kDoctype) + QLatin1Char('>'));
  headStart(WebPhrase::RepairStatusMultipleLookup);
  WriteLookupFormScripts(run);
  line(QStringLiteral("<script language=\"JavaScript\" type=\"text/javascript\">"));
  line(QStringLiteral("function validateMulti() {"));
  // A number longer than seven digits keeps all of them.
  // Its leading zeros typed or not, the number's address is the same.
  line(QStringLiteral("  var f = document.frmSearch, v = cleanText(f.txtCustNo.value), d = "
                      "significant(v, 1), c = ('0000000' + d).slice(-Math.max(7, d.length));"));
  // An e-mail address or a name is not the number the list is opened by.
  line(QStringLiteral("  if (/[^0-9]/.test(v)) { alert(") +
       sq(numberAlert(WebCaption::CustomerNumber)) +
       QStringLiteral("); f.txtCustNo.focus(); return; }"));
  line(QStringLiteral("  if (d.length > 8) { alert(") + sq(tooLongAlert(8)) +
       QStringLiteral("); f.txtCustNo.focus(); return; }"));
  line(QStringLiteral("  f.txtCustNo.value = c;"));
  line(QStringLiteral("  if (c == '0000000' || isEmpty(f.txtPassword.value)) { alert(") +
       sq(biText(WebPhrase::EnterCustomerAndPassword)) +
       QStringLiteral("); f.txtCustNo.focus(); return; }"));
  // The password goes to the result page through the tab's own storage,
  // never in the address (which servers log and browsers keep).
  line(QStringLiteral("  keepPassword(c, f.txtPassword.value); f.txtPassword.value = '';"));
  line(QStringLiteral("  location.href = 'mdrmulti.htm?' + c;"));
  line(QStringLiteral("}"));
  line(QStringLiteral("</script>"));
  line(QString());
  scriptTag(QStringLiteral("mdrfm.js"));
  scriptTag(QStringLiteral("md5.js"));
  line(QStringLiteral("<style type='text/css'>"));
  WriteWebPageHead(run, false);
  line(QStringLiteral("<div id=\"blurb\" class=\"boxed\">"));
  line(QStringLiteral("<p>") + PhraseText(WebPhrase::MultipleLookupInstructions) +
       QStringLiteral("</p>"));
  if (!english()) {
    line(QStringLiteral("<p") + translatedLang() + QLatin1Char('>') +
         HtmlText(tr(WebPhrase::MultipleLookupInstructions)) + QStringLiteral("</p>"));
  }
  line(QStringLiteral("</div>"));
  line(QStringLiteral("<div id=\"form\" class=\"boxed\">"));
  line(QStringLiteral("<form name=\"frmSearch\" onsubmit=\"validateMulti(); return false;\" "
                      "onkeydown=\"return enterSearches(event, validateMulti)\">"));
  line(QStringLiteral("<table cellspacing=\"0\">"));
  line(QStringLiteral("<tr>") + labelCell("txtCustNo", caption(WebCaption::CustomerNumber, true)) +
       identifierCell("txtCustNo", 8, true) + QStringLiteral("</tr>"));
  // The password is taken as typed: it may hold any character.
  line(QStringLiteral("<tr>") + labelCell("txtPassword", caption(WebCaption::Password, true)) +
       QStringLiteral("<td><input type=\"password\" name=\"txtPassword\" id=\"txtPassword\" "
                      "maxlength=\"20\" size=\"20\"></td></tr>"));
  writeSearchButtonRow(WebPhrase::CheckAllRepairs, "validateMulti()");
  line(QStringLiteral("</table>"));
  line(QStringLiteral("</form>"));
  // The form hands the password on through mdrfm.js.
  writeNoScriptNotice("keepPassword");
  line(QStringLiteral("</div>"));
  WriteWebPageFooter();
  closePage();
}

void WriteMultipleLookupResultPage(WebSiteRun &run) {
  openPage(run, QStringLiteral("mdrmulti.htm"));
  headStart(WebPhrase::RepairStatusLookup, false);
  scriptTag(QStringLiteral("mdrm.js"));
  scriptTag(QStringLiteral("mdrfm.js"));
  line(QStringLiteral("<style type='text/css'>"));
  // The headings left as the cells under them; the stacked layout of the
  // list where its columns do not fit (mdrfm.js): each order a block, its
  // number and "more info" on its first line, each field under them with
  // its heading, empty ones left out.
  for (const char *rule :
       {"  #multiTable th { text-align: left; vertical-align: top; }",
        "  #multiTable.stacked, #multiTable.stacked tbody, #multiTable.stacked td { display: "
        "block; }",
        "  #multiTable.stacked tr.heading { display: none; }",
        "  #multiTable.wrapped td { overflow-wrap: anywhere; word-break: break-word; }",
        "  #multiTable.stacked tr { display: flex; flex-wrap: wrap; }",
        // A long identifier (a file number, a VIN) wraps within the window.
        "  #multiTable.stacked td { flex: 1 0 100%; box-sizing: border-box; text-align: left; "
        "min-width: 0; overflow-wrap: anywhere; word-break: break-word; }",
        "  #multiTable.stacked td:empty { display: none; }",
        "  #multiTable.stacked tr.row td:first-child, #multiTable.stacked tr.rowAlt td:first-child "
        "{ flex: 1 0 auto; order: -2; font-weight: bold; }",
        "  #multiTable.stacked td.moreInfo { flex: 0 0 auto; order: -1; }",
        "  #multiTable.stacked tr.pagingRow td { flex: 1 0 auto; }",
        "  #multiTable.stacked td[data-label]::before { content: attr(data-label) \": \"; "
        "font-weight: bold; }"}) {
    line(QLatin1String(rule));
  }
  WriteWebPageHead(run, true);
  line(QStringLiteral("<div class=\"boxed\">"));
  line(QStringLiteral("<h3>") + bi(WebPhrase::SearchResults) + QStringLiteral("</h3>"));
  // The fourth level of headings, under the results' third.
  line(
      QStringLiteral("<h5 id=\"txtCustName\" style=\"display:none\" aria-level=\"4\">&nbsp;</h5>"));
  line(QStringLiteral("<table cellspacing=\"0\" id=\"multiTable\" style=\"display:none\">"));
  line(QStringLiteral("<script language=\"JavaScript\">multiResults();</script>"));
  line(QStringLiteral("</table>"));
  line(QString::fromLatin1(kStatusRegion));
  writeNoScriptNotice("multiResults");
  closeResultPage(WebPhrase::CheckOtherRepairs, QStringLiteral("history.back()"));
}

namespace {

// The fixed part of mdrfm.js. The customer's entry of mdrm.js is opened
// with the key of "C=<number>&P=<password>"; once derived, the key (not the
// password) stays in the tab's storage for the paging links. Its record's
// lines are the account line and one line per order; paging counts lines.
const char *const kMultipleLookup =
    R"JS(function alnum(t) { return plainText(t); }

function keepPassword(c, pw) { try { sessionStorage.setItem('mdrmp' + parseInt(c, 10), pw); } catch (err) {} }

async function account() {
  var c = parseInt(cn, 10);
  if (isNaN(c)) return undefined;
  var pk = 'mdrmp' + c, kk = 'mdrmk' + c, m = null, pw = sessionStorage.getItem(pk);
  if (pw != null) {
    // The password goes only once its key is there: a page that could not
    // search finds it again when it is reloaded.
    m = await master('C=' + c + '&P=' + pw);
    sessionStorage.removeItem(pk);
    sessionStorage.setItem(kk, hx(m));
  } else if (sessionStorage.getItem(kk)) {
    m = bh(sessionStorage.getItem(kk));
  }
  if (!m) return undefined;
  return openEntry(m);
}

// An order number as the pages show it: the whole number, padded with
// zeros on the left to the given width where it is shorter.
function padded(v, width) { v = String(v); return ('00000000' + v).slice(-Math.max(width, v.length)); }

function info(rf1, rf2, rf3) {
  var rn = padded(parseInt(rf1, 32), 8);
  if (rf2) rf3 = '';
  if (rf3) rf2 = '';
  location.href = 'mdr' + rn.charAt(rn.length - 1) + 'search.htm?' + rn + '?' + rf2 + '?' + rf3;
}

function page(start) { return 'mdrmulti.htm?' + alnum(cn) + '??' + start + '?' + pl; }

function message(cls, html) {
  var tb = document.getElementById('multiTable'), m = document.createElement('div');
  m.className = cls;
  m.innerHTML = html;
  tb.parentNode.insertBefore(m, tb.nextSibling);
}

// The button back to the look-up where there is no look-up to go back to.
function backToSearch() {
  var b = document.getElementsByName('cmdSearch')[0];
  if (b) b.onclick = function () { location.href = 'mdrmultisearch.htm'; };
}

function show(q) {
  var t = document.getElementById('mdrmulti'), tb = document.getElementById('multiTable');
  if (q === undefined) {
    // Opened without the look-up (a bookmark, a link, a new tab): the
    // password reaches this page only through the tab that searched.
    message('error hcenter', tx.nk + '<br><b><a href="mdrmultisearch.htm">' + tx.ml + '</a></b>');
    if (document.readyState == 'loading') document.addEventListener('DOMContentLoaded', backToSearch); else backToSearch();
    tb.setAttribute('data-done', 'nokey');
    tell(tx.nk);
    return;
  }
  var lines = q || [];
  if (isNaN(pl) || pl <= 0) pl = Math.max(lines.length, 1);
  // The headings, and each as the label of its field where the list is
  // stacked.
  var heads = hd.concat([tx.rq, tx.cp]), lb = [];
  for (var j = 0; j < heads.length; j++) lb[j] = ' data-label="' + heads[j].replace(/<[^>]*>/g, '') + '"';
  rv = '<tr class="heading"><th scope="col">' + heads.join('</th><th scope="col">') + '</th><td>&nbsp;</td></tr>';
  nm = '';
  for (i = ps; i < lines.length && cl < pl; i++) {
    ff2 = true;
    ds = lines[i].substr(0, 2); st = sts[ds]; da = lines[i].substr(2).split('|');
    if (!nm && da[4]) {
      nm = da[4];
      var cu = document.getElementById('txtCustName');
      cu.innerHTML = h(nm); cu.style.display = '';
    }
    var rn = padded(parseInt(da[0], 32), 7);
    if (rn == '0000000') continue;
    y++;
    var c = y % 2 == 0 ? 'rowAlt' : 'row';
    rv += '<tr class="' + c + '"><td>' + rn + '</td><td' + lb[1] + '>' + h(da[1]) + '</td><td' + lb[2] + '>' + h(da[5]) + '</td><td' + lb[3] + '>' + h(da[6]) + '</td><td' + lb[4] + '>' + h(da[2]) + '</td><td' + lb[5] + '>' + h(da[7]) + '</td><td' + lb[6] + '>' + h(da[8]) +
      '</td><td class="moreInfo"><a href="javascript:info(\'' + alnum(da[0]) + '\',\'' + alnum(da[2]) + '\',\'' + alnum(da[1]) + '\')"> ' + tx.mi + ' </a></td></tr>';
    rv += '<tr class="' + c + '"><td colspan="2"></td><td colspan="6">' + (st || '') + '</td></tr>';
    cl++; cs = i;
  }
  rv += '<tr class="pagingRow"><td colspan="7">' + (ps > 0 ? '<a href="' + page(Math.max(0, ps - pl)) + '">&lt; ' + tx.pv + '</a>' : '') +
    '</td><td style="text-align:right;">&nbsp;' + (ps + pl < lines.length ? '<a href="' + page(cs + 1) + '">' + tx.nx + ' &gt;</a>' : '') + '</td></tr>';
  t.innerHTML = rv;
  if (y) {
    tb.style.display = '';
    fit();
    window.addEventListener('resize', fit);
    window.addEventListener('load', fit);
  } else if (ff2) {
    t.innerHTML = '';
    message('hcenter', '<b>' + tx.no + '</b>');
  } else if (ps > 0) {
    var here = '<b><a href="' + page(0) + '">';
    message('hcenter', tx.nm + '<br>' + tx.rb.replace(/<b>/g, here).replace(/<\/b>/g, '</a></b>'));
  } else {
    message('error hcenter', tx.nr + '<br>' + tx.rc);
  }
  tb.setAttribute('data-done', y ? 'rows' : ff2 ? 'none' : ps > 0 ? 'nomore' : 'nomatch');
  tell(y ? tx.fn.replace(/%1/g, y) : ff2 ? tx.no : ps > 0 ? tx.nm : tx.nr + ' ' + tx.rc);
}

// The list as a table where its columns fit the window; on a screen, one
// whose long identifiers (a file number, a VIN) wrap where that makes them
// fit; elsewhere (a phone, a tablet), each order's lines stacked under its
// number, each with its heading (the page's style sheet has the stacked
// layout).
function fit() {
  var tb = document.getElementById('multiTable'), de = document.documentElement;
  tb.className = '';
  if (de.scrollWidth <= de.clientWidth) return;
  if (de.clientWidth >= 1024) {
    tb.className = 'wrapped';
    if (de.scrollWidth <= de.clientWidth) return;
  }
  tb.className = 'stacked';
}

function multiResults() {
  document.write('<tbody id="mdrmulti"></tbody>');
  account().then(show).catch(function (err) {
    var m = failed(err);
    message('error hcenter', m);
    document.getElementById('multiTable').setAttribute('data-done', 'error');
    tell(m);
  });
}
)JS";

} // namespace

void WriteMultipleLookupScript(WebSiteRun &run) {
  OpenCurrentWebFile(BeginWebFile(run, QStringLiteral("mdrfm.js")), WebFileKind::Unicode);
  line(QStringLiteral("var ar, f1, f2, ff2 = false, f = 0, x = 0, y = 0, da, ds, st, i = 0;"));
  line(QStringLiteral("var p = location.search.split('?');"));
  line(QStringLiteral("var cn = alnum(p[1]), hs = p[2], nm, rv, ps = parseInt(p[3], 10), pl = "
                      "parseInt(p[4], 10), cl = 0, cs = 0;"));
  line(QStringLiteral("if (isNaN(ps) || ps < 0) ps = 0;"));
  // The heading captions, as the shop named the fields, and the list's
  // texts, in the site's languages.
  QStringList heading;
  for (const WebCaption c : {WebCaption::OurReference, WebCaption::YourReference, WebCaption::Make,
                             WebCaption::Model, WebCaption::SerialNumberHeading}) {
    heading << sq(caption(c, true));
  }
  line(QStringLiteral("var hd = [") + heading.join(QStringLiteral(", ")) + QStringLiteral("];"));
  line(QStringLiteral("var sts = new Object();"));
  line(QStringLiteral("var tx = new Object();"));
  const struct {
    const char *key;
    QString text;
  } texts[] = {
      {"rq", bi(WebPhrase::Requested, true)},
      {"cp", bi(WebPhrase::Completed, true)},
      {"mi", bi(WebPhrase::MoreInfo)},
      {"pv", bi(WebPhrase::Previous)},
      {"nx", bi(WebPhrase::Next)},
      {"nr", bi(WebPhrase::NoResultsForCustomer)},
      {"rc", bi(WebPhrase::PleaseRecheck)},
      {"no", bi(WebPhrase::NoOpenRepairOrders)},
      {"nm", bi(WebPhrase::NoMoreRecords)},
      // Its words in bold become the link to the first page.
      {"rb", biWithBold(WebPhrase::ReviewFromTheBeginning)},
      {"nk", bi(WebPhrase::CouldNotSearchNeedsCustomer)},
      {"ml", bi(WebPhrase::RepairStatusMultipleLookup)},
      {"fn", bi(WebPhrase::RepairsFound)},
  };
  for (const auto &t : texts) {
    line(QStringLiteral("tx.") + QLatin1String(t.key) + QStringLiteral(" = ") + sq(t.text) +
         QLatin1Char(';'));
  }
  writeCouldNotSearchTexts();
  run.CurrentSQL = QStringLiteral("SELECT StaLetter,StaPublishedCaption FROM Statuses ") +
                   gNoLockHint + QStringLiteral("WHERE StaEnabled=") + mod35General::SQLTrue() +
                   QStringLiteral(" ORDER BY StaLetter");
  ado::Recordset rs = gShopReadConnection.OpenReadOnly(run.CurrentSQL);
  for (; !rs.Eof(); rs.MoveNext()) {
    const QString code =
        (rt::CStr(rs.value(QStringLiteral("StaLetter"))) + QLatin1Char(' ')).left(2);
    const rt::Variant cap = rs.value(QStringLiteral("StaPublishedCaption"));
    line(QStringLiteral("sts[") + sq(code) + QStringLiteral("] = ") +
         sq(cap.isNull() ? QString() : HtmlText(rt::CStr(cap))) + QLatin1Char(';'));
    WebYield();
  }
  rs.Close();
  line(QString());
  writePlainTextScript();
  writeScriptText(kOpenEntry);
  writeScriptText(kMultipleLookup);
  CloseCurrentWebFile();
}

} // namespace mod35ProcessWebSiteRepairStatus
