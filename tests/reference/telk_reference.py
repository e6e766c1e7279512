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
    failed = len(_failures)
    print(f"{_checks - failed} passed, {failed} failed")
    if not failed:
        for path in _work_dirs:
            shutil.rmtree(path, ignore_errors=True)
    sys.exit(1 if failed else 0)
