"""yelbrick end to end on generated numors of the banana layout (PL2, one
curved bank of cells): plain, compress'ed and gzipped numors, the grouping
modes, labels, limits, the information table and bad input, the sums
against numpy."""
import gzip
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

import telk_reference as ref

np = ref.require("numpy")
sys.path.insert(0, os.path.join(os.environ["TELK_SOURCE_DIR"], "scripts", "generate", "numor-fixtures"))
import make_numor_fixtures as mk  # noqa: E402

EXE = ref.driver()
NCELLS = 60
START = 5.0  # first 2theta
STEP = 0.2   # the reader's step for numors below 102577
rng = np.random.default_rng(58)


def numor_text(numor, temp, monitor, time, cells):
    n = mk.Numor()
    a1, _ = mk.header_text("PL2", "exp58", "tester")
    n.R(numor)
    n.A(a1)
    n.A("%-80s" % ("run %d at %.1f K" % (numor, temp)))
    n.S()
    fv = [0.0] * 50
    fv[0], fv[1], fv[2] = monitor, time, START
    fv[14], fv[15], fv[16] = temp + 0.5, temp - 0.2, temp
    fv[17] = 2.52
    n.F(fv)
    n.F([float(c) for c in cells])
    n.I([0] * 31)
    return n.text()


def make_set(folder, numors, temps=None, packed=None):
    """Numor files; packed maps numor -> 'Z' or 'gz'.  Returns the data."""
    packed = packed or {}
    data = {}
    for i, nm in enumerate(numors):
        t = temps[i] if temps else 300.0
        mon = float(rng.integers(20000, 40000))
        tim = float(rng.integers(50, 90))
        cells = rng.integers(0, 5000, NCELLS).astype(float)
        data[nm] = dict(temp=t, mon=mon, time=tim, cells=cells)
        body = numor_text(nm, t, mon, tim, cells).encode()
        name = Path(folder) / ("%06d" % nm)
        kind = packed.get(nm)
        if kind == "gz":
            Path(str(name) + ".gz").write_bytes(gzip.compress(body))
        elif kind == "Z":
            name.write_bytes(body)
            subprocess.run(["compress", "-f", str(name)], check=True)
        else:
            name.write_bytes(body)
    return data


def run(cwd, *args, stdin="\n"):
    p = subprocess.run([EXE, *args], cwd=cwd, input=stdin, capture_output=True, text=True, timeout=60)
    return p.returncode, p.stdout + p.stderr


def read_xys(path):
    rows = []
    for line in Path(path).read_text().splitlines():
        w = line.split()
        if len(w) == 3:
            try:
                rows.append([float(v) for v in w])
            except ValueError:
                pass
    return np.array(rows)


def expected(data, numors, norm=None):
    counts = sum(data[n]["cells"] for n in numors)
    mon = sum(data[n]["mon"] for n in numors)
    f = norm / mon if norm else 1.0
    x = START + STEP * np.arange(NCELLS)
    return x, counts * f, np.sqrt(counts) * f


def close(a, b, tol):
    return a.shape == b.shape and np.allclose(a, b, rtol=tol, atol=tol)


