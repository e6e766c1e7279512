"""zdvk as a new user meets it, run as a program.

cpu:       the CPU time line gives the job's elapsed time, the time the
           user spends answering the data-file question included.
messages:  a missing data file names every file looked for; a code typed at
           the prompt without a control file is asked for again; the data
           search finds the brucite example's .xy file; a data file cut in
           half is read with a warning.
interrupt: SIGINT or SIGTERM in the middle of the cycles leaves no *.tmp
           file, the control file and the old summary as they were.
layouts:   small broken files of every layout the reader knows: a header
           step of 0 or below, a count of Inf or NaN, counts caught by the
           zero-count rule, files that end before their header's count.
update:    a control file whose head gives no Chi2 is compared with 1e8:
           rewritten after an ordinary refinement, kept when the run ends
           above 1.2e8 (counts x 1e9); one whose head gives a Chi2 below
           1e-4 is rewritten (the first cycle's stands for it); one whose
           head gives a Chi2 that the run ends above 1.2 times of keeps its
           text, the refined one going to CODE.new.
"""
import math
import os
import re
import shutil
import signal
import subprocess
import tempfile
import threading
import time

import telk_reference as ref

zdvk = ref.driver()
case = ref.args()[0]
examples = os.path.join(os.environ["TELK_SOURCE_DIR"], "examples")
work = tempfile.mkdtemp(prefix=f"console-{case}-")


def fresh(name):
    d = os.path.join(work, name)
    os.makedirs(d)
    return d


def copy_example(d, *files):
    for f in files:
        sub = "brucite" if f.startswith("brucite") else "zn2dobdc"
        shutil.copy(os.path.join(examples, sub, f), d)


def run(d, args, stdin=""):
    return subprocess.run([zdvk, *args], cwd=d, input=stdin, capture_output=True, text=True, timeout=120)


def tmp_files(d):
    return [f for f in os.listdir(d) if f.endswith(".tmp")]


def set_cycles(path, ncy, eps=None):
    """The NCY (and Eps) of the first pattern of a control file."""
    lines = open(path).read().split("\n")
    k = next(i for i, l in enumerate(lines) if l.startswith("!NCY")) + 1
    w = lines[k].split()
    w[0] = str(ncy)
    if eps is not None:
        w[1] = eps
    lines[k] = " " + "  ".join(w)
    open(path, "w").write("\n".join(lines))


def set_ins(path, ins):
    lines = open(path).read().split("\n")
    k = next(i for i, l in enumerate(lines) if l.startswith("!Ipr")) + 1
    w = lines[k].split()
    w[10] = str(ins)
    lines[k] = "".join(f"{v:>4}" for v in w)
    open(path, "w").write("\n".join(lines))


