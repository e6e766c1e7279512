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
limit:   a file-size limit of 64 KiB (ulimit -f 64): a message, status 1,
         the earlier set kept and no temporary file left.
killed:  a run killed by SIGKILL leaves its temporary files; the next run
         removes them, and no file of the user's that looks like one.
special: a summary that is a pipe (read by another program) and, as root, a
         reflection file that is the null device stay what they are and are
         written into.
links:   a control file that is a symbolic link is refined through the link;
         a listing with a second name (a hard link) is replaced, the other
         name keeps the earlier listing and the run says so.
edited:  a control file saved again by the user during the run is kept; the
         refined one goes to the .new file and the run says so.
faults:  a temporary file that cannot be made, a rename and a folder sync
         that fail (injected): status 1, a message, the earlier set kept.
"""
import os
import re
import resource
import shutil
import signal
import stat
import subprocess
import tempfile
import threading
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


def run(d, timeout=120, **kw):
    return subprocess.run([zdvk, CODE, "brucite.xy"], cwd=d, capture_output=True, text=True, timeout=timeout, **kw)


# The temporary files of a run: "<target>.~<pid>-<host>-<six characters>.tmp" (or .old).
TEMP = re.compile(r"^(.+)\.~(\d+)-([0-9a-f]{8})-([A-Za-z0-9]{6})\.(tmp|old)$")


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


def limit_case():
    old_dir, results, _ = earlier_set(2)
    d = os.path.join(work, "limit")
    shutil.copytree(old_dir, d)
    old = snapshot(d)

    def limit():
        resource.setrlimit(resource.RLIMIT_FSIZE, (64 * 1024, 64 * 1024))

    r = run(d, preexec_fn=limit)
    ref.check(r.returncode == 1, f"status {r.returncode} (a signal when negative): {r.stdout[-600:]}")
    ref.check("Error writing a result file" in r.stdout and "the file-size limit of 65536 bytes is reached" in r.stdout,
              f"the failure said: {r.stdout[-600:]}")
    ref.check(snapshot(d) == old, f"files changed: {sorted(f for f in set(snapshot(d)) | set(old) if snapshot(d).get(f) != old.get(f))}")


def killed_case():
    old_dir, results, took = earlier_set(30)
    d = os.path.join(work, "killed")
    shutil.copytree(old_dir, d)
    # The run starts where the complete one did (its rewritten file would
    # converge at once, and the run end before the kill).
    prepare(os.path.join(work, "killed-start"), 30)
    shutil.copy(os.path.join(work, "killed-start", CODE + ".pcr"), d)
    old = snapshot(d)
    p = subprocess.Popen([zdvk, CODE, "brucite.xy"], cwd=d, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(took * 0.5)
    p.kill()
    p.wait(timeout=60)
    left = temporaries(d, old)
    ref.check(left and all(TEMP.match(f) for f in left), f"the killed run left its temporary files: {left}")
    if not left:
        return
    # Names of the user's that look like them: kept.
    m = TEMP.match(left[0])
    mine = [CODE + ".out.tmp", CODE + ".pcr.40XNgE", f"{m.group(1)}.~{os.getpid()}-{m.group(3)}-{m.group(4)}.tmp"]
    for f in mine:
        open(os.path.join(d, f), "w").write("the user's\n")
    r = run(d)
    ref.check(r.returncode == 0, f"the next run: status {r.returncode}: {r.stdout[-600:]}")
    ref.check(temporaries(d, list(old) + mine) == [], f"left after the next run: {temporaries(d, list(old) + mine)}")
    ref.check(all(open(os.path.join(d, f)).read() == "the user's\n" for f in mine), "the user's files are kept")


def special_case():
    old_dir, results, _ = earlier_set(2)
    d = os.path.join(work, "special")
    shutil.copytree(old_dir, d)
    summary = open(os.path.join(d, CODE + ".sum"), "rb").read()
    os.remove(os.path.join(d, CODE + ".sum"))
    os.mkfifo(os.path.join(d, CODE + ".sum"))
    device = CODE + ".fou" if os.geteuid() == 0 and CODE + ".fou" in results else None
    if device:
        os.remove(os.path.join(d, device))
        os.mknod(os.path.join(d, device), 0o666 | stat.S_IFCHR, os.makedev(1, 3))
    # The program reading the pipe: there before the run writes, reads until the run ends.
    fd = os.open(os.path.join(d, CODE + ".sum"), os.O_RDONLY | os.O_NONBLOCK)
    os.set_blocking(fd, True)
    got, done = [], threading.Event()

    def reader():
        while True:
            b = os.read(fd, 65536)
            if b:
                got.append(b)
            elif done.is_set():
                return
            else:
                time.sleep(0.01)

    t = threading.Thread(target=reader)
    t.start()
    r = run(d)
    done.set()
    t.join(timeout=30)
    os.close(fd)
    ref.check(r.returncode == 0, f"status {r.returncode}: {r.stdout[-600:]}")
    ref.check(stat.S_ISFIFO(os.lstat(os.path.join(d, CODE + ".sum")).st_mode), "the summary is still a pipe")
    text = b"".join(got)
    ref.check(summary[:200].replace(MARK.encode(), b"")[:60] in text and len(text) > 200,
              f"the reader got the summary: {text[:300]!r}")
    if device:
        ref.check(stat.S_ISCHR(os.lstat(os.path.join(d, device)).st_mode), f"{device} is still the null device")
    ref.check(not temporaries(d, set(os.listdir(old_dir))), f"temporary files left: {temporaries(d, set(os.listdir(old_dir)))}")


def links_case():
    old_dir, results, _ = earlier_set(2)
    d = os.path.join(work, "links")
    shutil.copytree(old_dir, d)
    os.mkdir(os.path.join(d, "shared"))
    os.rename(os.path.join(d, CODE + ".pcr"), os.path.join(d, "shared", CODE + ".pcr"))
    os.symlink(os.path.join("shared", CODE + ".pcr"), os.path.join(d, CODE + ".pcr"))
    before = open(os.path.join(d, "shared", CODE + ".pcr"), "rb").read()
    listing = open(os.path.join(d, CODE + ".out"), "rb").read()
    os.link(os.path.join(d, CODE + ".out"), os.path.join(d, "mine.out"))
    r = run(d)
    ref.check(r.returncode == 0, f"status {r.returncode}: {r.stdout[-600:]}")
    ref.check(os.path.islink(os.path.join(d, CODE + ".pcr")), "the control file is still a link")
    after = open(os.path.join(d, "shared", CODE + ".pcr"), "rb").read()
    ref.check(after != before and b"Current global Chi2" in after, "the file it names holds the refined control file")
    ref.check(sorted(os.listdir(os.path.join(d, "shared"))) == [CODE + ".pcr"], "no temporary file beside it")
    ref.check(open(os.path.join(d, "mine.out"), "rb").read() == listing, "the other name keeps the earlier listing")
    ref.check(open(os.path.join(d, CODE + ".out"), "rb").read() != listing, "the listing is new")
    ref.check(CODE + ".out' had 2 names (hard links)" in r.stdout, f"the run names the link it breaks: {r.stdout[-800:]}")


def edited_case():
    old_dir, results, took = earlier_set(30)
    d = os.path.join(work, "edited")
    shutil.copytree(old_dir, d)
    pcr = os.path.join(d, CODE + ".pcr")
    p = subprocess.Popen([zdvk, CODE, "brucite.xy"], cwd=d, stdout=subprocess.PIPE, text=True)
    seen = []
    for line in p.stdout:
        seen.append(line)
        if "CYCLE" in line.upper():
            break
    # The user saves the control file with a new title while the cycles run.
    lines = open(pcr).read().split("\n")
    lines[0] = "COMM edited during the run"
    edited = "\n".join(lines)
    tmp = pcr + ".saving"
    open(tmp, "w").write(edited)
    os.rename(tmp, pcr)
    out = "".join(seen) + p.stdout.read()
    status = p.wait(timeout=120)
    ref.check(status == 0, f"status {status}: {out[-600:]}")
    ref.check(open(pcr).read() == edited, "the user's control file is kept")
    new = os.path.join(d, CODE + ".new")
    ref.check(os.path.exists(new) and "Current global Chi2" in open(new).read() and "edited" not in open(new).read(),
              "the refined control file is the .new file")
    ref.check(f"The control file {CODE}.pcr was changed on disk during the run" in out and CODE + ".new" in out,
              f"the run says so: {out[-800:]}")
    said = (f" The control file {CODE}.pcr was changed on disk during the run: it is kept as it is, and the refined"
            f" parameters are saved in {CODE}.new")
    for ext in (".out", ".sum"):
        ref.check(said in open(os.path.join(d, CODE + ext)).read().split("\n"), f"the {CODE}{ext} file says so on a line")


def faults_case():
    old_dir, results, _ = earlier_set(2)
    for fault in ("create:5", "rename:3", "dirsync"):
        d = os.path.join(work, "fault-" + fault.replace(":", ""))
        shutil.copytree(old_dir, d)
        old = snapshot(d)
        r = run(d, env=dict(os.environ, TELK_COMMIT_FAULT=fault))
        ref.check(r.returncode == 1, f"{fault}: status {r.returncode}: {r.stdout[-600:]}")
        ref.check("Input/output error" in r.stdout.split("Normal end")[-1], f"{fault}: the failure said: {r.stdout[-800:]}")
        now = snapshot(d)
        ref.check(now == old, f"{fault}: files changed: {sorted(f for f in set(now) | set(old) if now.get(f) != old.get(f))}")


{"signals": signals_case, "early": early_case, "folder": folder_case, "limit": limit_case, "killed": killed_case,
 "special": special_case, "links": links_case, "edited": edited_case, "faults": faults_case}[case]()
shutil.rmtree(work, ignore_errors=True)
ref.finish()
