"""A keyword run that draws nothing, with nobody to answer, starts neither
the windowing kit nor its fonts: cardomex converts an XY file under a
windowing platform that does not exist (a run that started the kit would
end there) and writes the points, read back with numpy; no font file is
opened (strace, where installed).  A keyword that draws still starts the
kit on its own: BITMAP after the conversion writes its picture offscreen."""
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

np = ref.require("numpy")

prog = ref.driver()
work = tempfile.mkdtemp(prefix="cardomex-console-")
home = os.path.join(work, "home")
os.makedirs(home)
env = {k: v for k, v in os.environ.items()
       if k not in ("DISPLAY", "WAYLAND_DISPLAY", "CARDOMEX", "ZANDROVI", "CARDOMEX_SCRIPT")}
env["HOME"] = home

x = 5.0 + 145.0 * np.arange(3000) / 2999
y = np.round(1000 + 800 * np.sin(3 * x) ** 2, 3)
np.savetxt(os.path.join(work, "p.xy"), np.c_[x, y], fmt="%.6f %.3f")


def written_points(path):
    rows = [l.split() for l in open(path) if l.strip() and not l.lstrip().startswith("!")]
    return np.array([[float(a), float(b)] for a, b, *_ in rows])


# The command file is the one argument; an option of that name is refused.
r = subprocess.run([prog, "-keywords", "conv.cmd"], cwd=work, env=env, capture_output=True, text=True, timeout=60)
ref.check(r.returncode == 1 and "unknown option -keywords" in r.stdout, f"-keywords: {r.returncode} {r.stdout[-200:]}")
for how in (["conv.cmd"],):
    with open(os.path.join(work, "conv.cmd"), "w") as f:
        f.write("FILE p.xy 1\nMULTIPLY_Y 2\nSAVE_AS_XY\n")
    out = os.path.join(work, "p_xy.XY")
    if os.path.exists(out):
        os.remove(out)
    r = subprocess.run([prog, *how], cwd=work, env=dict(env, QT_QPA_PLATFORM="no-such-platform"),
                       capture_output=True, text=True, timeout=60)
    ref.check(r.returncode == 0, f"{how}: the conversion failed ({r.returncode}): {r.stderr[-300:]}")
    if r.returncode == 0:
        got = written_points(out)
        ref.check(got.shape == (3000, 2) and np.abs(got[:, 0] - x).max() < 1e-4 and
                  np.abs(got[:, 1] - 2 * y).max() < 2e-3, f"{how}: the points written differ")

if shutil.which("strace"):
    trace = os.path.join(work, "trace")
    r = subprocess.run(["strace", "-f", "-e", "trace=openat", "-o", trace, prog, "conv.cmd"], cwd=work,
                       env=dict(env, QT_QPA_PLATFORM="offscreen"), capture_output=True, text=True, timeout=60)
    if r.returncode == 0:
        opened = [l for l in open(trace) if "openat(" in l and "ENOENT" not in l]
        fonts = [l for l in opened if ".ttf" in l or ".otf" in l or "fonts.conf" in l]
        ref.check(not fonts, f"a run that draws nothing opened font files: {fonts[:3]}")

# A drawing keyword starts the kit itself.
with open(os.path.join(work, "draw.cmd"), "w") as f:
    f.write("FILE p.xy 1\nSAVE_AS_XY\nBITMAP\n")
r = subprocess.run([prog, "draw.cmd"], cwd=work, env=dict(env, QT_QPA_PLATFORM="offscreen"),
                   capture_output=True, text=True, timeout=60)
bmps = [f for f in os.listdir(work) if f.upper().endswith(".BMP")]
ref.check(r.returncode == 0 and len(bmps) == 1, f"BITMAP after the conversion: {r.returncode} {bmps} {r.stderr[-300:]}")
shutil.rmtree(work)
ref.finish()
