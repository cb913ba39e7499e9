/*
 * Turns accessories, payments and numbers into text that can be set as the source of a report
 * formula. Column texts are gathered line by line, with the formula's own line break between the
 * lines, and get their outer quotes last. Free text therefore has to be quoted before it is joined
 * to a break, because the break itself contains quotes. The functions keep no state between calls;
 * the payment columns rely on the order in which the rows arrive.
 */
#include "printing/RepairFormTexts.h"

#include "database/mod35General.h"
#include "platform/reportengine/Formula.h"

#include <QCollator>
#include <algorithm>

namespace repairformtexts {

namespace {

QString text(const rt::Variant &v) {
  return v.isNull() || v.isEmpty() ? QString() : rt::CStr(v);
}

bool isFrench(const QString &language) {
  return language == QLatin1String("F");
}

bool isSpanish(const QString &language) {
  return language == QLatin1String("S");
}

// The lines of one column: each line is appended behind a line break, and
// the field drops the first break.
QString columnField(const QString &lines) {
  const QString br = QLatin1String(FormulaLineBreak);
  if (lines.isEmpty()) {
    return QStringLiteral("''");
  }
  // Only the first break goes, as it stands before the first line. The lines A and B arrive as
  // '+CHR(13)+'A'+CHR(13)+'B and leave as 'A'+CHR(13)+'B', which the formula joins again.
  return QLatin1Char('\'') + (lines.startsWith(br) ? lines.mid(br.size()) : lines) +
         QLatin1Char('\'');
}

} // namespace

QString FormulaString(const QString &text) {
  return QLatin1Char('\'') + mod35General::QuoteFormulaText(text) + QLatin1Char('\'');
}

// The sign is set apart so that the zeros come after it: -123 gives -00000123. A number of more
// than eight digits is not cut.
QString EightDigits(qint64 number) {
  if (number < 0) {
    return QLatin1Char('-') + QString::number(-number).rightJustified(8, QLatin1Char('0'));
  }
  return QString::number(number).rightJustified(8, QLatin1Char('0'));
}

QString PaymentMethodLabel(int method, const QString &language, bool usa) {
  const bool fr = isFrench(language);
  const bool es = isSpanish(language);
  switch (method) {
  case 0:
    return fr ? QStringLiteral("Cash/Comptant")
              : (es ? QStringLiteral("Cash/Contado") : QStringLiteral("Paid by Cash:"));
  case 1:
    if (fr) {
      return (usa ? QStringLiteral("Check") : QStringLiteral("Cheque")) + QStringLiteral("/Chèque");
    }
    // Outside the USA the English and Spanish words are the same, so the label is the single word
    // Cheque; in the USA it reads Check/Cheque.
    if (es) {
      return (usa ? QStringLiteral("Check/") : QString()) + QStringLiteral("Cheque");
    }
    return QStringLiteral("Paid by ") + (usa ? QStringLiteral("Check") : QStringLiteral("Cheque")) +
           QLatin1Char(':');
  case 2:
    return fr   ? QStringLiteral("Debit Card/Carte de débit")
           : es ? QStringLiteral("Debit Card/Tarjeta de débito")
                : QStringLiteral("Paid by Debit Card:");
  case 10:
    return fr   ? QStringLiteral("Credit Note/Note de crédit")
           : es ? QStringLiteral("Credit Note/Nota de crédito")
                : QStringLiteral("Paid by Credit Note:");
  case 11:
    return fr   ? QStringLiteral("Account/Compte")
           : es ? QStringLiteral("Account/Cuenta")
                : QStringLiteral("Paid by Account:");
  case 12:
    return fr ? QStringLiteral("Paid/Payé:")
              : (es ? QStringLiteral("Paid/Pagado:") : QStringLiteral("Paid:"));
  default:
    break;
  }
  static const char *const cards[] = {"American Express", "Diners Club", "Discover", "JCB",
                                      "MasterCard",       "Visa",        "PayPal"};
  // The card names follow the method codes without a gap, so code 5 takes cards[2], Discover. A
  // name added to or moved in the table shifts the codes, and the bounds here have to follow.
  if (method >= 3 && method <= 9) {
    const QString name = QString::fromUtf8(cards[method - 3]);
    if (fr || es) {
      return name;
    }
    // The English PayPal label has never had a colon.
    return QStringLiteral("Paid by ") + name + (method == 9 ? QString() : QStringLiteral(":"));
  }
  return QString();
}

QString PaymentReferenceText(const QString &reference) {
  QString r = reference;
  bool marked = false;
  if (r.contains(QLatin1String("_XX"))) {
    r.replace(QLatin1String("_XX"), QLatin1String(" (Card Swiped) XX"));
    marked = true;
  } else if (r.contains(QLatin1String("~XX"))) {
    r.replace(QLatin1String("~XX"), QLatin1String(" (CVV2/CVC2 Verified) XX"));
    marked = true;
  }
  // The abbreviations are spelled out only behind one of the two markers, so that a reference
  // typed by hand keeps its text. "T#12 A#34_XX9876" becomes "Trn#12 Appr#34 (Card Swiped)
  // XX9876".
  if (marked) {
    r.replace(QLatin1String("T#"), QLatin1String("Trn#"));
    r.replace(QLatin1String("A#"), QLatin1String("Appr#"));
    r.replace(QLatin1String("CB "), QLatin1String("Cash Back "));
  }
  return r;
}

QString EstimateStubLabel(int order, bool certified, const QString &language, bool usa) {
  const bool fr = isFrench(language);
  const bool es = isSpanish(language);
  // Stubs are not numbered like the method codes of PaymentMethodLabel: stubs 1 to 10 are codes 0
  // to 9, while account is 11 in both and the credit note has no stub.
  switch (order) {
  case 1:
    return fr ? QStringLiteral("Cash/Au comptant")
              : (es ? QStringLiteral("Cash/Caja") : QStringLiteral("Cash"));
  case 2: {
    const QString word = usa ? QStringLiteral("check") : QStringLiteral("cheque");
    if (certified) {
      if (fr) {
        return QStringLiteral("Certified ") + word + QStringLiteral("/Chèque certifié");
      }
      if (es) {
        return QStringLiteral("Certified ") + word + QStringLiteral("/Cheque certificado");
      }
      return usa ? QStringLiteral("Certified Check") : QStringLiteral("Certified Cheque");
    }
    if (fr) {
      return usa ? QStringLiteral("Check/Chèque") : QStringLiteral("Cheque/Chèque");
    }
    if (es) {
      return usa ? QStringLiteral("Check/Cheque") : QStringLiteral("Cheque");
    }
    return usa ? QStringLiteral("Check") : QStringLiteral("Cheque");
  }
  case 3:
    return fr   ? QStringLiteral("Debit Card/Carte de débit")
           : es ? QStringLiteral("Debit Card/Tarjeta de débito")
                : QStringLiteral("Debit Card");
  case 4:
    return QStringLiteral("Amex");
  case 5:
    return QStringLiteral("Diners Club");
  case 6:
    return QStringLiteral("Discover");
  case 7:
    return QStringLiteral("JCB");
  case 8:
    return QStringLiteral("MasterCard");
  case 9:
    return QStringLiteral("Visa");
  case 10:
    return QStringLiteral("PayPal");
  case 11:
    return fr ? QStringLiteral("Account/Compte")
              : (es ? QStringLiteral("Account/Cuenta") : QStringLiteral("Account"));
  default:
    return QString();
  }
}

void SetCommonAccessories(AccessoryTexts &texts, QStringList names, bool alphabetize) {
  if (alphabetize) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The list is the function's own copy, so sorting leaves the caller's order alone. The stable
    // sort keeps names that differ only in case in their index order.
    std::stable_sort(names.begin(), names.end(), [&](const QString &a, const QString &b) {
      return collator.compare(a, b) < 0;
    });
  }
  QStringList checklist;
  for (const QString &n : names) {
    checklist << QStringLiteral("[ ] ") + n;
  }
  texts.commonText = FormulaString(names.join(QStringLiteral(", ")));
  texts.commonChecklist = FormulaString(checklist.join(QStringLiteral(", ")));
}

