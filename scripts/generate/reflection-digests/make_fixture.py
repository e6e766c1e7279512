#!/usr/bin/python3
"""Reference digests of reflection properties for the 530 settings of cctbx.

Writes lib/crystal/reflct_util/tests/data/reflections_cctbx.txt.  Run with
Debian's /usr/bin/python3 (python3-cctbx):

    /usr/bin/python3 scripts/generate/reflection-digests/make_fixture.py [output-file]

For every setting of cctbx's symbol table, over the box |h|,|k|,|l| <= 6
without (0,0,0), h outermost and l innermost, the digests of:
  - sg.is_sys_absent(h) (1 or 0);
  - sg.multiplicity(h, False) and sg.multiplicity(h, True);
  - the sorted equivalents of sym_equiv_indices(h).indices(), each list
    preceded by its length;
and, for a compatible cell, 1/(2d) of three reflections and the unique
reflections of miller.build_set(d_min) with and without the anomalous flag:
their count and the digest of the sorted class keys (the largest member of
each class of equivalents; Friedel mates joined in the non-anomalous set).

Digest: 64-bit FNV-1a over the 32-bit two's-complement values, least
significant byte first.

Line: hall|a b c alpha beta gamma|n_absent|d_absent|d_multF|d_multA|d_equiv|
      h k l s;h k l s;h k l s|d_min|nF|dF|nA|dA|centric|nAll|dAll
"""
import multiprocessing
import os
import sys

from cctbx import crystal, miller, sgtbx

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
OUT = os.path.join(ROOT, "lib", "crystal", "reflct_util", "tests", "data", "reflections_cctbx.txt")
BOX = 6
D_MIN = 1.23
SPOTS = [(1, 2, 3), (-2, 1, 4), (3, -1, 2)]
MASK = (1 << 64) - 1


class Digest:
    def __init__(self):
        self.v = 0xcbf29ce484222325

    def add(self, x):
        x &= 0xFFFFFFFF
        for _ in range(4):
            self.v ^= x & 0xFF
            self.v = (self.v * 0x100000001b3) & MASK
            x >>= 8

    def hex(self):
        return "%016x" % self.v


def box():
    for h in range(-BOX, BOX + 1):
        for k in range(-BOX, BOX + 1):
            for l in range(-BOX, BOX + 1):
                if (h, k, l) != (0, 0, 0):
                    yield (h, k, l)


def class_key(sg, h, friedel):
    best = None
    for op in sg.all_ops():
        r = op.r().as_double()
        v = tuple(int(round(h[0] * r[j] + h[1] * r[3 + j] + h[2] * r[6 + j])) for j in range(3))
        cands = [v, tuple(-x for x in v)] if friedel else [v]
        for c in cands:
            if best is None or c > best:
                best = c
    return best


def one(hall):
    sg = sgtbx.space_group(hall)
    info = sgtbx.space_group_info(group=sg)
    uc = info.any_compatible_unit_cell(volume=1000)
    par = [round(x, 4) for x in uc.parameters()]
    from cctbx import uctbx
    uc = uctbx.unit_cell(par)
    dabs, dmf, dma, deq = Digest(), Digest(), Digest(), Digest()
    nabs = 0
    for h in box():
        a = sg.is_sys_absent(h)
        nabs += a
        dabs.add(1 if a else 0)
        dmf.add(sg.multiplicity(h, False))
        dma.add(sg.multiplicity(h, True))
        eq = sorted(set(i.h() for i in miller.sym_equiv_indices(sg, h).indices()))
        deq.add(len(eq))
        for e in eq:
            for x in e:
                deq.add(x)
    spots = ";".join("%d %d %d %.7g" % (h + (0.5 / uc.d(h),)) for h in SPOTS)
    cs = crystal.symmetry(unit_cell=uc, space_group=sg)
    res = []
    for anom in (False, True):
        ms = miller.build_set(cs, anomalous_flag=anom, d_min=D_MIN)
        keys = sorted(class_key(sg, h, not anom) for h in ms.indices())
        d = Digest()
        for k in keys:
            for x in k:
                d.add(x)
        res.append((ms.size(), d.hex()))
        if anom:
            full = sorted(ms.expand_to_p1().indices())
            d = Digest()
            for h in full:
                for x in h:
                    d.add(x)
            everything = (len(full), d.hex())
    return "|".join([hall.strip(), " ".join("%.4f" % x for x in par), str(nabs), dabs.hex(), dmf.hex(), dma.hex(),
                     deq.hex(), spots, "%.2f" % D_MIN, str(res[0][0]), res[0][1], str(res[1][0]), res[1][1],
                     "1" if sg.is_centric() else "0", str(everything[0]), everything[1]])


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else OUT
    halls = [s.hall() for s in sgtbx.space_group_symbol_iterator()]
    assert len(halls) == 530, len(halls)
    with multiprocessing.Pool(min(12, os.cpu_count() or 1)) as pool:
        lines = pool.map(one, halls, chunksize=4)
    with open(out, "w") as f:
        f.write("# Reflection properties of the 530 settings of cctbx's symbol table, from cctbx\n")
        f.write("# (scripts/generate/reflection-digests/make_fixture.py); see the script for the fields.\n")
        for l in lines:
            f.write(l + "\n")


if __name__ == "__main__":
    main()
