"""The result files of a zdvk run replace the earlier ones as one set.

signals: brucite with every result file it can write (CIFs, .fou, .hkl,
         .sub, .sym, .prf, scene and VESTA files, the listing and the
         summary) over an earlier set marked as old, interrupted by SIGINT,
         SIGTERM, SIGHUP and SIGQUIT at 13 moments each, spread over the
         cycles and packed around the final writes.  After every run the
         set is the whole old one (the control file as it was) or the whole
         new one, and no temporary file is left.
early:   runs that stop before their first cycle (a missing data file, a
         broken control file) leave the earlier listing and summary.
folder:  a summary that cannot replace its old copy (a folder of that name)
         ends the run with a non-zero status and replaces no file of the
         earlier set, the control file included.
"""
import os
import shutil
import signal
import subprocess
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

import telk_reference as ref

zdvk = ref.driver()
case = ref.args()[0]
examples = os.path.join(os.environ["TELK_SOURCE_DIR"], "examples", "brucite")
work = tempfile.mkdtemp(prefix=f"result-set-{case}-")
CODE = "brucite_aniso_size"
MARK = "\n<earlier set>\n"


switches = ref.output_switches


def prepare(d, ncy):
    os.makedirs(d)
    for f in (CODE + ".pcr", "brucite.xy"):
        shutil.copy(os.path.join(examples, f), d)
    p = os.path.join(d, CODE + ".pcr")
    text = open(p).read()
    text = switches(text, Ipr=2, Rpa=-1, Sym=1, Hkl=1, Fou=2, Ana=0)
    lines = text.split("\n")
    k = next(i for i, l in enumerate(lines) if l.startswith("!NCY")) + 1
    w = lines[k].split()
    w[0], w[1] = str(ncy), "0.00"
    lines[k] = " " + "  ".join(w)
    open(p, "w").write("\n".join(lines))


def snapshot(d):
    return {f: open(os.path.join(d, f), "rb").read() for f in sorted(os.listdir(d))}


def run(d, timeout=120):
    return subprocess.run([zdvk, CODE, "brucite.xy"], cwd=d, capture_output=True, text=True, timeout=timeout)


def temporaries(d, names):
    """Files that are not of the set: temporary files left behind."""
    return sorted(set(os.listdir(d)) - set(names))


def earlier_set(ncy):
    """A directory after one complete run, every result file marked as old."""
    d = os.path.join(work, "earlier")
    prepare(d, ncy)
    t0 = time.monotonic()
    r = run(d)
    took = time.monotonic() - t0
    ref.check(r.returncode == 0, f"the complete run: status {r.returncode}: {r.stdout[-800:]}")
    inputs = {CODE + ".pcr", "brucite.xy"}
    results = sorted(set(os.listdir(d)) - inputs)
    for f in results:
        with open(os.path.join(d, f), "ab") as o:
            o.write(MARK.encode())
    return d, results, took


def signals_case():
    old_dir, results, took = earlier_set(30)
    ref.check(len(results) >= 10, f"the fixture writes a set of files: {results}")
    old = snapshot(old_dir)
    sigs = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT)
    # Over the run, and packed around its end, where the final files are written.
    spread = [took * f for f in (0.05, 0.2, 0.4, 0.6, 0.8)]
    end = [took * f for f in (0.9, 0.94, 0.97, 0.99, 1.0, 1.01, 1.03, 1.08)]
    moments = [(s, t) for s in sigs for t in spread + end]

    def one(k):
        sig, delay = moments[k]
        d = os.path.join(work, f"run{k:02d}")
        shutil.copytree(old_dir, d)
        p = subprocess.Popen([zdvk, CODE, "brucite.xy"], cwd=d, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(delay)
        p.send_signal(sig)
        status = p.wait(timeout=120)
        return sig, delay, status, d

    outcomes = {"old": 0, "new": 0}
    with ThreadPoolExecutor(max_workers=4) as pool:
        for sig, delay, status, d in pool.map(one, range(len(moments))):
            what = f"{sig.name} at {delay:.3f} s"
            ref.check(status in (-sig, 0), f"{what}: status {status}")
            ref.check(not temporaries(d, old), f"{what}: temporary files left: {temporaries(d, old)}")
            now = snapshot(d)
            ref.check(set(now) == set(old), f"{what}: files {sorted(set(now) ^ set(old))} came or went")
            marked = [f for f in results if f in now and now[f].endswith(MARK.encode())]
            if len(marked) == len(results):
                outcomes["old"] += 1
                ref.check(now[CODE + ".pcr"] == old[CODE + ".pcr"], f"{what}: the control file changed")
            else:
                outcomes["new"] += 1
                ref.check(not marked, f"{what}: a mixed set, still old: {marked}")
                ref.check(b"=> END" not in now[CODE + ".out"] or status == 0, f"{what}: a finished listing")
            shutil.rmtree(d)
    ref.check(outcomes["old"] > 0, f"some runs were interrupted: {outcomes}")
    print(f"{len(moments)} interrupted runs: {outcomes}")


def early_case():
    old_dir, results, _ = earlier_set(2)
    old = snapshot(old_dir)
    # A missing data file, then a control file cut after its first lines.
    d = os.path.join(work, "nodata")
    shutil.copytree(old_dir, d)
    r = subprocess.run([zdvk, CODE, "nodata.xy"], cwd=d, capture_output=True, text=True, timeout=60)
    ref.check(r.returncode == 1 and "nodata.xy" in r.stdout, f"missing data: status {r.returncode}: {r.stdout[-600:]}")
    ref.check(snapshot(d) == old, f"missing data: files changed: {[f for f in old if snapshot(d).get(f) != old[f]]}")
    d = os.path.join(work, "cut")
    shutil.copytree(old_dir, d)
    pcr = os.path.join(d, CODE + ".pcr")
    cut = "\n".join(open(pcr).read().split("\n")[:12]) + "\n"
    open(pcr, "w").write(cut)
    r = run(d)
    ref.check(r.returncode == 1, f"cut control file: status {r.returncode}")
    now = snapshot(d)
    ref.check(all(now[f] == old[f] for f in results), "cut control file: an earlier result file changed")
    ref.check(not temporaries(d, old), f"cut control file: temporary files left: {temporaries(d, old)}")


def folder_case():
    old_dir, results, _ = earlier_set(2)
    d = os.path.join(work, "folder")
    shutil.copytree(old_dir, d)
    os.remove(os.path.join(d, CODE + ".sum"))
    os.mkdir(os.path.join(d, CODE + ".sum"))
    old = {f: v for f, v in snapshot_files(d).items()}
    r = run(d)
    ref.check(r.returncode != 0, f".sum a folder: status {r.returncode}: {r.stdout[-600:]}")
    ref.check("Error writing a result file" in r.stdout and CODE + ".sum" in r.stdout, f"the failure said: {r.stdout[-600:]}")
    now = snapshot_files(d)
    ref.check(now == old, f".sum a folder: files changed: {sorted(f for f in set(now) | set(old) if now.get(f) != old.get(f))}")
    ref.check(os.path.isdir(os.path.join(d, CODE + ".sum")), "the folder stays")


def snapshot_files(d):
    return {f: open(os.path.join(d, f), "rb").read() for f in sorted(os.listdir(d)) if os.path.isfile(os.path.join(d, f))}


{"signals": signals_case, "early": early_case, "folder": folder_case}[case]()
shutil.rmtree(work, ignore_errors=True)
ref.finish()