void SetSerializedAccessories(AccessoryTexts &texts, const QList<SerializedAccessory> &rows) {
  QStringList desc, check, serial;
  bool hasSerials = false;
  for (const SerializedAccessory &a : rows) {
    // Trimming after the model and again after the description drops the blank that a missing
    // make, model or description would leave. Quoting happens here, before the join, since the
    // line break used as separator must keep its own quotes.
    const QString d = mod35General::QuoteFormulaText(
        rt::Trim(rt::Trim(text(a.make) + QLatin1Char(' ') + text(a.model)) + QLatin1Char(' ') +
                 text(a.itemDesc)));
    desc << d;
    check << QStringLiteral("[ ] ") + d;
    const QString s = rt::Trim(text(a.serialNo));
    serial << mod35General::QuoteFormulaText(s);
    hasSerials = hasSerials || !s.isEmpty();
  }
  const QString br = QLatin1String(FormulaLineBreak);
  const QString join = hasSerials ? br : QStringLiteral(", ");
  texts.itemDescText = QLatin1Char('\'') + desc.join(join) + QLatin1Char('\'');
  texts.itemDescChecklist = QLatin1Char('\'') + check.join(join) + QLatin1Char('\'');
  texts.serialNoText =
      hasSerials ? QLatin1Char('\'') + serial.join(br) + QLatin1Char('\'') : QStringLiteral("''");
}

