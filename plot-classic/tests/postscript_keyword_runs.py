"""cardomex's PostScript plot written by the EPS keyword of command files:
the error bars of two patterns with sigmas of a graphics file, with and
without the sigma arrays of the settings file, and of a multi-column file,
which makes them; the minor ticks of a graphics file's x axis of
five minor intervals, those beyond its first and last major tick included;
the title of an XY file without the keyword of its title line."""
import os
import re
import shutil
import subprocess
import tempfile

import telk_reference as ref

prog = ref.driver()
work = tempfile.mkdtemp(prefix="cardomex-eps-")
env = dict(os.environ, HOME=work, QT_QPA_PLATFORM="offscreen", CARDOMEX=work)
for k in ("CARDOMEX_SCRIPT", "ZANDROVI"):
    env.pop(k, None)

XY = re.compile(r" +(-?[\d.]+) +(-?[\d.]+) (moveto|lineto)$")


def eps(data, fmt, settings=None):
    """The records of the EPS file of `data` read with format `fmt`."""
    set_file = os.path.join(work, "cardomex.set")
    if settings is None:
        if os.path.exists(set_file):
            os.remove(set_file)
    else:
        with open(set_file, "w") as f:
            f.write(settings)
    with open(os.path.join(work, "run.cmd"), "w") as f:
        f.write(f"FILE {data} {fmt}\nEPS\n")
    out = os.path.join(work, os.path.splitext(data)[0] + ".EPS")
    if os.path.exists(out):
        os.remove(out)
    r = subprocess.run([prog, "run.cmd"], cwd=work, env=env, capture_output=True, text=True, timeout=60)
    ref.check(r.returncode == 0 and os.path.exists(out), f"{data}: status {r.returncode} {r.stderr[-300:]}")
    with open(out, encoding="latin-1") as f:
        return f.read().split("\n")[:-1]


def points(v):
    return [(float(m.group(1)), float(m.group(2)), m.group(3)) if (m := XY.match(l)) else None for l in v]


def error_bars(v):
    """(x, y, half) of each bar: the bar and its two caps of 2 points each side."""
    p, out = points(v), []
    for i in range(len(p) - 5):
        s = p[i:i + 6]
        if None in s or [t[2] for t in s] != ["moveto", "lineto"] * 3:
            continue
        (x, lo, _), (x2, hi, _), (c1, h1, _), (c2, h2, _), (c3, l1, _), (c4, l2, _) = s
        if x == x2 and hi > lo and (c1, c2, c3, c4) == (x - 2, x + 2, x - 2, x + 2) and h1 == h2 == hi and l1 == l2 == lo:
            out.append((x, (lo + hi) / 2, (hi - lo) / 2))
    return out


# ---- Error bars: pattern A (y 100..150, sigmas 2, 4, 6) and B (y 300..350,
# sigmas 30), of one multi-column file and of one graphics file.
with open(os.path.join(work, "two.xyy"), "w") as f:
    f.write("X\tA\tsig(A)\tB\tsig(B)\n")
    for x, a, s in ((10, 100, 2), (20, 150, 4), (30, 120, 6)):
        f.write(f"{x}\t{a}\t{s}\t\t\n")
    for x, b in ((10, 300), (20, 350), (30, 320)):
        f.write(f"{x}\t\t\t{b}\t30\n")
with open(os.path.join(work, "two.pgf"), "w") as f:
    f.write("# DRAW ERROR BARRS       :  Y\n# NUMBER OF PATTERNS:           2\n")
    for k, title, rows in ((1, "A", ((10, 100, 2), (20, 150, 4), (30, 120, 6))),
                           (2, "B", ((10, 300, 30), (20, 350, 30), (30, 320, 30)))):
        f.write(f"# >>>>>>>> PATTERN #: {k:6d}\n#            TITLE  : {title}\n")
        f.write("#  NUMBER OF POINTS :          3\n#   DATA: X Y SIGY\n")
        for x, y, s in rows:
            f.write(f"{x:15.7f}{y:15.7f}{s:15.7f}\n")
    f.write("# END OF FILE\n")


