"""One scene drawn by the call-back kit into a window, a bitmap (save_dib)
and the printer (a PDF file): PIL reads the BMP and the PNG of the screen,
ghostscript renders the PDF page; all three agree within the screenshot
tolerance (channels within 8 on 99.5% of the pixels; the printed page, which
ghostscript resamples, within one pixel).  Rotated text: the ink box of
"HHHH" at 30 and 90 degrees equals, within 1 px, the upright ink box turned
with numpy about the text's anchor.
"""
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

Image = ref.require("PIL.Image")
np = ref.require("numpy")
if not shutil.which("gs"):
    print("SKIP: gs is not installed")
    raise SystemExit(ref.SKIP)

work = tempfile.mkdtemp(prefix="rwkit_core_")
out = ref.run_driver([work]).split()
width, height = int(out[0]), int(out[1])


def pixels(path):
    return np.asarray(Image.open(path).convert("RGB"), dtype=int)


screen = pixels(os.path.join(work, "screen.png"))
bitmap = pixels(os.path.join(work, "bitmap.bmp"))
ref.check(screen.shape == (height, width, 3), f"screen {screen.shape}, expected {height}x{width}")
ref.check(bitmap.shape == screen.shape, f"bitmap {bitmap.shape}, screen {screen.shape}")
if bitmap.shape == screen.shape:
    bad = (np.abs(bitmap - screen).max(axis=2) > 8).mean()
    ref.check(bad <= 0.005, f"save_dib against the screen: {bad:.4%} of the pixels differ")

def unmatched(a, b):
    """Share of the pixels of a with no pixel within 8 per channel one pixel around in b."""
    h, w, _ = a.shape
    best = np.full((h, w), 999)
    pb = np.pad(b, ((1, 1), (1, 1), (0, 0)), mode="edge")
    for dy in range(3):
        for dx in range(3):
            best = np.minimum(best, np.abs(a - pb[dy:dy + h, dx:dx + w]).max(axis=2))
    return (best > 8).mean()


# The page: A4 landscape, 36 pt margins, the picture fitted and centred.
pw, ph, m = 841.89, 595.28, 36.0
k = min((pw - 2 * m) / width, (ph - 2 * m) / height)
dpi = 72.0 / k
png = os.path.join(work, "page.png")
r = subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m", f"-r{dpi:.4f}",
                    "-dTextAlphaBits=1", "-dGraphicsAlphaBits=1", "-dInterpolateControl=0",
                    "-sOutputFile=" + png, os.path.join(work, "printed.pdf")], capture_output=True, text=True)
ref.check(r.returncode == 0, "gs: " + r.stderr.strip())
if r.returncode == 0:
    page = pixels(png)
    x0 = int(round((m + ((pw - 2 * m) - k * width) / 2) / k))
    y0 = int(round((m + ((ph - 2 * m) - k * height) / 2) / k))
    crop = page[y0:y0 + height, x0:x0 + width]
    ref.check(crop.shape == screen.shape, f"page crop {crop.shape}")
    if crop.shape == screen.shape:
        for what, a, b in (("screen", screen, crop), ("page", crop, screen)):
            share = unmatched(a, b)
            ref.check(share <= 0.005, f"printed page against the screen: {share:.4%} of the {what}'s pixels "
                      "have no pixel within 8 per channel one pixel around")


def ink_box(a):
    ys, xs = np.nonzero(a.min(axis=2) < 250)  # any ink: the turned corners are faint
    return xs.min(), ys.min(), xs.max() + 1, ys.max() + 1


upright = ink_box(pixels(os.path.join(work, "text_0.bmp")))
anchor = np.array([200.0, 200.0])
corners = np.array([[upright[0], upright[1]], [upright[2], upright[1]], [upright[0], upright[3]],
                    [upright[2], upright[3]]], dtype=float)
for angle in (30, 90):
    a = np.radians(angle)
    # anticlockwise on the screen, y downwards
    rot = np.array([[np.cos(a), np.sin(a)], [-np.sin(a), np.cos(a)]])
    turned = (corners - anchor) @ rot.T + anchor
    expected = np.array([turned[:, 0].min(), turned[:, 1].min(), turned[:, 0].max(), turned[:, 1].max()])
    got = np.array(ink_box(pixels(os.path.join(work, f"text_{angle}.bmp"))), dtype=float)
    ref.check(np.abs(got - expected).max() <= 1.0, f"text at {angle} degrees: ink box {got}, turned box {expected}")

ref.finish()
