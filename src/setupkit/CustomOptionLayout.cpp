/*
 * Turns the script's steps into a plan of control positions in a single pass. A planner carries
 * the current column, the next top of both columns, the next tab position and the first input from
 * step to step, so the result depends on the order of the steps. Heads place controls and move
 * these values on; one property can take a placed list back. The plan keeps a record for each
 * step, and the final picture is worked out from those records on request.
 */
#include "setupkit/CustomOptionLayout.h"

#include "setupkit/CustomOptionKinds.h"

#include <algorithm>

namespace customoptions {

namespace {

const char *const kRangeStartTip = "Enter or select the starting date for records to include in "
                                   "the data export or leave blank for all records before the "
                                   "ending date";
const char *const kRangeEndTip = "Enter or select the ending date for records to include in the "
                                 "data export or leave blank for all records after the starting "
                                 "date";

// The running state of one PlanLayout call. It holds the context by reference, so it must not
// outlive that call. The column is read afresh from the plan each time, so a column change takes
// effect from the next step.
struct Planner {
  const LayoutContext &context;
  LayoutPlan plan;
  std::optional<ControlRef> first;

  int column() const { return plan.currentColumn - 1; }
  int left() const { return kColumnLeft[column()]; }
  int inputLeft() const { return left() + kInputOffset; }
  int &top() { return plan.nextTop[column()]; }

  void need(OptionKind kind, int index) {
    // Heads may come in any order of number, so the largest is kept: options 3 and then 1 leave 3.
    int &h = plan.highest[int(kind)];
    h = std::max(h, index);
  }

  void candidate(const ControlRef &ref) {
    // Only the earliest input counts; later ones are ignored until a withdrawn or fixed list
    // clears it.
    if (!first) {
      first = ref;
    }
  }

  Placement at(OptionKind kind, int index, Control control, int x, int y, int tab) {
    Placement p;
    p.ref = {kind, index, control};
    p.left = x;
    p.top = y;
    p.tab = tab;
    return p;
  }

  // Places one option at the column's next top, then moves the top and the tab count on by the
  // kind's table values. The first account in column 1 has its label at 180, its input at 1320 and
  // its list at 2115, on tabs 0, 1 and 2; the next row starts at 615 with tab 3.
  void placeRow(StepLayout &out, OptionKind kind, int n) {
    const KindInfo &info = kindInfo(kind);
    const int y = top();
    const int t = plan.nextTab;
    need(kind, n);
    if (kind == OptionKind::Check) {
      out.placed << at(kind, n, Control::Input, left(), y, t);
      candidate({kind, n, Control::Input});
    } else {
      out.placed << at(kind, n, Control::Label, left(), y + kLabelDrop, t);
      out.placed << at(kind, n, Control::Input, inputLeft(), y, t + 1);
      candidate({kind, n, Control::Input});
      if (kind == OptionKind::Account) {
        out.placed << at(kind, n, Control::List, inputLeft() + info.inputWidth, y, t + 2);
      }
    }
    top() += info.rowAdvance;
    plan.nextTab += info.tabStep;
  }

  void placeDateRange(StepLayout &out) {
    const KindInfo &date = kindInfo(OptionKind::Date);
    const int y = top();
    const int t = plan.nextTab;
    // The range takes date options 1 and 2 for itself, so a separate date head with either number
    // refers to the same controls, and the later placement is the one shown.
    need(OptionKind::Date, 2);
    Placement startLabel = at(OptionKind::Date, 1, Control::Label, left(), y + kLabelDrop, t);
    startLabel.caption = QStringLiteral("Date Range:");
    Placement start = at(OptionKind::Date, 1, Control::Input, inputLeft(), y, t + 1);
    start.toolTip = QLatin1String(kRangeStartTip);
    // The label starts where the start date ends. In column 1 with the default label width that is
    // 1320 + 1335 = 2655, and the end date stands at 2655 + 375 = 3030.
    const int toLeft = start.left + date.inputWidth;
    Placement toLabel = at(OptionKind::Date, 2, Control::Label, toLeft, y + kLabelDrop, t + 2);
    toLabel.caption = QStringLiteral("  to  ");
    Placement end =
        at(OptionKind::Date, 2, Control::Input, toLeft + context.toLabelWidth, y, t + 3);
    end.toolTip = QLatin1String(kRangeEndTip);
    out.placed << startLabel << start << toLabel << end;
    candidate(start.ref);
    top() += date.rowAdvance;
    plan.nextTab += 4;
  }

  void head(const ScriptStep &step, StepLayout &out) {
    OptionKind kind;
    switch (step.block) {
    case BlockKind::Column1:
      plan.currentColumn = 1;
      return;
    case BlockKind::Column2:
      plan.currentColumn = 2;
      return;
    case BlockKind::HalfSpace:
      top() += kHalfSpace;
      return;
    case BlockKind::DateRange:
      placeDateRange(out);
      return;
    default:
      // A block that is no option, or a number outside 1 to kMaxOptionIndex, places nothing and
      // uses no row or tab position.
      if (optionKindOf(step.block, &kind) && step.index >= 1 && step.index <= kMaxOptionIndex) {
        placeRow(out, kind, step.index);
      }
      return;
    }
  }

  void property(const ScriptStep &step, StepLayout &out) {
    if (step.block != BlockKind::DBGroup || step.key != QLatin1String("MULTILOCATION")) {
      return;
    }
    const ControlRef list{OptionKind::DBGroup, step.index, Control::Input};
    if (!context.multiLocation) {
      out.withdrawn = step.index;
      // This undoes the list's row in the column current now: a list placed at 285 moved the top
      // to 615, and this returns it to 285. The tab positions the list took are not given back,
      // and the highest number stays.
      top() -= kWithdrawnRow;
    } else if (!context.limitToOneLocation) {
      return;
    }
    // Once cleared, the next input placed by a later head becomes the first one.
    if (first == list) {
      first.reset();
    }
  }
};

} // namespace

LayoutPlan PlanLayout(const QList<ScriptStep> &steps, const LayoutContext &context) {
  Planner p{context, {}, std::nullopt};
  for (const ScriptStep &step : steps) {
    StepLayout out;
    if (step.type == ScriptStep::Head) {
      p.head(step, out);
    } else {
      p.property(step, out);
    }
    // Recorded for steps that place nothing too, so that step n of the plan matches step n of the
    // script.
    out.firstInput = p.first;
    p.plan.steps << out;
  }
  return p.plan;
}

QList<Placement> LayoutPlan::shown() const {
  QList<Placement> result;
  for (const StepLayout &step : steps) {
    for (const Placement &placement : step.placed) {
      // A control placed again loses its earlier entry and moves to the end, so each control
      // appears once, in the order of its latest placement.
      result.removeIf([&](const Placement &p) { return p.ref == placement.ref; });
      result << placement;
    }
    if (step.withdrawn) {
      // Only placements up to this step are removed, so a later head with the same number shows
      // the list again.
      result.removeIf([&](const Placement &p) {
        return p.ref.kind == OptionKind::DBGroup && p.ref.index == *step.withdrawn;
      });
    }
  }
  return result;
}

std::optional<Placement> LayoutPlan::find(OptionKind kind, int index, Control control) const {
  const ControlRef ref{kind, index, control};
  for (const Placement &p : shown()) {
    if (p.ref == ref) {
      return p;
    }
  }
  return std::nullopt;
}

std::optional<ControlRef> LayoutPlan::firstInput() const {
  // The last step's record already reflects all clearing and replacing before it; a script with no
  // steps has no first input.
  return steps.isEmpty() ? std::nullopt : steps.back().firstInput;
}

} // namespace customoptions
