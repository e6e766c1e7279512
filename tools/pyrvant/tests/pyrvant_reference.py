"""pyrvant driven through standard input: every group of the database seen
through the BNS family lists, the Litvin, label and symbol queries, the
type-4 list and the results file, against spglib's magnetic database;
then the bad answers."""
import os
import re
import subprocess
import tempfile

import telk_reference as ref

spglib = ref.require("spglib")
EXE = ref.driver()
N = 1651
SPG = [spglib.get_magnetic_spacegroup_type(u) for u in range(1, N + 1)]


def run(text, cwd):
    res = subprocess.run([EXE], input=text, capture_output=True, text=True, cwd=cwd)
    ref.check(res.returncode == 0, "exit status %d" % res.returncode)
    return res.stdout


def described(out):
    """(group index, BNS label, OG label) of each full description."""
    idx = [int(m) for m in re.findall(r"Group Ordering Number \(BNS\):\s*(\d+)", out)]
    sym = re.findall(r"Magnetic Group Symbols: BNS:(\S+) .*? OG:(\S+)", out)
    return [(i, b, o) for i, (b, o) in zip(idx, sym)]


with tempfile.TemporaryDirectory() as tmp:
    # Every group through the BNS family lists of the 230 parents.
    out = run("1\n7\n" + "".join("%d\n" % n for n in range(1, 231)) + "\n0\n", tmp)
    rows = re.findall(r"  #\s*\d+ -> Group Number:\s*(\d+) BNS: (\S+)\s.*OG: (\S+)\s.*type:(\d)", out)
    ref.check(len(rows) == N, "family lists hold %d groups" % len(rows))
    for k, bns, og, t in rows:
        s = SPG[int(k) - 1]
        ref.check((bns, og, int(t)) == (s["bns_number"], s["og_number"], s["type"]),
                  "group %s: %s %s %s against %s" % (k, bns, og, t, s))
    t4 = [int(k) for k, *_ in rows if _[2] == "4"]

    # OG family of 62 against spglib's OG numbers.
    out = run("1\n6\n62\n\n0\n", tmp)
    got = [int(k) for k in re.findall(r"-> Group Number:\s*(\d+)", out)]
    want = [i + 1 for i, s in enumerate(SPG) if s["og_number"].split(".")[0] == "62"]
    ref.check(got == want, "OG family 62: %s against %s" % (got, want))

    # A BNS symbol of the family lists as its parent number; 231 and a
    # symbol that is none list nothing; the menu returns without a pause.
    by_num = run("1\n7\n62\n\n0\n", tmp)
    by_sym = run("1\n7\nPn'm'a\n\n0\n", tmp)
    ref.check(by_num.count("-> Group Number:") > 0 and
              re.findall(r"-> Group Number:.*", by_num) == re.findall(r"-> Group Number:.*", by_sym),
              "BNS family by symbol and by number")
    out = run("1\n7\n231\nXyz\n\n0\n", tmp)
    ref.check("-> Group Number:" not in out and "Press <Enter>" not in out, "nothing listed, no pause")

    # The type-4 list.
    out = run("1\n8\n\n0\n", tmp).replace(" OPTION: ", " OPTION: \n")
    got = [int(l[:5]) for l in out.splitlines() if re.match(r"^\s*\d+  BNS:", l)]
    want = [i + 1 for i, s in enumerate(SPG) if s["type"] == 4]
    ref.check(got == want and got == t4, "type-4 list: %d groups against %d" % (len(got), len(want)))

    # Queries by Litvin number (626 lies far from its place), labels and
    # symbols; each description also goes to the results file.
    litvins = [1, 626, 1651, 444]
    text = "2\n" + "".join("1\n%d\n\n\n" % n for n in litvins)
    text += "5\n45.237\n\n\n3\n55.4.444\n\n\n4\nP2_12_12_1\n\n\n"
    text += "1\n444\nc,a,b;0,0,1/2\nd\n\n0\n"
    out = run(text, tmp)
    got = described(out)
    bylit = {s["litvin_number"]: i + 1 for i, s in enumerate(SPG)}
    want_idx = [bylit[n] for n in litvins]
    want_idx += [next(i + 1 for i, s in enumerate(SPG) if s["bns_number"] == "45.237"),
                 next(i + 1 for i, s in enumerate(SPG) if s["og_number"] == "55.4.444"),
                 next(i + 1 for i, s in enumerate(SPG) if s["bns_number"] == "19.25"), bylit[444], bylit[444]]
    ref.check([g[0] for g in got] == want_idx, "queries found %s, spglib %s" % ([g[0] for g in got], want_idx))
    for k, b, o in got:
        s = SPG[k - 1]
        ref.check((b, o) == (s["bns_number"], s["og_number"]), "group %d: %s %s against %s" % (k, b, o, s))
    ref.check(out.count("The operators are transformed from the standard setting to:") == 1,
              "one description in the new setting")
    results = open(os.path.join(tmp, "pyrvant_results.txt")).read()
    ref.check(results.count("Group Ordering Number (BNS):") == len(want_idx),
              "results file holds every description")
    ref.check("(mx" in results or ";mx" in results or "mx," in results, "mxmymz operators")
    ref.check("The operators are transformed from the standard setting to:" in results, "setting in results")

    # Bad answers: each one message, the program goes on.
    cases = [
        ("1\n1\n0\n1\n\n\n0\n", "should be between 1 and 1651!"),
        ("1\n1\nabc\n\n0\n", "Error in the previous command"),
        ("1\n5\n 45.237\n\n\n0\n", "The BNS number: 45.237 is not correct!"),
        ("1\n5\n45.0237\n\n\n0\n", "The BNS number: 45.0237 is not correct!"),
        ("1\n4\np2_12_12_1\n\n\n0\n", "The BNS symbol: p2_12_12_1 is illegal!"),
        ("1\n03\n\n0\n", "Error in the previous command"),
        ("1\n1\n1\n2a,b,c;0,0,0\n\n0\n", "determinant equal to ONE!"),
        ("1\n1\n1\nq,r,s;0,0,0xx\n\n0\n", "cannot be read"),
    ]
    for text, msg in cases:
        out = run(text, tmp)
        ref.check(msg in out, "%r: no %r" % (text, msg))
        ref.check("Main Menu" in out.split(msg, 1)[-1] or "End of input" in out, "%r goes on" % text)

    # End of input at any prompt ends cleanly and keeps the descriptions.
    out = run("1\n1\n1\n", tmp)
    ref.check("End of input" in out, "end of input said")
    results = open(os.path.join(tmp, "pyrvant_results.txt")).read()
    ref.check(results.count("Group Ordering Number (BNS):") == 1, "description kept at end of input")

    # A missing database: the message and one line read.
    env = dict(os.environ, ZANDROVI=os.path.join(tmp, "nowhere"))
    res = subprocess.run([EXE], input="\n", capture_output=True, text=True, cwd=tmp, env=env)
    ref.check("Error reading the database" in res.stdout and res.returncode == 1, "missing database")

ref.finish()