def own_bars(bars, what):
    ref.check(len(bars) == 6, f"{what}: {len(bars)} bars, not 3 on each pattern")
    if len(bars) == 6:
        halves = sorted(round(h / (bars[0][2] / 2), 1) for _, _, h in bars)
        ref.check(halves == [2, 4, 6, 30, 30, 30], f"{what}: each pattern's own sigmas: {halves}")


# Without the sigma arrays only the last pattern drawn (B) gets bars, of the
# first pattern's sigmas; with them every pattern gets bars of its own.  A
# multi-column file makes the sigma arrays whatever the settings say.
bars = error_bars(eps("two.pgf", -1))
ref.check(len(bars) == 3, f"without the sigma arrays: {len(bars)} bars, not 3 on the last pattern")
if len(bars) == 3:
    scale = bars[0][2] / 2
    ref.check(all(abs(h - s * scale) < 0.02 for (_, _, h), s in zip(bars, (2, 4, 6))),
              f"the last pattern's bars of the first pattern's sigmas: {bars}")
    ref.check(all(y > bars[0][1] - 60 for _, y, _ in bars), f"bars on the upper pattern: {bars}")
own_bars(error_bars(eps("two.pgf", -1, "[SIGMA ARRAYS]\nY\n")), "with the sigma arrays")
own_bars(error_bars(eps("two.xyy", -2)), "a multi-column file")

# ---- Minor ticks: x from 10 to 50, majors at 20, 30 and 40 (the frame not on
# the ticks), five minor intervals and the extra minor ticks switched on.
pgf = os.path.join(work, "minor.pgf")
with open(os.path.join(os.environ["TELK_SOURCE_DIR"], "plot-classic", "tests", "data", "minor_ticks.pgf"),
          encoding="latin-1") as f:
    text = f.read()
with open(pgf, "w", encoding="latin-1") as f:
    f.write(text)
v = eps("minor.pgf", -1)
p = points(v)
close = v.index("closepath")
left, bottom = p[close - 5][0], p[close - 5][1]
right = p[close - 3][0]
short = sorted({round((a[0] - left) / (right - left) * 40 + 10, 3)
                for a, b in zip(p, p[1:]) if a and b and a[2] == "moveto" and b[2] == "lineto"
                and a[0] == b[0] and a[1] == bottom and abs(b[1] - bottom - 4) < 1e-6})
want = [x for x in range(12, 49, 2) if x not in (20, 30, 40)]
ref.check(short == want, f"short x ticks at {short}, not {want}")

# ---- The title line of brucite.xy ("TITLE Brucite Mg(OH)2, ..."), centred.
shutil.copy(os.path.join(os.environ["TELK_SOURCE_DIR"], "examples", "brucite", "brucite.xy"), work)
v = eps("brucite.xy", 1)
want = "( " + "TITLE Brucite Mg(OH)2, X-ray powder pattern, Cu K-alpha1/K-alpha2".replace(" ", "\\040").replace(
    "(", "\\050").replace(")", "\\051") + ")  "
ref.check(want in v and v[v.index(want) + 1] == "dup stringwidth pop",
          f"the main title: {[l for l in v if l.endswith(')  ')]}")

# ---- A file that cannot be opened is named in the message by its whole path.
blocked = os.path.join(work, "brucite.EPS")
os.remove(blocked)
os.mkdir(blocked)
with open(os.path.join(work, "run.cmd"), "w") as f:
    f.write(f"FILE {os.path.join(work, 'brucite.xy')} 1\nEPS\n")
r = subprocess.run([prog, "run.cmd"], cwd=work, env=env, capture_output=True, text=True, timeout=60)
ref.check(r.returncode != 0 and f"! Error opening the {blocked} file !" in r.stderr, f"open failure: {r.stderr[-300:]}")

ref.finish()