PaymentTexts BuildPaymentTexts(const QList<Payment> &payments, const QString &language, bool usa) {
  const QString br = QLatin1String(FormulaLineBreak);
  PaymentTexts out;
  QString totals[5];
  QString group[5];
  qint64 groupSum = 0; // ten-thousandths, as the currency type counts
  // Neither starting value should equal a real payment's text, so the first payment with a date or
  // a method opens a group.
  QString lastDate = QStringLiteral("\x01 no date");
  QString lastMethod = QStringLiteral("-1");
  for (const Payment &p : payments) {
    const QString dateText = text(p.date);
    const QString methodText = p.method.isNull() ? QString() : rt::CStr(p.method);
    // A Null compares as unknown, which never opens a group.
    const bool newDate = !p.date.isNull() && dateText != lastDate;
    const bool newMethod = !p.method.isNull() && methodText != lastMethod;
    if (newDate || newMethod) {
      if (!p.date.isNull()) {
        lastDate = dateText;
      }
      if (!p.method.isNull()) {
        lastMethod = methodText;
      }
      // The finished group moves to the totals only now, because until its last payment it could
      // still cancel out. Only neighbouring payments form a group, hence the need for sorted rows.
      for (int i = 0; i < 5; ++i) {
        totals[i] += group[i];
        group[i].clear();
      }
      groupSum = 0;
    }
    // A Null method or amount fails the form, as a missing value always did.
    const int method = rt::CLng(p.method);
    const double amount = rt::CDbl(p.amount);
    group[0] += br + dateText;
    group[1] += br + mod35General::QuoteFormulaText(PaymentReferenceText(text(p.reference)));
    // Codes 3 to 8 are the card brands; debit (2) and PayPal (9) do not count.
    if (method >= 3 && method <= 8) {
      out.cardPaymentFound = true;
    }
    // The labels go in unquoted, which holds only while none of them contains an apostrophe.
    group[2] += br + PaymentMethodLabel(method, language, usa);
    // The amount reads as the form's other amounts (Total, Paid, Balance
    // due): two decimals with the thousands separator, no currency sign.
    // The trailing stop once hid under a cover column that these forms no
    // longer carry, so it would print.
    group[3] += br + mod35General::QuoteFormulaText(
                         reportengine::Value::number(amount).display(2, true));
    group[4] += br + QLatin1Char(' ');
    // Whole ten-thousandths make the test for zero exact: 0.10 + 0.20 - 0.30 counts 1000 + 2000 -
    // 3000 = 0, where doubles would leave a remainder. A payment of 0 that opens a group is
    // dropped by the same test.
    groupSum += qRound64(amount * 10000.0);
    if (groupSum == 0) {
      // A payment and its reversal on one date by one method show nothing.
      for (QString &g : group) {
        g.clear();
      }
    }
  }
  // The last group has no successor to move it, so it is added here.
  for (int i = 0; i < 5; ++i) {
    totals[i] += group[i];
  }
  out.dates = columnField(totals[0]);
  out.references = columnField(totals[1]);
  out.methods = columnField(totals[2]);
  out.amounts = columnField(totals[3]);
  out.cover = columnField(totals[4]);
  return out;
}

} // namespace repairformtexts
