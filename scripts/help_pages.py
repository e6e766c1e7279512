#!/usr/bin/env python3
"""Writes the help pages that the programs' Help items open, from the README.

Each page is made of one or more sections of README.md (a "## " section, or a
"### " subsection, named by the start of its heading).  The page's kind comes
from its name: .htm/.html a web page, .pdf a PDF document, anything else
(.inf, .ins, .new, .txt) plain text.

    help_pages.py README.md SUITE_DIR [--list]

--list prints the pages' paths under SUITE_DIR and writes nothing.
"""

import html
import os
import re
import sys
import tempfile

ZDVK = ["Refinement quick start", "zdvk and wzdvk"]
EDITOR = ["The control-file editor"]
PLOT = ["The newer plotting program"]
CLASSIC = ["The older plotting program"]
VIEWER = ["The three-dimensional structure viewer"]
TOOLBAR = ["The toolbar"]

# The editor's dialog pages: the name and the dialog it helps with.
EDITOR_DIALOGS = {
    "dialog_main": "the main window",
    "dialog_general": "General",
    "dialog_template": "New control file",
    "dialog_patterns": "Patterns",
    "dialog_phases": "Phases",
    "dialog_output": "Output",
    "dialog_outputgeneral": "Output: general",
    "dialog_outputpattern": "Output: patterns",
    "dialog_outputphase": "Output: phases",
    "dialog_constraints": "Constraints",
    "dialog_restraints": "Restraints",
    "dialog_simann": "Simulated annealing",
    "dialog_phasymmetry": "Phase symmetry",
    "dialog_phapatcontrib": "Phase contributions",
    "dialog_patgeometry": "Pattern geometry",
    "dialog_patdatafile": "Pattern data file",
    "dialog_patbackground": "Background",
    "dialog_patexcludereg": "Excluded regions",
    "dialog_patscatterform": "Scattering factors",
    "dialog_refinement": "Refinement",
    "dialog_refpatbackground": "Refinement: background",
    "dialog_refpatinstrum": "Refinement: instrumental",
    "dialog_refpatinstrum2": "Refinement: instrumental (time of flight)",
    "dialog_refpatmicroabs": "Refinement: microabsorption",
    "dialog_refphapropvec": "Refinement: propagation vectors",
    "dialog_refphapatfurther": "Refinement: further parameters",
    "dialog_refphapatmicrostruct": "Refinement: microstructure",
    "dialog_refphapatintensities": "Refinement: intensities",
    "dialog_refphapatprofile": "Refinement: profile",
    "dialog_refphapatprofiletof": "Refinement: profile (time of flight)",
    "dialog_refphapatshifts": "Refinement: shifts",
    "dialog_refphaatm1": "Refinement: atoms",
    "dialog_refphaatm2": "Refinement: magnetic atoms",
    "dialog_refphaatm3": "Refinement: rigid bodies",
    "dialog_refphaatm4": "Refinement: magnetic atoms (spherical components)",
    "dialog_refphaatm5": "Refinement: typed atoms",
    "dialog_refphaatm6": "Refinement: modulated atoms",
}

