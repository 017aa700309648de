"""The results page of a run whose program, titles, messages, tips and links
try to become markup: an HTML parser finds no tag, attribute, link or
comment beyond the page's own, and each hostile text stands as text.

usage: results_page_escaping_test.py MINIHOST CASES_DIR
"""
import html.parser
import os
import re
import subprocess
import sys
import tempfile

# The page's own tags, each with the attributes it may carry.
ALLOWED = {
    "html": {"lang"}, "head": set(), "meta": {"charset", "name", "content"}, "title": set(), "style": set(),
    "body": set(), "h1": set(), "h2": set(), "section": {"id"}, "pre": {"class"}, "span": {"class"},
    "ul": {"class"}, "li": {"class"}, "p": {"class"}, "figure": {"id"}, "div": {"class"},
    "img": {"src", "width", "height", "alt", "usemap"}, "map": {"name"},
    "area": {"shape", "coords", "title", "href", "alt"}, "figcaption": set(), "a": {"href"},
}
LINK = re.compile(r"(?i)(https?|mailto):[^\x00-\x20\x7f]*")
OWN_FILE = re.compile(r"tervo-[1-9][0-9]*\.(tmpl|json|png)")


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.faults, self.texts, self.tags = [], [], []
        self.titles, self.hrefs = [], []

    def handle_starttag(self, tag, attrs):
        self.tags.append(tag)
        names = [a for a, _ in attrs]
        if tag not in ALLOWED:
            self.faults.append(f"a tag <{tag}> of no page's own")
            return
        if len(set(names)) != len(names):
            self.faults.append(f"<{tag}> repeats an attribute: {names}")
        for name, value in attrs:
            if name not in ALLOWED[tag]:
                self.faults.append(f"<{tag}> has an attribute {name}={value!r}")
            if name == "title":
                self.titles.append(value)
            if name == "href":
                self.hrefs.append((tag, value))
                if tag == "a" and not OWN_FILE.fullmatch(value or ""):
                    self.faults.append(f"a link <a href={value!r}> to no graph file")
                if tag == "area" and not LINK.fullmatch(value or ""):
                    self.faults.append(f"an area links to {value!r}")
            if name in ("src", "usemap") and not (OWN_FILE.fullmatch(value or "") or
                                                  re.fullmatch(r"#graph-[0-9]+-map", value or "")):
                self.faults.append(f"<{tag} {name}={value!r}>")

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)

    def handle_data(self, data):
        self.texts.append(data)

    def handle_comment(self, data):
        self.faults.append(f"a comment <!--{data}-->")

    def handle_pi(self, data):
        self.faults.append(f"a processing instruction {data!r}")

    def unknown_decl(self, data):
        self.faults.append(f"a declaration {data!r}")


def main(argv):
    minihost, cases = os.path.realpath(argv[1]), argv[2]
    case = os.path.join(cases, "page_hostile_tips")
    faults = []
    with tempfile.TemporaryDirectory() as out:
        subprocess.run([minihost, "run", "program.prog", "--out", out], cwd=case, stdout=subprocess.DEVNULL,
                       check=False)
        with open(os.path.join(out, "index.html"), encoding="utf-8") as f:
            text = f.read()
        with open(os.path.join(case, "pts.csv"), encoding="utf-8") as f:
            rows = f.read()
    page = Page()
    page.feed(text)
    page.close()
    faults += page.faults
    if page.tags.count("style") != 1 or page.tags.count("script"):
        faults.append("the page has other than one style element, or a script")
    # Each hostile text of the program, its messages and its titles stands
    # as text, as it was written.
    shown = "".join(page.texts)
    for hostile in ["</section><script>alert(0)</script> <!-- and a comment */",
                    "<script>alert('statement')</script>;",
                    "begins with \"<script>alert('statement...\"",
                    "title \"<b onclick=alert(1)>Hostile</b> & 'tips'\";",
                    "footnote \"</figure><img src=x onerror=alert(2)>\";",
                    "Graph 1: <img src=x onerror=alert('alt')>"]:
        if hostile not in shown:
            faults.append(f"the page does not show {hostile!r} as text")
    # Tips hold the names as they are; only the good links are made.
    for name in ["\"><script>alert(1)</script>", "' onmouseover='alert(2)", "</map><a href=x>3</a>",
                 "&amp; &lt;four&gt;"]:
        if not any(name in t for t in page.titles):
            faults.append(f"no tip holds {name!r}")
    areas = sorted(v for tag, v in page.hrefs if tag == "area")
    want = sorted(["https://example.org/six?a=1&b=\"><script>alert(6)</script>", "HTTPS://EXAMPLE.ORG/SEVEN",
                   "mailto:eight@example.org"])
    if areas != want:
        faults.append(f"the areas link to {areas}, not {want}")
    if "alert(" not in rows:
        faults.append("the case's data lost its hostile rows")
    for f in faults:
        print(f)
    print(f"{len(faults)} fault(s); {len(page.titles)} tip(s), {len(page.hrefs)} link(s)")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
