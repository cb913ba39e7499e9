# The policy service of the Postfix test peer's greylisting that lifts: a
# recipient "name+liftN.token@peer.test" is asked to try again later at its
# first N tries, then taken. The tries are counted in a file per recipient
# in the folder given as the argument. Speaks Postfix's policy delegation
# protocol on standard input and output (one process per SMTP session).
import os
import re
import sys

state = sys.argv[1]
request = {}
for line in sys.stdin:
    line = line.rstrip("\n")
    if line:
        name, _, value = line.partition("=")
        request[name] = value
        continue
    action = "DUNNO"
    recipient = request.get("recipient", "").lower()
    lift = re.search(r"\+lift([0-9]+)\.", recipient)
    if lift:
        path = os.path.join(state, re.sub(r"[^a-z0-9.@+_-]", "_", recipient))
        try:
            with open(path) as f:
                tries = int(f.read().strip() or 0)
        except (OSError, ValueError):
            tries = 0
        with open(path, "w") as f:
            f.write(str(tries + 1))
        if tries < int(lift.group(1)):
            action = "450 4.7.1 Greylisted, try again later"
    sys.stdout.write("action=%s\n\n" % action)
    sys.stdout.flush()
    request = {}