# (path under the suite folder, title, README sections)
PAGES = [
    # The main program's guides, manuals and news.
    ("zandrovi.ins", "Zandrovi user's guide", ZDVK),
    ("Docs/zandrovi.ins", "Zandrovi user's guide", ZDVK),
    ("Zandrovi_Manual.pdf", "Zandrovi manual", ZDVK),
    ("Docs/Zandrovi_Manual.pdf", "Zandrovi manual", ZDVK),
    ("Docs/Zandrovi_manual.pdf", "Zandrovi manual", ZDVK),
    ("zdvr_frame.htm", "Zandrovi manual", ZDVK),
    ("Docs/zdvr_frame.htm", "Zandrovi manual", ZDVK),
    ("zdvk.inf", "Zandrovi news", ZDVK),
    ("Docs/zdvk.inf", "Zandrovi news", ZDVK),
    ("Zandrovi_News.htm", "Zandrovi news", ZDVK),
    ("Docs/Zandrovi_News.htm", "Zandrovi news", ZDVK),
    ("Docs/Zandrovi_news.htm", "Zandrovi news", ZDVK),
    ("Docs/TOF_Zandrovi.pdf", "Zandrovi and time-of-flight data", ["Time-of-flight banks"]),
    ("Docs/TOF_zandrovi.pdf", "Zandrovi and time-of-flight data", ["Time-of-flight banks"]),
    ("Docs/Flipping_Ratios_in_Zandrovi.pdf", "Flipping ratios in Zandrovi",
     ["Flipping ratios and the spin-density map"]),
    ("Docs/microstructural_effects.pdf", "Microstructural effects and Zandrovi",
     ["Brucite with anisotropic atoms"]),
    # The programs around it.
    ("Docs/kirenza.pdf", "Kirenza", ["Representation analysis"]),
    ("Docs/kirenza.inf", "Kirenza user's guide", ["Representation analysis"]),
    ("Docs/Kirenza.inf", "Kirenza user's guide", ["Representation analysis"]),
    ("Docs/kirenza.htm", "Kirenza", ["Representation analysis"]),
    ("Docs/tesvalor.pdf", "Tesvalor", ["The bond-valence program"]),
    ("Docs/tesvalor.inf", "Tesvalor user's guide", ["The bond-valence program"]),
    ("Html/sulvenor.html", "Sulvenor", ["Data reduction"]),
    ("Docs/sulvenor.pdf", "Sulvenor", ["Data reduction"]),
    ("Docs/sulvenor.inf", "Sulvenor user's guide", ["Data reduction"]),
    ("Docs/Sulvenor.inf", "Sulvenor user's guide", ["Data reduction"]),
    ("Docs/sulvenor.htm", "Sulvenor", ["Data reduction"]),
    ("Html/sorvinel.html", "Sorvinel", ["Space-group checker"]),
    ("Docs/sorvinel.pdf", "Sorvinel", ["Space-group checker"]),
    ("Docs/sorvinel.inf", "Sorvinel user's guide", ["Space-group checker"]),
    ("Html/ovrin.html", "Ovrin", EDITOR),
    ("Docs/ovrin.pdf", "Ovrin", EDITOR),
    ("ovrin_htman/index.htm", "Ovrin manual", EDITOR),
    ("Docs/Strafex_Manual.pdf", "Strafex manual", ["The stacking-fault program"]),
    ("Docs/quendal.pdf", "Quendal", ["Fourier maps"]),
    ("Docs/Quistrel.pdf", "Quistrel", ["Global optimisation"]),
    ("Docs/Short_guide_to_Harvend.pdf", "A short guide to Harvend", ["Pair distribution"]),
    ("Docs/Computational_aspects_PDF_refinement.pdf", "Computational aspects of the refinement of G(r)",
     ["Pair distribution"]),
    ("Docs/Quelvane.inf", "Quelvane user's guide", ["Reciprocal space"]),
    ("Docs/Habrinel.inf", "Habrinel user's guide", ["Super-cells and propagation vectors"]),
    ("Html/lumidor.html", "Lumidor", VIEWER),
    ("Manual_Lumidor.pdf", "Lumidor manual", VIEWER),
    ("Docs/Manual_Lumidor.pdf", "Lumidor manual", VIEWER),
    # The plotting programs and the toolbar.
    ("cardomex-2006_news.txt", "Cardomex-2006 news", PLOT),
    ("Docs/cardomex-2006_news.txt", "Cardomex-2006 news", PLOT),
    ("Docs/cardomex.pdf", "Cardomex", CLASSIC),
    ("Docs/cardomex.inf", "Cardomex user's guide", CLASSIC),
    ("Docs/cardomex.ins", "Cardomex user's guide", CLASSIC),
    ("Docs/cardomex.new", "Cardomex news", CLASSIC),
    ("Docs/cardomex_news.htm", "Cardomex news", CLASSIC),
    ("Html/kvzq.html", "Kvzq", TOOLBAR),
]
PAGES += [("ovrin_htman/%s.htm" % name, "Ovrin: %s" % what, EDITOR) for name, what in EDITOR_DIALOGS.items()]


