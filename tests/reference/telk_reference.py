"""Support for reference tests run with Debian's /usr/bin/python3.

A test script does:

    import telk_reference as ref
    np = ref.require("numpy")            # skipped (exit 77) when missing
    out = ref.run_driver(["case", "1"])  # stdout of the C++ driver
    ref.check(abs(a - b) < 1e-6, "what differed")
    ref.finish()                         # exit 0 or 1 with a summary line
"""
import importlib
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
_failures = []
_checks = 0
_skipped = []  # sections passed over for a missing package

# Work directories the test makes with tempfile.mkdtemp: removed when it
# passes, kept for a look when it fails.
_work_dirs = []
_mkdtemp = tempfile.mkdtemp


def _recorded_mkdtemp(*a, **k):
    path = _mkdtemp(*a, **k)
    _work_dirs.append(path)
    return path


tempfile.mkdtemp = _recorded_mkdtemp


def driver():
    if len(sys.argv) < 2 or sys.argv[1] == "-":
        raise SystemExit("no driver given")
    return sys.argv[1]


def args():
    return sys.argv[2:]


def require(*names):
    """Import the named modules; skip the test when one is missing."""
    mods = []
    for name in names:
        try:
            mods.append(importlib.import_module(name))
        except Exception as exc:  # ImportError or a broken install
            print(f"SKIP: reference package '{name}' is not available ({exc})")
            sys.exit(SKIP)
    return mods[0] if len(mods) == 1 else tuple(mods)


def optional(name, section, package):
    """Import a module that one section of a test needs; when it is missing the
    section is skipped with a line naming the Debian package, never silently."""
    try:
        return importlib.import_module(name)
    except Exception as exc:  # ImportError or a broken install
        print(f"SKIPPED: {section}: {package} is not installed ({exc})")
        _skipped.append(section)
        return None


def output_switches(pcr_text, **switches):
    """A control file's text with output switches of its "!Ipr Ppl Ioc Mat"
    line set by name (Prf=3, Hkl=2, ...)."""
    lines = pcr_text.split("\n")
    for i, l in enumerate(lines[:-1]):
        if l.startswith("!Ipr Ppl Ioc Mat"):
            names = l[1:].split()
            w = lines[i + 1].split()
            for k, v in switches.items():
                w[names.index(k)] = str(v)
            lines[i + 1] = "".join(f"{v:>4}" for v in w)
    return "\n".join(lines)


def run_driver(argv=(), stdin=None, check=True):
    """Run the C++ driver with the given arguments; return its stdout as text."""
    res = subprocess.run([driver(), *map(str, argv)], input=stdin,
                         capture_output=True, text=True)
    if check and res.returncode != 0:
        print(res.stdout)
        print(res.stderr, file=sys.stderr)
        raise SystemExit(f"driver failed with status {res.returncode}")
    return res.stdout


def run_cfityk(cfityk, script, work):
    """Run the cfityk script lines in work; return its stdout and the areas
    it printed as "area", index, value lines, by index."""
    path = os.path.join(work, "script.fit")
    with open(path, "w") as f:
        f.write("\n".join(script) + "\nquit\n")
    res = subprocess.run([cfityk, "-q", path], stdin=subprocess.DEVNULL, capture_output=True, text=True, cwd=work,
                         timeout=120)
    areas = {}
    for line in res.stdout.splitlines():
        w = line.replace(",", " ").split()
        if len(w) == 3 and w[0] == "area":
            areas[int(w[1])] = float(w[2])
    return res.stdout, areas


def load_xy(path):
    """The (x, y) rows of a pattern file as a numpy array: the lines whose
    first two words are numbers (headers and notes are passed over)."""
    import numpy as np
    rows = []
    for line in open(path):
        w = line.split()
        try:
            rows.append((float(w[0]), float(w[1])))
        except (ValueError, IndexError):
            continue
    return np.array(rows)


def data_dir():
    return os.environ.get("TELK_TEST_DATA_DIR", ".")


def check(cond, message):
    global _checks
    _checks += 1
    if not cond:
        _failures.append(message)
        if len(_failures) <= 50:
            print("FAIL:", message)
    return cond


def finish():
    """Exit 0 when every check passed, 1 when one failed or none was made; a
    run whose every section was skipped for a missing package is skipped."""
    failed = len(_failures)
    print(f"{_checks - failed} passed, {failed} failed")
    if _checks == 0:
        if _skipped:
            print("SKIP: every section was skipped")
            sys.exit(SKIP)
        print("FAIL: nothing was checked")
        failed = 1
    if not failed:
        for path in _work_dirs:
            shutil.rmtree(path, ignore_errors=True)
    sys.exit(1 if failed else 0)


def compare_pictures(names, new_dir, committed_dir, crop_bottom=0):
    """Each new_dir/<name>.png against committed_dir/<name>.png with the kit's
    tolerance: channels within 8 on 99.5 % of the pixels (the lowest
    crop_bottom rows left out).  TELK_KEEP_PICTURES names a folder that
    receives the new pictures, for a look or to commit them."""
    Image, ImageChops = require("PIL.Image", "PIL.ImageChops")
    keep = os.environ.get("TELK_KEEP_PICTURES")
    for n in names:
        path = os.path.join(new_dir, n + ".png")
        if not check(os.path.exists(path), f"no picture {n}"):
            continue
        if keep:
            os.makedirs(keep, exist_ok=True)
            shutil.copy(path, keep)
        new = Image.open(path).convert("RGB")
        old = Image.open(os.path.join(committed_dir, n + ".png")).convert("RGB")
        if not check(new.size == old.size, f"{n}: size {new.size}, committed {old.size}"):
            continue
        box = (0, 0, new.size[0], new.size[1] - crop_bottom)
        diff = ImageChops.difference(new.crop(box), old.crop(box))
        bad = sum(1 for p in diff.getdata() if max(p) > 8)
        check(bad <= 0.005 * (box[2] * box[3]), f"{n}: {bad} pixels differ by more than 8")