root = Path(tempfile.mkdtemp(prefix="yelbrick_"))
try:
    data_dir = root / "data-1 runs"
    data_dir.mkdir()
    numors = [n for n in range(1200, 1211) if n != 1203]
    data = make_set(data_dir, numors, packed={1205: "Z", 1207: "gz"})

    # Adding all: missing, compressed and gzipped numors; monitor normalisation.
    w = root / "add"
    w.mkdir()
    rc, out = run(w, "-ins", "PL2", "-dir", str(data_dir), "-num", "1200", "1210", "-cod", "ni", "-add",
                  "-nor", "10000")
    ref.check(rc == 0, "adding run ended with %d:\n%s" % (rc, out))
    ref.check(out.count("doesn't exist") == 1 and "001203" in out, "one missing numor named:\n" + out)
    x, y, s = expected(data, numors, 10000.0)
    got = read_xys(w / "ni_0001.xys")
    ref.check(close(got[:, 0], x, 1e-4), "2theta of the sum")
    ref.check(close(got[:, 1], y, 1e-3), "counts of the sum against numpy")
    ref.check(close(got[:, 2], s, 1e-3), "sigmas of the sum against numpy")
    ref.check(not list(w.glob("00*")), "no unpacked numor left in the working folder")
    ref.check(not list(Path(tempfile.gettempdir()).glob("yelbrick_pl2_001205*")), "scratch copy removed")
    ref.check("Program Yelbrick finished normally" in (w / "yelbrick.log").read_text(), "log end line")

    # One file per numor: ten files and the buffer file listing them.
    w = root / "each"
    w.mkdir()
    rc, out = run(w, "-ins", "PL2", "-dir", str(data_dir), "-num", "1200", "1210", "-cod", "ni")
    names = ["ni_%06d.xys" % n for n in numors]
    ref.check(rc == 0 and all((w / n).exists() for n in names), "one file per numor:\n" + out)
    ref.check((w / "ni.buf").read_text().split() == names, "buffer file lists the ten files")
    for n in (1205, 1207):
        _, yy, _ = expected(data, [n])
        ref.check(close(read_xys(w / ("ni_%06d.xys" % n))[:, 1], yy, 1e-4), "unpacked numor %d read" % n)

    # Blocks of three: three files, the incomplete last block logged.
    w = root / "blocks"
    w.mkdir()
    rc, out = run(w, "-ins", "PL2", "-dir", str(data_dir), "-num", "1200", "1210", "-add", "N", "3", "-cod", "b")
    files = sorted(p.name for p in w.glob("b_*.xys"))
    ref.check(files == ["b_0001.xys", "b_0002.xys", "b_0003.xys"], "three files of three: %s" % files)
    _, yy, _ = expected(data, numors[3:6])
    ref.check(close(read_xys(w / "b_0002.xys")[:, 1], yy, 1e-4), "second block sums numors 4-6")
    log = (w / "yelbrick.log").read_text()
    ref.check("Numor 001210 is not written" in log, "incomplete block numor logged")

    # Negative step: the multiples of 3 are skipped.
    w = root / "skip"
    w.mkdir()
    rc, out = run(w, "-ins", "PL2", "-dir", str(data_dir), "-num", "1200", "1210", "-3", "-cod", "s")
    got = sorted(int(p.stem.split("_")[1]) for p in w.glob("s_*.xys"))
    ref.check(got == [n for n in numors if n % 3], "multiples of 3 skipped: %s" % got)

    # Zero shift: the whole shifted pattern is written.
    w = root / "zero"
    w.mkdir()
    rc, out = run(w, "-ins", "PL2", "-dir", str(data_dir), "-num", "1201", "-cod", "z", "-zer", "2.53")
    got = read_xys(w / "z_001201.xys")
    ref.check(len(got) == NCELLS and abs(got[0, 0] - (START + 2.53)) < 1e-4, "shifted pattern kept whole")

    # Temperature windows centred at 10, 11 and 12 K.
    tdir = root / "temps"
    tdir.mkdir()
    tn = [2001, 2002, 2003, 2004, 2005]
    tdata = make_set(tdir, tn, temps=[10.0, 10.3, 11.2, 12.0, 10.5])
    w = root / "twin"
    w.mkdir()
    rc, out = run(w, "-ins", "PL2", "-dir", str(tdir), "-num", "2001", "2004", "-add", "T", "0.5", "-cod", "t")
    files = sorted(p.name for p in w.glob("t_*.xys"))
    ref.check(rc == 0 and files == ["t_0001.xys", "t_0002.xys", "t_0003.xys"], "three windows: %s\n%s" % (files, out))
    _, yy, _ = expected(tdata, [2003])
    ref.check(close(read_xys(w / "t_0002.xys")[:, 1], yy, 1e-4), "window at 11 K holds 11.2 K")
    # 10.5 K lies exactly on the edge of the windows at 10 and 11 K: in none of them.
    w = root / "tedge"
    w.mkdir()
    rc, out = run(w, "-ins", "PL2", "-dir", str(tdir), "-num", "2001", "2005", "-add", "T", "0.5", "-cod", "t")
    ref.check(rc != 0 and not list(w.glob("t_*.xys")) and "weren't selected" in out and
              "Numor: 002005  Interval:     0" in out, "a numor on a window edge ends the run:\n%s" % out)

    # Temperature labels.
    w = root / "label"
    w.mkdir()
    rc, out = run(w, "-ins", "PL2", "-dir", str(tdir), "-num", "2001", "2002", "-lab", "T", "-cod", "ab")
    ref.check(sorted(p.name for p in w.glob("ab_*")) == ["ab_002001_10p0K.xys", "ab_002002_10p3K.xys"],
              "temperature labels: %s" % sorted(p.name for p in w.glob("*")))

    # An instruction file: two commands, the first over three lines; a comment ends it.
    w = root / "file"
    w.mkdir()
    (w / "instr.txt").write_text('-ins PL2 &\n-dir "%s" &\n -num 1201 -cod f1\n-ins PL2 -dir "%s" -num 1202 -cod f2\n'
                                 '# end\n-ins PL2 -dir "%s" -num 1204 -cod f3\n' % (data_dir, data_dir, data_dir))
    rc, out = run(w, "-fil", "instr.txt")
    ref.check(rc == 0 and (w / "f1_001201.xys").exists() and (w / "f2_001202.xys").exists()
              and not (w / "f3_001204.xys").exists(), "instruction file of two commands:\n" + out)
    ref.check("Number of processed lines:  2" in out, "two commands counted")
    # A file whose only command ends in "&" at its end holds no command.
    (w / "open.txt").write_text('-ins PL2 -dir "%s" -num 1205 -cod f5 &\n' % data_dir)
    rc, out = run(w, "-fil", "open.txt")
    ref.check(rc != 0 and " Problems reading the instructions to run the program!" in out
              and not (w / "f5_001205.xys").exists(), "unfinished command at the end of the file:\n" + out)

    # Time normalisation reaches the detector-bank kind: with every frame's
    # monitor ten times its time, -tor 100 equals -nor 1000.
    bdir = root / "bank"
    bdir.mkdir()
    n = mk.Numor()
    a1, _ = mk.header_text("PL1", "exp58", "tester")
    n.R(4101)
    n.A(a1)
    n.A("%-80s" % "bank run")
    n.S()
    iv = [0] * 31
    nframes, ndet = 4, 3
    iv[3], iv[4], iv[6], iv[23] = 1, 1, nframes, ndet
    n.F([0.0] * 45 + [300.0] * 5)
    n.I(iv)
    frames = []
    for f in range(nframes):
        mon = int(rng.integers(2000, 6000))
        frames += [mon, mon * 100, 20000 + 100 * f] + [int(v) for v in rng.integers(10, 900, ndet)]
    n.I(frames)
    (bdir / "004101").write_text(n.text())
    outs = {}
    for opt, val in (("-nor", "1000"), ("-tor", "100")):
        w = root / ("bank" + opt)
        w.mkdir()
        rc, out = run(w, "-ins", "PL1", "-dir", str(bdir), "-num", "4101", "-cod", "k", opt, val)
        ref.check(rc == 0, "%s run:\n%s" % (opt, out))
        outs[opt] = read_xys(w / "k_004101.xys")
    ref.check(len(outs["-nor"]) > 0 and close(outs["-nor"], outs["-tor"], 1e-4),
              "time and monitor normalisation agree on the detector bank")

    # Information run.
    w = root / "info"
    w.mkdir()
    rc, out = run(w, "-ins", "PL2", "-dir", str(data_dir), "-num", "1200", "1202", "-inf")
    inf = (w / "info_data_PL2.inf").read_text().splitlines()
    ref.check(inf[0].startswith("  INFORMATION ABOUT NUMORS 001200 TO 001202 FROM PL2"), "info heading: " + inf[0])
    rows = [l for l in inf if l[:8].strip().isdigit()]
    ref.check(len(rows) == 3, "three numor lines")
    r = rows[0]
    ref.check(abs(float(r[76:84]) - data[1200]["time"]) < 0.01 and abs(float(r[84:96]) - data[1200]["mon"]) < 0.1,
              "time and monitor of the table: " + r)
    ref.check(abs(float(r[112:120]) - 300.0) < 0.01 and abs(float(r[120:132]) - 2.52) < 1e-4, "Tsample, wavelength")

    # Information run on a single-crystal numor: the scan limits and the
    # wavelength of the library's expectation file.
    sdir = root / "sx"
    sdir.mkdir()
    lib_data = Path(os.environ["TELK_SOURCE_DIR"]) / "lib" / "io" / "instrument_data" / "tests" / "data"
    shutil.copy(lib_data / "sl1.num", sdir / "004711")
    exp = {l.split("\t")[0]: l.split("\t")[1] for l in (lib_data / "sl1.expect").read_text().splitlines() if "\t" in l}
    w = root / "sxinfo"
    w.mkdir()
    rc, out = run(w, "-ins", "SL1", "-dir", str(sdir), "-num", "4711", "-inf")
    rows = [l for l in (w / "info_data_SL1.inf").read_text().splitlines() if l[:8].strip() == "4711"]
    ref.check(rc == 0 and len(rows) == 1, "single-crystal information line:\n" + out)
    if rows:
        r = rows[0]
        got = [float(r[76 + 8 * i:84 + 8 * i]) for i in range(3)] + [float(r[102 + 8 * i:110 + 8 * i]) for i in range(3)]
        want = [float(v) for v in exp["hmin"].split()] + [float(v) for v in exp["hmax"].split()]
        ref.check(np.allclose(got, want, atol=0.006), "scan limits %s against %s" % (got, want))
        ref.check(abs(float(r[154:166]) - float(exp["wave"])) < 1e-4, "single-crystal wavelength: " + r)

    # Bad input: one message, non-zero status, older files intact.
    w = root / "bad"
    w.mkdir()
    (w / "keep.xys").write_text("old\n")
    cases = [
        (["-ins", "PL2", "-dir", str(data_dir), "-num", "1200", "1210", "0", "-cod", "keep"], "cannot be 0"),
        (["-ins", "PL2", "-dir", str(data_dir), "-num", "1200", "-fmt", "7", "-cod", "keep"], "(7;"),
        (["-ins", "PL2", "-dir", str(data_dir), "-num", "1200", "-dex", "7", "200"], "Detector number 200"),
        (["-ins", "PL2", "-dir", str(data_dir), "-num", "1200", "-cex", "6401"], "Cell number 6401"),
        (["-ins", "PL2", "-dir", str(data_dir), "-num", "0", "5"], "Numors numbers are not valid!"),
        (["-ins", "PL2", "-dir", str(data_dir), "-num", "1", "2", "3", "4", "5"],
         "The number of blocks for Numors are wrong!"),
        (["-ins", "PL2", "-dir", str(root / "nowhere"), "-num", "1200"], "doesn't exist!"),
        (["-ins", "PL2", "-dir", str(data_dir), "-num", "1200", "-add", "x", "3"], "-add T dT  or -add N n"),
        (["-ins", "PL2", "-dir", str(data_dir), "-num", "1200", "1210", "-add", "N", "20", "-cod", "keep"],
         "No complete block of 20 numors"),
        (["-ins", "SL1", "-dir", str(sdir), "-num", "4711"], "holds 16 pixels in 4 frames; the detector has 32 x 32"),
        (["-fil", "missing.txt"], "File with instructions to run the program not found!"),
        (["-ins", "PL2", "-dir", str(data_dir), "-num", "1200", "-bogus"], " Command line: -bogus"),
    ]
    for args, msg in cases:
        rc, out = run(w, *args)
        ref.check(rc != 0 and msg in out, "%s: status %d, message %r missing:\n%s" % (args, rc, msg, out[-600:]))
    ref.check((w / "keep.xys").read_text() == "old\n", "older file intact")
    # A garbled count line (55 555 555 text lines in a 17 KB numor) is refused
    # before it sizes anything: the run stays well inside 512 MB.
    pl4 = Path(os.environ["TELK_SOURCE_DIR"], "lib", "io", "instrument_data", "tests", "data", "pl4.num")
    lines = pl4.read_text().split("\n")
    lines[3] = "      8055555555"
    (w / "009999").write_text("\n".join(lines))

    def small_memory():
        import resource
        resource.setrlimit(resource.RLIMIT_AS, (512 << 20, 512 << 20))

    p = subprocess.run([EXE, "-ins", "PL4", "-dir", ".", "-num", "9999", "9999", "-cod", "x"], cwd=w, input="\n",
                       capture_output=True, text=True, timeout=60, preexec_fn=small_memory)
    ref.check(p.returncode == 1 and "does not correspond with PL4 Format" in p.stdout,
              "garbled count line: status %d\n%s%s" % (p.returncode, p.stdout[-600:], p.stderr[-300:]))
    # End of input at the final prompt ends the program too.
    rc, out = run(w, stdin="")
    ref.check(rc == 0 and "YELBRICK PROGRAM" in out, "help screen without arguments")
finally:
    shutil.rmtree(root, ignore_errors=True)
ref.finish()