def sections(readme):
    """Heading -> body lines, for every "## " and "### " heading."""
    found, order = {}, []
    lines = readme.split("\n")
    marks = [(i, len(m.group(1)), m.group(2)) for i, l in enumerate(lines)
             for m in [re.match(r"^(##|###) (.*)$", l)] if m]
    for k, (i, level, title) in enumerate(marks):
        end = len(lines)
        for j, lv, _ in marks[k + 1:]:
            if lv <= level:
                end = j
                break
        found[title] = (level, lines[i + 1:end])
        order.append(title)
    return found, order


def pick(found, order, starts, page):
    out = []
    for s in starts:
        titles = [t for t in order if t.startswith(s)]
        if len(titles) != 1:
            raise SystemExit("help_pages: %s: %d README headings start with %r" % (page, len(titles), s))
        out.append((titles[0], found[titles[0]][1]))
    return out


def inline(text):
    """Inline Markdown (code, bold, links) as HTML."""
    parts = re.split(r"(`[^`]*`)", text)
    out = []
    for p in parts:
        if len(p) >= 2 and p.startswith("`") and p.endswith("`"):
            out.append("<code>%s</code>" % html.escape(p[1:-1]))
            continue
        e = html.escape(p, quote=False)
        e = re.sub(r"\*\*([^*]+)\*\*", r"<b>\1</b>", e)
        e = re.sub(r"\[([^\]]+)\]\(([^)]+)\)", r'<a href="\2">\1</a>', e)
        out.append(e)
    return "".join(out)


def to_html(title, parts):
    body = ["<h1>%s</h1>" % html.escape(title)]
    for heading, lines in parts:
        body.append("<h2>%s</h2>" % inline(heading))
        para, code, table, items = [], [], [], []

        def flush():
            if para:
                body.append("<p>%s</p>" % inline(" ".join(para)))
                para.clear()
            if code:
                while code and not code[-1].strip():
                    code.pop()
                body.append("<pre>%s</pre>" % html.escape("\n".join(code)))
                code.clear()
            if table:
                rows = [r for r in table if not re.match(r"^\|[\s|:-]+\|$", r)]
                cells = [[c.strip() for c in r.strip("|").split("|")] for r in rows]
                out = ["<table border=\"1\">"]
                for n, row in enumerate(cells):
                    tag = "th" if n == 0 else "td"
                    out.append("<tr>%s</tr>" % "".join("<%s>%s</%s>" % (tag, inline(c), tag) for c in row))
                out.append("</table>")
                body.append("\n".join(out))
                table.clear()
            if items:
                body.append("<ul>\n%s\n</ul>" % "\n".join("<li>%s</li>" % inline(i) for i in items))
                items.clear()

        for line in lines:
            if line.startswith("    ") and not para and not items:
                code.append(line[4:])
                continue
            if code and not line.strip():
                code.append("")
                continue
            if code:
                flush()
            if line.startswith("|"):
                if para or items:
                    flush()
                table.append(line)
                continue
            if table:
                flush()
            m = re.match(r"^#### (.*)$", line)
            if m:
                flush()
                body.append("<h3>%s</h3>" % inline(m.group(1)))
            elif re.match(r"^\s*[-*] ", line):
                if para:
                    flush()
                items.append(re.sub(r"^\s*[-*] ", "", line))
            elif items and line.startswith("  ") and line.strip():
                items[-1] += " " + line.strip()
            elif not line.strip():
                flush()
            else:
                if items:
                    flush()
                para.append(line.strip())
        flush()
    return ("<!DOCTYPE html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\"><title>%s</title></head>\n"
            "<body>\n%s\n</body>\n</html>\n" % (html.escape(title), "\n".join(body)))


