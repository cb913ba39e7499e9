#pragma once
// The layout of the custom options panel, worked out from a script's steps
// alone: where each head places its option's controls, which tab positions
// they take, and where the next row of each of the two columns starts. A
// pure function, so that the numbers are tested without a window; the panel
// only carries the plan out.
//
// Positions are in twips inside the panel's frame (9855 by 4365), from its
// top left corner. Rows follow one another in each column in the order of
// the heads; an option's input stands 1140 right of its column's left edge
// (1320 in column 1, 6125 in column 2), so that a column-2 input stays
// beside its label; the controls right of an input follow it.
#include "setupkit/CustomOptionScript.h"

#include <QList>
#include <QString>
#include <optional>

namespace customoptions {

inline constexpr int kPanelWidth = 9855;
inline constexpr int kPanelHeight = 4365;
inline constexpr int kColumnLeft[2] = {180, 4985};
inline constexpr int kInputOffset = 1140; // input left = column left + this
inline constexpr int kFirstRowTop = 285;
inline constexpr int kLabelDrop = 60;
inline constexpr int kHalfSpace = 165;
inline constexpr int kWithdrawnRow = 330;

// The controls of an option: its label, its input (the account's number
// box), and the account's list.
enum class Control { Label, Input, List };

struct ControlRef {
  OptionKind kind = OptionKind::Text;
  int index = 0;
  Control control = Control::Input;
  bool operator==(const ControlRef &) const = default;
};

// One control put in place by a head: moved, reset, given its tab position,
// shown (the lists: marked as placed) and enabled.
struct Placement {
  ControlRef ref;
  int left = 0;
  int top = 0;
  int tab = 0; // counted from the first position after the panel's frame (0)
  // The fixed caption or tip a head gives (the date range's); empty
  // otherwise, where the head empties the caption and the tip.
  QString caption;
  QString toolTip;
  bool operator==(const Placement &) const = default;
};

// What one step of the script does to the layout.
struct StepLayout {
  QList<Placement> placed;
  // A database list that "MULTILOCATION" withdraws (its label and list go
  // and the column's next row moves back up by one row).
  std::optional<int> withdrawn;
  // The first input placed so far, after this step.
  std::optional<ControlRef> firstInput;
};

// The facts of the shop that change the layout: a database list with
// "MULTILOCATION" is withdrawn on a shop with a single business location,
// and a list fixed to the user's one location is no longer the first input.
struct LayoutContext {
  bool multiLocation = true;
  bool limitToOneLocation = false;
  // The width of the date range's "  to  " label as the panel draws it;
  // the end date starts right after it.
  int toLabelWidth = 375;
};

struct LayoutPlan {
  QList<StepLayout> steps; // one per script step
  int currentColumn = 1;
  int nextTop[2] = {kFirstRowTop, kFirstRowTop};
  int nextTab = 0;
  // The highest option number each kind needs (elements are made up to it).
  int highest[kOptionKindCount] = {};

  // Where each control that stays shown at the end stands (the latest
  // placement of each control, without the withdrawn ones), in placement
  // order.
  QList<Placement> shown() const;
  // The shown placement of one control, if any.
  std::optional<Placement> find(OptionKind kind, int index, Control control) const;
  std::optional<ControlRef> firstInput() const;
};

LayoutPlan PlanLayout(const QList<ScriptStep> &steps, const LayoutContext &context = {});

} // namespace customoptions
