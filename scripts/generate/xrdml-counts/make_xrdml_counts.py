#!/usr/bin/env python3
"""Writes the <counts> form of an XRDML file as current software writes it.

From empyrean.xrdml (namespace 1.5, <intensities> on one line) it makes
empyrean_counts.xrdml: a leading byte-order mark, namespace 2.1, the 2Theta
positions' attributes in the other order, the counts as <counts unit="counts">
broken over several lines, and <beamAttenuationFactors> of 1 except a few
points attenuated by 2 (their counts halved, so counts x factor is unchanged
where the division is exact).

usage: make_xrdml_counts.py IN.xrdml OUT.xrdml
"""
import re
import sys

src, dst = sys.argv[1], sys.argv[2]
text = open(src, encoding="utf-8").read()
text = text.replace("XRDMeasurement/1.5", "XRDMeasurement/2.1")
text = text.replace('<positions axis="2Theta" unit="deg">', '<positions unit="deg" axis="2Theta">')
m = re.search(r'<intensities unit="counts">([^<]*)</intensities>', text)
counts = [int(v) for v in m.group(1).split()]
factors = [1] * len(counts)
for i in range(10, len(counts), 40):  # every 40th point measured attenuated
    if counts[i] % 2 == 0:
        counts[i] //= 2
        factors[i] = 2
lines = [" ".join(str(c) for c in counts[k:k + 25]) for k in range(0, len(counts), 25)]
body = ('<beamAttenuationFactors>' + " ".join(str(f) for f in factors) + '</beamAttenuationFactors>\n\t\t\t\t'
        '<counts unit="counts">' + "\n".join(lines) + '</counts>')
text = text[:m.start()] + body + text[m.end():]
with open(dst, "w", encoding="utf-8") as out:
    out.write("\ufeff" + text)