def to_text(title, parts):
    out = [title, "=" * len(title), ""]
    for heading, lines in parts:
        out += [heading, "-" * len(heading)] + lines
        while out and not out[-1].strip():
            out.pop()
        out.append("")
    return "\n".join(out) + "\n"


GREEK = {"θ": "theta", "σ": "sigma", "λ": "lambda", "α": "alpha", "β": "beta", "γ": "gamma", "μ": "mu",
         "×": "x", "°": " deg", "–": "-", "—": "-", "’": "'", "‘": "'", "“": '"', "”": '"', "…": "..."}


def pdf_string(line):
    for k, v in GREEK.items():
        line = line.replace(k, v)
    raw = line.encode("cp1252", errors="replace")
    out = bytearray()
    for b in raw:
        if b in b"()\\":
            out += b"\\"
        out.append(b)
    return bytes(out)


def wrap(line, width):
    if len(line) <= width:
        return [line]
    indent = len(line) - len(line.lstrip())
    words, out, cur = line.split(), [], " " * indent
    for w in words:
        if len(cur) + len(w) + 1 > width and cur.strip():
            out.append(cur.rstrip())
            cur = " " * indent
        cur += ("" if not cur.strip() else " ") + w
    if cur.strip():
        out.append(cur.rstrip())
    return out


def to_pdf(title, parts):
    """A plain PDF of the text in Courier, A4, one line a row."""
    lines = []
    for l in to_text(title, parts).split("\n"):
        lines += wrap(l, 92)
    per_page, pages = 64, []
    for a in range(0, max(1, len(lines)), per_page):
        pages.append(lines[a:a + per_page])
    objects = []  # bodies, numbered from 1
    objects.append(b"<< /Type /Catalog /Pages 2 0 R >>")
    objects.append(None)  # the page tree, once the pages are numbered
    objects.append(b"<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>")
    kids = []
    for page in pages:
        stream = bytearray(b"BT /F1 9 Tf 11 TL 50 800 Td\n")
        for l in page:
            stream += b"(" + pdf_string(l) + b") Tj T*\n"
        stream += b"ET\n"
        objects.append(b"<< /Length %d >>\nstream\n" % len(stream) + bytes(stream) + b"endstream")
        content = len(objects)
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] "
                       b"/Resources << /Font << /F1 3 0 R >> >> /Contents %d 0 R >>" % content)
        kids.append(len(objects))
    objects[1] = b"<< /Type /Pages /Kids [%s] /Count %d >>" % (
        b" ".join(b"%d 0 R" % k for k in kids), len(kids))
    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for n, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % n + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for o in offsets:
        out += b"%010d 00000 n \n" % o
    out += b"trailer\n<< /Size %d /Root 1 0 R /Info << /Title (%s) >> >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, pdf_string(title), xref)
    return bytes(out)


def write_whole(path, data):
    """Writes through a temporary file in the same folder, so a page is never half written."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    fd, tmp = tempfile.mkstemp(dir=os.path.dirname(path), prefix=".help.")
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        os.chmod(tmp, 0o644)
        os.replace(tmp, path)
    except BaseException:
        os.unlink(tmp)
        raise


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    readme, suite = argv[1], argv[2]
    if "--list" in argv[3:]:
        for page, _, _ in PAGES:
            print(os.path.join(suite, page))
        return 0
    with open(readme, encoding="utf-8") as f:
        found, order = sections(f.read())
    for page, title, starts in PAGES:
        parts = pick(found, order, starts, page)
        ext = os.path.splitext(page)[1].lower()
        if ext in (".htm", ".html"):
            data = to_html(title, parts).encode("utf-8")
        elif ext == ".pdf":
            data = to_pdf(title, parts)
        else:
            data = to_text(title, parts).encode("utf-8")
        path = os.path.join(suite, page)
        try:
            with open(path, "rb") as f:
                if f.read() == data:
                    continue
        except OSError:
            pass
        write_whole(path, data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
