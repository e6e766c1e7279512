"""SVG rendered by rsvg-convert and PostScript rendered by ghostscript against
our raster of the same picture; BMP and PCX read by PIL equal to it pixel
for pixel; the DXF audited and read by ezdxf, HP-GL rendered by hp2xx (each
when installed); printed pages rendered by ghostscript (the figures in
their proportions and colours) and read back as text (lines in order, a
page every 60 lines), by pypdf too when installed.

Shapes: every ink pixel of either picture must find a pixel of about its
colour within one pixel in the other; at most 2% may not.  Text (the
renderers rasterise glyphs their own way): in each band of the text picture
the ink must cover the same box within a few pixels.
"""
import os
import shutil
import subprocess
import tempfile

import telk_reference as ref

Image = ref.require("PIL.Image")
for tool in ("rsvg-convert", "gs"):
    if not shutil.which(tool):
        print(f"SKIP: {tool} is not installed")
        raise SystemExit(ref.SKIP)


def render(kind, src, out):
    if kind == "svg":
        cmd = ["rsvg-convert", "-b", "white", "-o", out, src]
    else:
        cmd = ["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m", "-r72",
               "-dTextAlphaBits=1", "-dGraphicsAlphaBits=1", "-sOutputFile=" + out, src]
        if src.endswith(".eps"):
            cmd.insert(1, "-dEPSCrop")
    r = subprocess.run(cmd, capture_output=True, text=True)
    ref.check(r.returncode == 0, f"{' '.join(cmd)}: {r.stderr.strip()}")
    return Image.open(out).convert("RGB") if r.returncode == 0 else None


def ink(px):
    return min(px) < 235


def close(a, b):
    return max(abs(x - y) for x, y in zip(a, b)) <= 70


def unmatched_share(a, b):
    """Share of the ink pixels of a with no pixel of about their colour within one pixel in b."""
    w, h = a.size
    pa, pb = a.load(), b.load()
    total = bad = 0
    for y in range(h):
        for x in range(w):
            c = pa[x, y]
            if not ink(c):
                continue
            total += 1
            if not any(close(c, pb[i, j]) for i in range(max(0, x - 1), min(w, x + 2))
                       for j in range(max(0, y - 1), min(h, y + 2))):
                bad += 1
    return bad / max(total, 1), total


def ink_box(img, x0, y0, x1, y1):
    p = img.load()
    xs, ys = [], []
    for y in range(y0, y1):
        for x in range(x0, x1):
            if min(p[x, y]) < 128:
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None