def cpu_case():
    # Elapsed time: the 2.5 s spent before answering the data-file question
    # count.
    d = fresh("cpu")
    copy_example(d, "zn2dobdc.pcr", "zn2dobdc.dat")
    p = subprocess.Popen([zdvk], cwd=d, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    p.stdin.write("zn2dobdc\n")
    p.stdin.flush()
    time.sleep(2.5)
    p.stdin.write("zn2dobdc.dat\n\n")
    p.stdin.close()
    out = p.stdout.read()
    _, status, usage = os.wait4(p.pid, 0)
    p.returncode = status
    used = usage.ru_utime + usage.ru_stime
    ref.check("Give the name of data file" in out, "the reader asked for the data file")
    m = re.search(r"CPU Time:\s*(\S+) seconds", out)
    if ref.check(m is not None, "a CPU time line"):
        cpu = float(m.group(1))
        ref.check(cpu >= 2.4 and cpu > used, f"CPU time {cpu} s holds the 2.5 s wait (process {used:.3f} s)")
    ref.check(os.waitstatus_to_exitcode(status) == 0, f"status {status}")


def messages_case():
    # A missing data file: the text, then every name looked for.
    d = fresh("nodata")
    copy_example(d, "zn2dobdc.pcr")
    r = run(d, ["zn2dobdc", "nosuch"])
    ref.check(r.returncode == 1, f"missing data: status {r.returncode}")
    ref.check("==> Error opening file CODEFIL.DAT(UXD,ACQ,CSV,UDF,JCP,XRDML) with CODEFIL=nosuch Unit: 4" in r.stdout,
              "the data-file message keeps its text")
    for e in (".dat", ".uxd", ".acq", ".csv", ".udf", ".jcp", ".xrdml"):
        ref.check(f"nosuch{e}" in r.stdout, f"the message names nosuch{e}")
    ref.check("nosuch.xy" not in r.stdout, "an .xy file is not looked for")
    ref.check(not tmp_files(d), f"no temporary file left: {tmp_files(d)}")

    # A code typed at the prompt is taken as typed, an extension included:
    # its control file missing, the job's stop ends the program.
    d = fresh("prompt")
    copy_example(d, "zn2dobdc.pcr", "zn2dobdc.dat")
    for typed, looked_for in (("nosuch", "nosuch.pcr"), ("zn2dobdc.pcr", "zn2dobdc.pcr.pcr")):
        r = run(d, [], typed + "\nzn2dobdc\nzn2dobdc.dat\n\n")
        ref.check(f" => Error opening file: {looked_for} Unit: 1" in r.stdout, f"{typed}: {looked_for} is named")
        ref.check(r.stdout.count("Give the code of the files") == 1, f"{typed}: the code is asked for once")
        ref.check(r.returncode == 1 and " => END" not in r.stdout, f"{typed}: the program ends: status {r.returncode}")

    # No data file named: the search does not try ".xy", so brucite.xy
    # beside the control file is not taken.
    d = fresh("xy")
    copy_example(d, "brucite.pcr", "brucite.xy")
    set_cycles(os.path.join(d, "brucite.pcr"), 2)
    r = run(d, ["brucite"])
    ref.check(r.returncode == 1 and "with CODEFIL=brucite Unit: 4" in r.stdout and "brucite.xy" not in r.stdout,
              f"brucite without a data name: status {r.returncode}: {r.stdout[-400:]}")

    # The same data cut in half: read, with a warning.
    d = fresh("cut")
    copy_example(d, "brucite.pcr", "brucite.xy")
    set_cycles(os.path.join(d, "brucite.pcr"), 1)
    lines = open(os.path.join(d, "brucite.xy")).read().splitlines()
    open(os.path.join(d, "half.xy"), "w").write("\n".join(lines[: len(lines) // 2]) + "\n")
    r = run(d, ["brucite", "half.xy"])
    ref.check("Warning! The data file half.xy ends at x = " in r.stdout and "is the file complete?" in r.stdout,
              f"a warning for the cut file: {r.stdout[:3000]}")
    r = run(d, ["brucite", "brucite.xy"])
    ref.check("Warning!" not in r.stdout, "no warning for the whole file")


def interrupt_case():
    for sig in (signal.SIGINT, signal.SIGTERM):
        d = fresh(f"sig{int(sig)}")
        copy_example(d, "zn2dobdc_atoms.pcr", "zn2dobdc.dat")
        pcr = os.path.join(d, "zn2dobdc_atoms.pcr")
        set_cycles(pcr, 5000, "0.00")
        before = open(pcr, "rb").read()
        open(os.path.join(d, "zn2dobdc_atoms.sum"), "w").write("summary of an earlier run\n")
        p = subprocess.Popen([zdvk, "zn2dobdc_atoms", "zn2dobdc.dat"], cwd=d, stdout=subprocess.PIPE, text=True)
        seen = []
        for line in p.stdout:
            seen.append(line)
            if "CYCLE: 3" in line:
                break
        ref.check(any(f.startswith("zn2dobdc_atoms.sum.~") and f.endswith(".tmp") for f in os.listdir(d)),
                  f"{sig.name}: a summary is being written")
        p.send_signal(sig)
        threading.Thread(target=p.stdout.read, daemon=True).start()
        status = p.wait(timeout=60)
        ref.check(status == -sig, f"{sig.name}: the program ended by the signal (status {status})")
        ref.check(not tmp_files(d), f"{sig.name}: temporary files left: {tmp_files(d)}")
        ref.check(open(pcr, "rb").read() == before, f"{sig.name}: the control file is unchanged")
        ref.check(open(os.path.join(d, "zn2dobdc_atoms.sum")).read() == "summary of an earlier run\n",
                  f"{sig.name}: the old summary is unchanged")


# ---- Broken files of every layout -------------------------------------------------

def values(ys, per_line=10):
    return "".join(" ".join(str(y) for y in ys[i:i + per_line]) + "\n" for i in range(0, len(ys), per_line))


def counts(n=40, base=100):
    return [base + (i * 37) % 50 for i in range(n)]


def ins0(step="0.02", ys=None, end=None):
    ys = counts() if ys is None else ys
    end = end or f"{10 + 0.02 * 39:.2f}"
    return f"10.0 {step} {end}\n" + values(ys)


def ins5(step="0.02"):
    return "head 1\nhead 2\nhead 3\n40 300 300 0 0 0\n" + f"10.0 {step} 10.78\n" + values(counts())


def f8(ys):
    return "".join("".join(f"{y:8.0f}" for y in ys[i:i + 10]) + "\n" for i in range(0, len(ys), 10))


def ins8(step="0.02", n=40):
    return "title\nheading\n" + f"10.0 {step} 10.78\n" + f8(counts()[:n]) + (f8([10] * 40) if n == 40 else "")


def uxd(step="0.02", ys=None, stepcount=40):
    ys = counts() if ys is None else ys
    return f"_START=10.0\n_STEPSIZE={step}\n_STEPCOUNT={stepcount}\n_COUNTS\n" + values(ys, 1)


def xy(ys=None, xs=None):
    ys = counts() if ys is None else ys
    xs = xs or [10 + 0.02 * i for i in range(len(ys))]
    return "c1\nc2\nc3\nc4\nc5\nc6\n" + "".join(f"{x:.4f} {y} 0\n" for x, y in zip(xs, ys))


def gsas(step=2, n=40):
    ys = counts()[:n]
    recs = "".join("".join(f" 1{y:6.0f}" for y in ys[i:i + 10]) + "\n" for i in range(0, len(ys), 10))
    return f"title\nBANK 1 40 4 CONST 1000 {step} 0 0 STD\n" + recs


def xrdml(start="10.0", end="10.78"):
    return ('<xrdMeasurement>\n<positions axis="2Theta" unit="deg">\n'
            f"<startPosition>{start}</startPosition>\n<endPosition>{end}</endPosition>\n"
            f'<intensities unit="counts">{" ".join(map(str, counts()))}</intensities>\n</xrdMeasurement>\n')


def csv(n=40):
    pts = "".join(f"{10 + 0.02 * i:.2f},{y}\n" for i, y in enumerate(counts()[:n]))
    return "Title 1, x\nScan step size,0.02\nNo. of points,40\n[Scan points]\nAngle,Intensity\n" + pts


def udf(step="0.020", n=40):
    ys = counts()[:n]
    recs = "".join("".join(f"{y:8d}," for y in ys[i:i + 8]) + "\n" for i in range(0, len(ys), 8))
    return f"DataAngleRange,   10.0000,   10.7800,/\nScanStepSize,    {step},/\nRawScan\n" + recs


def jcp(step="0.02", n=40):
    ys = counts()
    recs = "".join(f"{10 + 0.02 * i:9.3f} " + "".join(f"{y:11.3f}" for y in ys[i:i + 5]) + "\n"
                   for i in range(0, n, 5))
    return (f"## FIRSTX=10.0\n## LASTX= 10.78\n## DELTAX={step}\n## NPOINTS=40\n## XYDATA= X++<Y..Y>\n" + recs
            + "## END=\n")


def with_values(ys, at, v):
    ys = list(ys)
    for i in at:
        ys[i] = v
    return ys


head_step = "Error in the header of the data file {f}: the step is {s}; it must be positive"
# (name, Ins, data file, text, stops, screen texts)
LAYOUTS = [
    ("free step 0", 0, "f0.dat", ins0("0.0"), True, [head_step.format(f="f0.dat", s="0.0")]),
    ("free step < 0", 0, "f1.dat", ins0("-0.02", end="9.0"), True, [head_step.format(f="f1.dat", s="-0.02")]),
    ("free bank step 0", 0, "f2.dat", "BANK    1   40" + " " * 32 + "10.0 0.0\n" + values(counts()), True,
     [head_step.format(f="f2.dat", s="0.0")]),
    ("free Inf", 0, "f3.dat", ins0(ys=with_values(counts(), [4], "Inf")), True,
     ["A count of Inf at point 5 (x = 10.08) of the data file f3.dat"]),
    ("free NaN", 0, "f4.dat", ins0(ys=with_values(counts(), [6], "NaN")), True,
     ["A count that is not a number (NaN) at point 7 (x = 10.12) of the data file f4.dat"]),
    ("free cut", 0, "f5.dat", ins0(ys=counts(25)), True,
     ["Error on Intensity file, check your instr parameter! (data file f5.dat: 25 of 40 intensities could be read)"]),
    ("monitors step 0", 5, "m0.dat", ins5("0"), True, [head_step.format(f="m0.dat", s="0.0")]),
    ("blocks step < 0", 8, "b0.dat", ins8("-0.02"), True, [head_step.format(f="b0.dat", s="-0.02")]),
    ("blocks cut", 8, "b1.dat", ins8(n=20), False,
     ["Warning! The data file b1.dat holds 20 points where the range of its header promises 40"]),
    ("uxd step 0", 9, "u0.uxd", uxd("0"), True, [head_step.format(f="u0.uxd", s="0.0")]),
    ("uxd cut", 9, "u1.uxd", uxd(ys=counts(20)), False,
     ["Warning! The data file u1.uxd holds 20 points where its _STEPCOUNT promises 40"]),
    ("uxd NaN and zero", 9, "u2.uxd", uxd(ys=with_values(with_values(counts(), [3], "NaN"), [8, 9], 0)), False,
     ["Points with a zero, negative or NaN count in the data file u2.uxd (zero-count rule):       3"]),
    # The free-format reader takes no Inf or NaN words here, but a count
    # beyond the single-precision range is read as Inf.
    ("xy Inf", 10, "x0.xy", xy(with_values(counts(), [2], "1e39")), True,
     ["A count of Inf at point 3 (x = 10.04) of the data file x0.xy"]),
    ("xy negative, zero", 10, "x1.xy", xy(with_values(with_values(counts(), [1], 0), [5, 7], -3)), False,
     ["Points with a zero, negative or NaN count in the data file x1.xy (zero-count rule):       3"]),
    ("xy x decreasing", 10, "x2.xy", xy(xs=[20 - 0.02 * i for i in range(40)]), True,
     ["The x values of the data file x2.xy do not increase (mean step -0.02)"]),
    ("gsas step 0", 12, "g0.gsa", gsas(0), True, [head_step.format(f="g0.gsa", s="0.0")]),
    ("gsas cut", 12, "g1.gsa", gsas(n=20), False,
     ["Warning! The data file g1.gsa holds 20 points where its BANK line (NCHAN) promises 40"]),
    ("xrdml end before start", 13, "p0.xrdml", xrdml("10.78", "10.0"), True,
     [head_step.format(f="p0.xrdml", s="-0.02")]),
    ("csv cut", 13, "p1.csv", csv(25), False,
     ["Warning! The data file p1.csv holds 25 points where its No. of points promises 40"]),
    ("udf step 0", 13, "p2.udf", udf("0.000"), True, [head_step.format(f="p2.udf", s="0.0")]),
    ("udf step < 0", 13, "p3.udf", udf("-0.020"), True, [head_step.format(f="p3.udf", s="-0.02")]),
    ("udf cut", 13, "p4.udf", udf(n=24), False,
     ["Warning! The data file p4.udf holds 24 points where the range and step of its header promises 40"]),
    ("jcp step 0", 13, "p5.jcp", jcp("0"), True, [head_step.format(f="p5.jcp", s="0.0")]),
    # A file cut in its data lacks the closing line too.
    ("jcp cut", 13, "p6.jcp", jcp(n=25).replace("## END=\n", ""), True,
     ["Warning! The data file p6.jcp holds 25 points where its ## NPOINTS promises 40",
      "Error reading a profile JCP-DATA file: end of file!"]),
    ("jcp whole", 13, "p7.jcp", jcp(), False, []),
]


def layouts_case():
    for k, (name, ins, data, textual, stops, wanted) in enumerate(LAYOUTS):
        d = fresh(f"{k:02d}_" + re.sub(r"[^a-z0-9]+", "_", name))
        copy_example(d, "brucite.pcr")
        pcr = os.path.join(d, "brucite.pcr")
        set_cycles(pcr, 1)
        set_ins(pcr, ins)
        open(os.path.join(d, data), "w").write(textual)
        before = open(pcr, "rb").read()
        r = run(d, ["brucite", data])
        screen = r.stdout
        for w in wanted:
            ref.check(w in screen, f"{name}: '{w}' on the screen:\n{screen[-1500:]}")
        ref.check(r.returncode in (0, 1), f"{name}: status {r.returncode} (a crash?)\n{r.stderr[-500:]}")
        if stops:
            ref.check(r.returncode == 1, f"{name}: the run stops (status {r.returncode})")
            ref.check(open(pcr, "rb").read() == before, f"{name}: the control file is left as it was")
            ref.check("CYCLE:" not in screen, f"{name}: stopped before the cycles")
        else:
            ref.check("CYCLE:" in screen, f"{name}: the pattern is refined\n{screen[-1500:]}")
        if not wanted:
            ref.check("Warning!" not in screen and "zero-count rule" not in screen, f"{name}: no warning")
        ref.check("Points with a zero" not in screen or any("zero-count" in w for w in wanted),
                  f"{name}: no zero-count line")
        ref.check(not tmp_files(d), f"{name}: temporary files left: {tmp_files(d)}")


def update_case():
    chi2_line = "! Current global Chi2 (Bragg contrib.) = "
    for name, head_chi2, large, rewritten in (("no Chi2 line", None, False, True),
                                              ("no Chi2 line, counts x 1e9", None, True, False),
                                              ("Chi2 line below 1e-4", "0.00005", True, True),
                                              ("Chi2 line far below", "1.0000", True, False)):
        d = fresh(re.sub(r"[^a-z0-9]+", "_", name))
        copy_example(d, "brucite.pcr")
        pcr = os.path.join(d, "brucite.pcr")
        set_cycles(pcr, 8)
        text = open(pcr).read()
        ref.check(chi2_line not in text, "the example's head gives no Chi2")
        if large:
            # The scale and the background start a billion times larger too.
            lines = text.split("\n")
            k = next(i for i, l in enumerate(lines) if l.startswith("!  Scale")) + 1
            lines[k] = "  1.0E+09" + lines[k][9:]
            k = next(i for i, l in enumerate(lines) if l.startswith("!   Background coefficients")) + 1
            lines[k] = "    5.00E+10" + lines[k][12:]
            text = "\n".join(lines)
            open(pcr, "w").write(text)
        if head_chi2 is not None:
            first, rest = text.split("\n", 1)
            text = f"{first}\n{chi2_line}{head_chi2}\n{rest}"
            open(pcr, "w").write(text)
        # Counts and their variances a billion times larger: Chi2 as well.
        with open(os.path.join(examples, "brucite", "brucite.xy")) as f, open(os.path.join(d, "brucite.xy"), "w") as o:
            for line in f:
                w = line.split()
                try:
                    scale = 1e9 if large else 1.0
                    o.write(f"{float(w[0]):.4f} {float(w[1]) * scale:.6e}\n" if len(w) == 2 else line)
                except ValueError:
                    o.write(line)
        r = run(d, ["brucite", "brucite.xy"])
        ref.check(r.returncode == 0, f"{name}: status {r.returncode}\n{r.stdout[-1500:]}")
        summary = open(os.path.join(d, "brucite.sum")).read()
        final = float(re.search(r" => Rp:.*Chi2:\s*(\S+)", summary).group(1))
        ref.check((final > 1.2e8) == large, f"{name}: the final Chi2 {final} is {'above' if large else 'below'} 1.2e8")
        after = open(pcr).read()
        new = os.path.join(d, "brucite.new")
        if rewritten:
            ref.check(after != text and chi2_line in after, f"{name}: the control file is rewritten with its Chi2")
            ref.check(not os.path.exists(new), f"{name}: no brucite.new")
            ref.check("not saved to the current PCR file" not in r.stdout, f"{name}: no warning of parameters not saved")
        else:
            ref.check(after == text, f"{name}: the control file keeps its text")
            ref.check(os.path.exists(new), f"{name}: the refined file goes to brucite.new")
            ref.check("not saved to the current PCR file" in r.stdout, f"{name}: the screen says why")


{"cpu": cpu_case, "messages": messages_case, "interrupt": interrupt_case, "layouts": layouts_case,
 "update": update_case}[case]()
shutil.rmtree(work, ignore_errors=True)
ref.finish()
