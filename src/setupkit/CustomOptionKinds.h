#pragma once
// The option kinds of the custom options panel: their controls' names and
// template sizes, their row on the panel, the key under which each option's
// value is stored with the scheduled report or export, and the rules by
// which a value is written to that store and read back. The report and the
// export runs read these keys (reports/ReportPlaceholders.cpp,
// exports/ExportPlaceholders.cpp, exports/ExportScripts.cpp); what is
// written here is the form they read.
#include "core/Variant.h"
#include "setupkit/CustomOptionScript.h"

#include <QString>
#include <optional>

namespace customoptions {

struct KindInfo {
  OptionKind kind;
  const char *labelName; // control array of the label; nullptr for the check box
  const char *inputName; // control array of the input
  const char *listName;  // the account's list; nullptr otherwise
  const char *labelText; // the label template's caption
  int inputWidth;        // template size in twips
  int inputHeight;
  int rowAdvance;        // twips the row takes
  int tabStep;           // tab positions the row takes
  const char *storedKey; // key prefix; the option number follows; nullptr: not stored
  bool memo;             // stored in the memo table
};

const KindInfo &kindInfo(OptionKind kind);

// "CustomOptionText" followed by 3 for the text option 3; empty for a kind
// that is not stored (the sort lists).
QString storedKey(OptionKind kind, int index);

// The words the report saves after each placed account and database list.
inline constexpr const char *kSpecialAccountKey = "CustomSpecialAccount";
inline constexpr const char *kSpecialDBGroupKey = "CustomSpecialDBGroup";

// Template sizes of the controls that are not an option's first input.
inline constexpr int kAccountListWidth = 5835;
inline constexpr int kLabelHeight = 195;
inline constexpr int kNumberLabelHeight = 255;

// The bounds a number or amount input starts with, until a script sets them.
inline constexpr double kNumberLimit = 99999;
inline constexpr double kCurrencyLimit = 99999.99;

// --- Values written by Save. A text (account, database list, text, memo)
// is written as a text and so stored exactly as typed, "True" and "False"
// included; a check box as a truth value ("1" or "0"); numbers and dates as
// values in the regional form the runs read back; an empty date as an empty
// text; a fixed list as its chosen position, -1 for none.
rt::Variant savedText(const QString &text);
rt::Variant savedCheck(bool checked);
rt::Variant savedNumber(double value);
rt::Variant savedDate(std::optional<double> day);
rt::Variant savedListPosition(int position);

// --- Values read back by Edit, each from the stored value (or the default
// the script gave, when there is no row).
// A check box is checked when the value reads as true.
bool loadedCheck(const rt::Variant &stored);
// A number or amount, read as a number and brought inside the bounds.
double loadedNumber(const rt::Variant &stored, double minimum, double maximum);
// A date when the value reads as one; nothing otherwise (the input keeps
// what the script gave it).
std::optional<double> loadedDate(const rt::Variant &stored);
// A list position: the stored number made whole, at most the last item,
// and -1 (nothing chosen) for anything below 0.
int loadedListPosition(const rt::Variant &stored, int itemCount);

// --- Values the script gives (the "VALUE" lines).
// A check box's VALUE checks it only when it reads as true (1, -1, TRUE, T,
// YES, Y, any case); 0, FALSE, NO, an empty value and other words leave it
// unchecked.
bool scriptCheck(const QString &value);
// A fixed list's VALUE: the position to choose among `itemCount` items, -1
// for none; std::nullopt when nothing changes (an empty list). A position
// that rounds to no item raises rt::RuntimeError 380.
std::optional<int> scriptListPosition(const QString &value, int itemCount);

// The account number form: at least seven digits, zeros in front.
QString accountNumberText(double number);

} // namespace customoptions
