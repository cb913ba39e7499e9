"""Prints the tests of a CTest JUnit result file that were skipped, with why.

A test CTest did not run (its skip exit code, a missing program) is listed
with the first lines it printed; a Qt Test class that ran but skipped some of
its cases is listed with each case's "SKIP" line.
"""
import re
import sys
import xml.etree.ElementTree as ET

SKIP_LINE = re.compile(r"^SKIP\s*:\s*(.*\S)")


def main(path):
    try:
        cases = ET.parse(path).getroot().iter("testcase")
    except (OSError, ET.ParseError) as e:
        print(f"skipped tests: cannot read {path}: {e}", file=sys.stderr)
        return 1
    lines = []
    for case in cases:
        name = case.get("name", "?")
        out = (case.findtext("system-out") or "").splitlines()
        if case.get("status") == "notrun":
            said = [l.strip() for l in out if l.strip()][:3]
            if not said:
                skipped = case.find("skipped")
                said = [skipped.get("message", "no reason given")] if skipped is not None else ["no reason given"]
            lines.append(f"  {name}: " + " / ".join(said))
        else:
            for l in out:
                m = SKIP_LINE.match(l.strip())
                if m:
                    lines.append(f"  {name}: {m.group(1)}")
    if lines:
        print(f"\nSkipped ({len(lines)}):")
        print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
