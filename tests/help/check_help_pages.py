#!/usr/bin/env python3
"""The help pages made from the README: every page is written, read back by an
independent reader (HTML parser, ghostscript for the PDFs) with its README
text in it, suite/.gitignore lists exactly these pages, unchanged pages are
not rewritten, and a README without a page's section writes nothing."""

import html.parser
import os
import re
import shutil
import subprocess
import sys
import tempfile

root = sys.argv[1]
script = os.path.join(root, "scripts", "help_pages.py")
readme = os.path.join(root, "README.md")
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def words(text):
    return re.findall(r"[A-Za-z]{4,}", text)


class Tags(html.parser.HTMLParser):
    VOID = {"meta", "br", "hr", "img", "input", "link"}

    def __init__(self):
        super().__init__()
        self.stack, self.errors, self.text = [], [], []

    def handle_starttag(self, tag, attrs):
        if tag not in self.VOID:
            self.stack.append(tag)

    def handle_endtag(self, tag):
        if not self.stack or self.stack[-1] != tag:
            self.errors.append("</%s> closes %s" % (tag, self.stack[-1:] or "nothing"))
        else:
            self.stack.pop()

    def handle_data(self, data):
        self.text.append(data)


sys.path.insert(0, os.path.join(root, "scripts"))
import help_pages  # noqa: E402

with open(readme, encoding="utf-8") as f:
    found, order = help_pages.sections(f.read())

out = tempfile.mkdtemp(prefix="help_pages.")
try:
    subprocess.run([sys.executable, script, readme, out], check=True)
    listed = subprocess.run([sys.executable, script, readme, "/x", "--list"], check=True, capture_output=True,
                            text=True).stdout.split()
    with open(os.path.join(root, "suite", ".gitignore")) as f:
        ignored = [l.strip() for l in f if l.strip() and not l.startswith("#")]
    check(sorted("/x" + i for i in ignored) == sorted(listed), "suite/.gitignore differs from the pages' list")
    check(len(set(listed)) == len(listed), "a page is listed twice")

    for page, title, starts in help_pages.PAGES:
        path = os.path.join(out, page)
        if not os.path.isfile(path) or os.path.getsize(path) < 200:
            check(False, "%s: not written" % page)
            continue
        parts = help_pages.pick(found, order, starts, page)
        # A stretch of the section's own words must come back from the page.
        body = " ".join(l for _, lines in parts for l in lines if l.strip() and not l.startswith(("|", "    ")))
        expect = words(body)[:12]
        ext = os.path.splitext(page)[1].lower()
        if ext in (".htm", ".html"):
            p = Tags()
            with open(path, encoding="utf-8") as f:
                p.feed(f.read())
            check(not p.errors and not p.stack, "%s: tags %s %s" % (page, p.errors[:2], p.stack))
            got = words(" ".join(p.text))
        elif ext == ".pdf":
            r = subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=txtwrite",
                                "-sOutputFile=-", path], capture_output=True, text=True, errors="replace")
            check(r.returncode == 0, "%s: ghostscript: %s" % (page, r.stderr[-200:]))
            got = words(r.stdout)
        else:
            with open(path, encoding="utf-8") as f:
                got = words(f.read())
        check(words(title)[0] in got[:20], "%s: no title %r" % (page, title))
        joined = " ".join(got)
        check(" ".join(expect) in joined, "%s: the README's words %r are not in the page" % (page, expect[:6]))

    # A second run leaves every page as it was.
    stamp = {p: os.stat(os.path.join(out, p)).st_mtime_ns for p, _, _ in help_pages.PAGES}
    subprocess.run([sys.executable, script, readme, out], check=True)
    check(all(os.stat(os.path.join(out, p)).st_mtime_ns == t for p, t in stamp.items()), "unchanged pages rewritten")

    # A README without a page's section: an error naming it, and no page touched.
    broken = os.path.join(out, "README.md")
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    with open(broken, "w", encoding="utf-8") as f:
        f.write(text.replace("## The toolbar", "## Toolbar"))
    r = subprocess.run([sys.executable, script, broken, out], capture_output=True, text=True)
    check(r.returncode != 0 and "The toolbar" in r.stderr, "a missing section is not refused: %s" % r.stderr)
    check(all(os.stat(os.path.join(out, p)).st_mtime_ns == t for p, t in stamp.items()),
          "a refused README touched the pages")
finally:
    shutil.rmtree(out)

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
