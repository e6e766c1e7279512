#!/usr/bin/env python3
"""Every Help item of the windowed programs, run offscreen through the kit's
script with the shipped suite folder: each opens a page of the suite (an
opener on the PATH records what it was given, and the page is there), or, for
the guide of a program outside the suite, which the suite does not ship, a
box says the file does not exist. The older plotting program finds its
guides in the docs of the folder CARDOMEX names, here the suite's.

    help_items_run.py SUITE_DIR name=PROGRAM ...
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

suite = sys.argv[1]
programs = dict(a.split("=", 1) for a in sys.argv[2:])
OPENERS = ["xdg-open", "gnome-open", "firefox", "gedit", "acroread", "evince", "notepad"]

# program: (script variable, steps before, steps after, [(item, None or the missing guide)], settings)
CLASSIC_SET = "[SYSTEM APPLICATIONS]\nBrowser          = firefox\nPDFreader        = evince\n\n"
ITEMS = {
    "cardomex-2006": ("CARDOMEX_SCRIPT", "box 1 No preferences file\n", "menu 40005\n",
                      [(40082, None), (40085, None), (40084, None), (40086, None), (40076, None), (40121, None),
                       (40156, None)], {}),
    "ovrin": ("OVRIN_SCRIPT", "", "menu 40012\n", [(40020, None)], {}),
    "lumidor": ("LUMIDOR_SCRIPT", "", "menu 40007\n", [(40024, None)], {}),
    "cardomex": ("CARDOMEX_SCRIPT", "", "close 0\nbox 1 Do you really want to quit\n",
                 [(i, None) for i in (1101, 1102, 1103, 1104, 1105, 1106, 1107, 1111, 1112, 1113, 1114, 1115, 1116,
                                      1117, 1118, 1120, 1121)] + [(1108, "wmarbix04.ins"), (1109, "treor.ins"), (1110, "ito.ins")],
                 {"cardomex.set": CLASSIC_SET}),
}

failures = []
work = tempfile.mkdtemp(prefix="help_items.")
try:
    bin_dir, logs, home = (os.path.join(work, d) for d in ("bin", "logs", "home"))
    for d in (bin_dir, logs, home):
        os.makedirs(d)
    for o in OPENERS:
        with open(os.path.join(bin_dir, o), "w") as f:
            f.write("#!/bin/sh\nprintf '%%s\\n' \"$@\" > '%s/%s.argv'\n" % (logs, o))
        os.chmod(os.path.join(bin_dir, o), 0o755)
    env = dict(os.environ, HOME=home, ZANDROVI=suite, QT_QPA_PLATFORM="offscreen",
               PATH=bin_dir + ":/usr/bin:/bin")
    for name, (var, before, after, items, files) in ITEMS.items():
        if name not in programs:
            failures.append("%s: no program given" % name)
            continue
        here = os.path.join(work, name)
        os.makedirs(here)
        if name == "cardomex":
            os.symlink(os.path.join(suite, "Docs"), os.path.join(here, "docs"))
        for f, text in files.items():
            with open(os.path.join(here, f), "w") as out:
                out.write(text)
        for item, outside in items:
            what = "%s item %d" % (name, item)
            for f in os.listdir(logs):
                os.remove(os.path.join(logs, f))
            script = os.path.join(work, "script.txt")
            box = "box 1 %s does not exist\n" % outside if outside else ""
            with open(script, "w") as f:
                f.write(before + "menu %d\n" % item + box + after)
            r = subprocess.run([programs[name]], cwd=here, env=dict(env, CARDOMEX=here, **{var: script}), capture_output=True,
                               text=True, timeout=120)
            if r.returncode != 0:
                failures.append("%s: status %d: %s" % (what, r.returncode, r.stderr.strip().splitlines()[-1:]))
                continue
            if outside:
                continue
            got = []
            for _ in range(50):
                got = os.listdir(logs)
                if got:
                    break
                time.sleep(0.1)
            if len(got) != 1:
                failures.append("%s: openers started: %s" % (what, got))
                continue
            time.sleep(0.1)
            with open(os.path.join(logs, got[0])) as f:
                args = f.read().split("\n")
            page = [a for a in args if a][-1] if any(args) else ""
            if not os.path.realpath(page).startswith(os.path.realpath(suite)) or not os.path.isfile(page) or os.path.getsize(page) < 200:
                failures.append("%s: %s was given %r, not a page of the suite" % (what, got[0], page))
finally:
    shutil.rmtree(work)

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
