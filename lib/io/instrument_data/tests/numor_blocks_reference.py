"""The numor block layer against xrayutilities.io.numorFile.

For every fixture the run number, the third field of the R block and the
A-block texts are compared; where the package reads the file to its end,
also the names and values of the last I and F blocks; for the fixture of
named blocks also every S frame with its F block and the data columns.
"""
import json
import re
import sys
from pathlib import Path

import telk_reference as ref

xu_numor = ref.require("xrayutilities.io.ill_numor")
np = ref.require("numpy")


def ssplit(s):
    return re.split(r"\s\s+", s.strip())


def parse_xu(path):
    """The package's reader run over the whole file; what it has read stays
    on the object when it stops at a block layout it does not know."""
    obj = xu_numor.numorFile.__new__(xu_numor.numorFile)
    obj.filename = obj.full_filename = str(path)
    try:
        obj.Read()
        return obj, None
    except Exception as exc:  # the package stops at layouts of other stations
        return obj, exc


def close(a, b):
    return abs(a - b) <= 1e-6 * max(1.0, abs(b))


data = Path(ref.args()[0])
files = sorted(data.glob("*.num"))
ref.check(len(files) >= 17, "fixtures found: %d" % len(files))
out = ref.run_driver([str(f) for f in files]).splitlines()
ref.check(len(out) == len(files), "one line per fixture")

for f, line in zip(files, out):
    ours = json.loads(line)
    xu, exc = parse_xu(f)
    name = f.name
    ref.check(ours["error"] == "", "%s: block layer error %s" % (name, ours["error"]))
    ref.check(xu.runnumber == ours["numor"], "%s: run number %s vs %s" % (name, xu.runnumber, ours["numor"]))
    ref.check(xu.dataversion == ours["r3"], "%s: R field 3 %s vs %s" % (name, xu.dataversion, ours["r3"]))
    comments = [c for c in xu.comments if c[0] != ["Fileheader"]]
    ref.check(len(comments) >= 1, "%s: A blocks read by the package" % name)
    for k, (desc, value) in enumerate(comments):
        a = ours["A"][k]
        our_desc = [w for l in a["lines"] for w in ssplit(l)]
        ref.check(desc == our_desc, "%s: A #%d descriptions %r vs %r" % (name, k + 1, desc, our_desc))
        first = a["text"].split("\n")[0]
        ref.check(value == ssplit(first), "%s: A #%d text %r vs %r" % (name, k + 1, value, first))

    complete = (exc is None) or (isinstance(exc, IndexError) and not xu._data)
    if complete:
        i = ours["I"][-1]
        inames = [w for l in i["lines"] for w in l.split()]
        ref.check({k: int(v) for k, v in xu.header.items()} == dict(zip(inames, i["values"])),
                  "%s: last I block" % name)
        top = ours["F"][-1]
        fnames = [w for l in top["lines"] for w in ssplit(l)]
        want = dict(zip(fnames, top["values"]))
        ref.check(set(xu.init_mopo) == set(want), "%s: F names %s vs %s" % (name, sorted(xu.init_mopo), sorted(want)))
        ref.check(all(close(xu.init_mopo[k], want[k]) for k in want if k in xu.init_mopo), "%s: F values" % name)

    if name == "blocks_named.num":
        ref.check(exc is None, "blocks_named: read whole by the package (%r)" % exc)
        ref.check(len(xu.header) == 7 and len(xu.init_mopo) == 7, "blocks_named: named values")
        ref.check(xu.nspectra == ours["S"][0]["fields"][2], "blocks_named: number of spectra")
        ref.check(len(xu._data) == len(ours["S"]) == 3, "blocks_named: frames %d" % len(xu._data))
        for k, (theirs, s) in enumerate(zip(xu._data, ours["S"])):
            ref.check(len(theirs) == len(s["F"]) and all(close(a, b) for a, b in zip(s["F"], theirs)),
                      "blocks_named: frame %d" % (k + 1))
        first = np.array(ours["S"][0]["F"]).reshape(-1, 4)
        ref.check(np.allclose(xu.data["detector"], first[:, 0]) and np.allclose(xu.data["omega"], first[:, 3]),
                  "blocks_named: data columns")

ref.finish()