with tempfile.TemporaryDirectory() as out:
    ref.run_driver([out])
    if shutil.which("pngcheck"):
        for name in ("shapes", "text", "put", "figures"):
            r = subprocess.run(["pngcheck", "-q", os.path.join(out, name + ".png")], capture_output=True, text=True)
            ref.check(r.returncode == 0, f"pngcheck {name}.png: {r.stdout.strip()}")
    for name in ("shapes", "put", "figures"):
        ours = Image.open(os.path.join(out, name + ".png")).convert("RGB")
        for kind in ("svg", "ps"):
            theirs = render(kind, os.path.join(out, f"{name}.{kind}"), os.path.join(out, f"{name}-{kind}.png"))
            if theirs is None:
                continue
            if not ref.check(theirs.size == ours.size, f"{name}.{kind}: size {theirs.size} against {ours.size}"):
                continue
            for what, a, b in (("ours", ours, theirs), ("theirs", theirs, ours)):
                share, total = unmatched_share(a, b)
                ref.check(total > 1000 and share <= 0.02,
                          f"{name}.{kind}: {share:.2%} of {total} ink pixels of {what} unmatched")
    ours = Image.open(os.path.join(out, "text.png")).convert("RGB")
    regions = [(0, 40 * i, 345, 40 * i + 40) for i in range(6)] + [(345, 0, 400, 320)]
    for kind in ("svg", "ps"):
        theirs = render(kind, os.path.join(out, f"text.{kind}"), os.path.join(out, f"text-{kind}.png"))
        if theirs is None or not ref.check(theirs.size == ours.size, f"text.{kind}: size {theirs.size}"):
            continue
        for k, box in enumerate(regions):
            a, b = ink_box(ours, *box), ink_box(theirs, *box)
            if not ref.check(a is not None and b is not None, f"text.{kind} region {k}: no ink ({a}, {b})"):
                continue
            # Position within 3 pixels at the anchored side, extent within 12%.
            wa, wb = a[2] - a[0], b[2] - b[0]
            ha, hb = a[3] - a[1], b[3] - b[1]
            ref.check(abs(a[1] - b[1]) <= 3 and abs(a[3] - b[3]) <= 3 if k < 6 else abs(a[0] - b[0]) <= 3,
                      f"text.{kind} region {k}: ink box {b} against ours {a}")
            ref.check(abs(wb - wa) <= 0.12 * wa + 2 and abs(hb - ha) <= 0.12 * ha + 2,
                      f"text.{kind} region {k}: ink size {wb}x{hb} against ours {wa}x{ha}")
            centre_a, centre_b = (a[0] + a[2]) / 2, (b[0] + b[2]) / 2
            ref.check(abs(centre_a - centre_b) <= 0.08 * wa + 3 if k < 6 else abs(a[3] - b[3]) <= 3,
                      f"text.{kind} region {k}: ink centred at {centre_b} against ours {centre_a}")

    # Letters beyond ASCII reach PostScript as themselves (the text read back by ghostscript).
    r = subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=txtwrite", "-sOutputFile=-",
                        os.path.join(out, "text.ps")], capture_output=True, text=True)
    if ref.check(r.returncode == 0, f"gs txtwrite text.ps: {r.stderr.strip()}"):
        ref.check("Lambda (Å" in r.stdout, f"text.ps: the angstrom sign lost: {r.stdout[:300]!r}")

    # Raster writers: exact pixels.
    for name, kinds in (("figures", ("bmp", "pcx")), ("ramp", ("bmp", "pcx"))):
        ours = Image.open(os.path.join(out, name + ".png")).convert("RGB")
        for kind in kinds:
            theirs = Image.open(os.path.join(out, f"{name}.{kind}"))
            ref.check(theirs.format == kind.upper(), f"{name}.{kind}: read as {theirs.format}")
            theirs = theirs.convert("RGB")
            ref.check(theirs.size == ours.size and list(theirs.getdata()) == list(ours.getdata()),
                      f"{name}.{kind}: pixels differ from the PNG")
    ref.check(Image.open(os.path.join(out, "ramp.pcx")).mode == "RGB", "ramp.pcx: not 24-bit")
    ref.check(Image.open(os.path.join(out, "figures.pcx")).mode == "P", "figures.pcx: not 8-bit with a palette")
    # EPS by ghostscript against the raster, as the PostScript.
    ours = Image.open(os.path.join(out, "figures.png")).convert("RGB")
    theirs = render("ps", os.path.join(out, "figures.eps"), os.path.join(out, "figures-eps.png"))
    if theirs is not None and ref.check(theirs.size == ours.size, f"figures.eps: size {theirs.size}"):
        share, total = unmatched_share(ours, theirs)
        ref.check(total > 1000 and share <= 0.02, f"figures.eps: {share:.2%} of {total} ink pixels unmatched")
    try:
        import ezdxf
        from ezdxf import recover
    except ImportError as exc:
        print(f"SKIPPED: figures.dxf read by ezdxf: python3-ezdxf is not installed ({exc})")
        ezdxf = None
    if ezdxf is not None:
        doc, auditor = recover.readfile(os.path.join(out, "figures.dxf"))
        ref.check(not auditor.has_errors, f"figures.dxf: audit errors {[str(e.message) for e in auditor.errors]}")
        msp = doc.modelspace()
        kinds = {e.dxftype() for e in msp}
        ref.check({"LINE", "POLYLINE", "SOLID"} <= kinds, f"figures.dxf: entities {sorted(kinds)}")
        # The corner of the thick line: (500, 140) in units of 2 x 1 pixels is pixel
        # (250, 100) from the top of a 240-high picture, (250, 140) with y up.
        ends = set()
        for e in msp.query("POLYLINE"):
            ends.update(tuple(v.dxf.location)[:2] for v in e.vertices)
        for e in msp.query("LINE"):
            ends.update((tuple(e.dxf.start)[:2], tuple(e.dxf.end)[:2]))
        ref.check(any(abs(x - 250) < 1.01 and abs(y - 140) < 1.01 for x, y in ends),
                  "figures.dxf: the corner of the thick line is missing")
    if shutil.which("hp2xx"):
        png = os.path.join(out, "figures-hpgl.png")
        r = subprocess.run(["hp2xx", "-q", "-m", "png", "-f", png, os.path.join(out, "figures.hpgl")],
                           capture_output=True, text=True)
        ref.check(r.returncode == 0 and os.path.exists(png), f"hp2xx: {r.stderr.strip()}")
    # The printed figures: the page's ink box has the picture's proportions and colours.
    page = render("ps", os.path.join(out, "page.pdf"), os.path.join(out, "page-pdf.png"))
    if page is not None:
        box = ink_box(page.convert("RGB"), 0, 0, *page.size)
        fig_box = ink_box(Image.open(os.path.join(out, "figures.png")).convert("RGB"), 0, 0, 320, 240)
        if ref.check(box is not None and fig_box is not None, "page.pdf: no ink"):
            ratio = (box[2] - box[0]) / max(1, box[3] - box[1])
            want = (fig_box[2] - fig_box[0]) / max(1, fig_box[3] - fig_box[1])
            ref.check(abs(ratio - want) < 0.05 * want, f"page.pdf: ink box {box} of ratio {ratio:.3f}, want {want:.3f}")
        colours = set(page.convert("RGB").getdata())
        for name, want in (("red", (192, 0, 0)), ("blue", (0, 0, 192)), ("green", (0, 128, 0))):
            ref.check(any(max(abs(a - b) for a, b in zip(c, want)) < 40 for c in colours), f"page.pdf: no {name}")
    # The printed text: lines in order, 60 a page.
    pages_txt = os.path.join(out, "listing-%d.txt")
    r = subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=txtwrite",
                        "-sOutputFile=" + pages_txt, os.path.join(out, "listing.pdf")], capture_output=True, text=True)
    if ref.check(r.returncode == 0, f"gs txtwrite: {r.stderr.strip()}"):
        got = []
        for k in range(1, 5):
            name = pages_txt % k
            if os.path.exists(name):
                got.append([" ".join(ln.split()) for ln in open(name, errors="replace") if ln.strip()])
        want = [[f"line {i:03d} of the listing" for i in range(a, min(a + 60, 131))] for a in (1, 61, 121)]
        ref.check(got == want, f"listing.pdf: pages of {[len(p) for p in got]} lines, "
                               f"first {[p[:1] for p in got]}")
    try:
        import pypdf
    except ImportError as exc:
        print(f"SKIPPED: listing.pdf read by pypdf: python3-pypdf is not installed ({exc})")
        pypdf = None
    if pypdf is not None:
        reader = pypdf.PdfReader(os.path.join(out, "listing.pdf"))
        ref.check(len(reader.pages) == 3, f"listing.pdf: {len(reader.pages)} pages for pypdf")
        # pypdf gives the gaps between words as tabs or blanks: compare the words.
        first = [" ".join(ln.split()) for ln in reader.pages[0].extract_text().splitlines() if ln.strip()]
        ref.check(first[:2] == ["line 001 of the listing", "line 002 of the listing"], f"pypdf page 1: {first[:2]}")

ref.finish()
