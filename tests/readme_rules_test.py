#!/usr/bin/env python3
"""Fails when the README's rules of statements and data sets say other than a run.

Each rule below takes the README section that states it, with the words or
the examples that the section must hold, and runs programs through minihost
whose templates and logs must bear them out:

- the default sides of GRADLEGEND (the examples of the POSITION= row run as
  written);
- the colours of an attribute-map data set: a DATTRMAP= colour becomes a
  colour code (the README's examples, with and without the WARNING), a
  RATTRMAP= colour is written as it stands and must be one word;
- the values of EXCLUDEMIN and EXCLUDEMAX in a character and a numeric column;
- fewer QUANTILE classes than NUMLEVELS= asks for when the values are few;
- a title's font= clearing the italic before it;
- ids that join nothing, with nothing in the log.

It also holds the README's list of packages for a fresh machine to what
.ci/run installs.

usage: readme_rules_test.py MINIHOST
"""
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from readme_options_test import readme_section_lines, report  # noqa: E402

MESSAGE = re.compile(r"^\[(\d+/\d+)\] (NOTE|WARNING|ERROR): ", re.M)

# A small map of three square regions, and plot data around them.
MAP = "id,long,lat\n" + "".join(f"{r},{x},{y}\n" for r in "abc" for x, y in ((0, 0), (1, 0), (1, 1), (0, 1)))
POINTS = "long,lat,kind,t\n0,0,x,1\n1,1,y,2\n"


class Run:
    def __init__(self, templates, log, status):
        self.templates, self.log, self.status = templates, log, status

    def ids(self, level=None):
        return [i for i, lv in MESSAGE.findall(self.log) if level is None or lv == level]

    def statements(self, k=1):
        return self.templates.get(k, "").split(";")


def run(minihost, program, files):
    with tempfile.TemporaryDirectory() as work:
        for name, text in files.items():
            with open(os.path.join(work, name), "w", encoding="utf-8") as f:
                f.write(text)
        path = os.path.join(work, "rule.prog")
        with open(path, "w", encoding="utf-8") as f:
            f.write(program)
        out = os.path.join(work, "out")
        done = subprocess.run([minihost, "run", path, "--out", out, "--message-ids"],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)
        templates = {}
        for name in os.listdir(out) if os.path.isdir(out) else []:
            m = re.fullmatch(r"tervo-(\d+)\.tmpl", name)
            if m:
                with open(os.path.join(out, name), encoding="utf-8") as f:
                    templates[int(m.group(1))] = f.read()
    return Run(templates, done.stdout, done.returncode)


def flat(lines):
    return " ".join(" ".join(lines).split())


def section(sections, name, words):
    """The section's text on one line, and a fault for each of `words` it no longer holds."""
    text = flat(sections.get(name, []))
    return text, [f"the README section \"{name}\" no longer says \"{w}\"" for w in words if w not in text]


# ---------------------------------------------------------------- GRADLEGEND sides

def side(statement):
    for option, name in (("valign=top", "top"), ("valign=bottom", "bottom"),
                         ("halign=right", "right"), ("halign=left", "left")):
        if f" {option}" in statement:
            return name
    return "none"


def gradlegend_faults(minihost, sections):
    text, faults = section(sections, "GRADLEGEND",
                           ["with no message", "the bottom if no legend holds it, else the top, else the left"])
    examples = [(p, [s] * p.count("gradlegend"))
                for p, s in re.findall(r"`(gradlegend[^`]*)` puts both at the (\w+)", text)]
    examples += [(p, [s.strip() for s in sides.split(",")])
                 for p, sides in re.findall(r"`(gradlegend[^`]*)` gives ((?:\w+, )+\w+)", text)]
    if len(examples) < 2:
        faults.append("the GRADLEGEND section no longer gives its two examples of default sides")
    # The example the rule's words describe besides: a default legend at the
    # bottom, then the right taken, then one more.
    examples.append(("gradlegend; gradlegend / position=right; gradlegend;", ["bottom", "right", "top"]))
    for statements, sides in examples:
        program = ("title;\nproc tervo plotdata=pts;\n  openstreetmap;\n"
                   "  scatter x=long y=lat / colorresponse=t;\n  " + statements.replace("; ", ";\n  ") + "\nrun;\n")
        r = run(minihost, program, {"pts.csv": POINTS})
        got = [side(s) for s in r.statements() if s.startswith("ContinuousLegend")]
        if got != sides:
            faults.append(f"`{statements}`: the README gives the sides {sides}, the template {got}\n{r.log}")
        if r.ids("WARNING") or r.ids("ERROR") or r.status != 0:
            faults.append(f"`{statements}`: the README gives no message, the log has\n{r.log}")
    return faults


# ---------------------------------------------------------------- attribute-map colours

DATTRMAP_COLOURS = ("MARKERCOLOR", "LINECOLOR", "FILLCOLOR", "TEXTCOLOR")


def colour_faults(minihost, sections):
    name = "Attribute-map data sets"
    text, faults = section(sections, name, [f"`{c}`" for c in DATTRMAP_COLOURS] +
                           ["Only RATTRMAP= colours are written as they stand"])
    coded = re.findall(r"`([^`]+)` gives (CX[0-9A-F]{6}) with no message", text)
    warned = re.findall(r"`([^`]+)` gives middle grey \((CX808080)\) with the usual WARNING", text)
    if not coded or not warned:
        faults.append(f"the README section \"{name}\" gives no DATTRMAP= colour examples")
    texts = coded + warned
    rows = "".join(f"g,v{i}," + ",".join([t] * 4) + "\n" for i, (t, _) in enumerate(texts))
    program = ("title;\nproc tervo plotdata=pts dattrmap=dmap noautolegend nocycleattrs;\n  openstreetmap;\n"
               "  scatter x=long y=lat / group=kind attrid=g;\nrun;\n")
    r = run(minihost, program, {"pts.csv": POINTS, "dmap.csv": "id,value," + ",".join(DATTRMAP_COLOURS) + "\n" + rows})
    for i, (t, code) in enumerate(texts):
        row = next((s for s in r.statements() if s.startswith(f'Value "v{i}"')), "")
        if row.count(f" color={code})") != 4:
            faults.append(f"DATTRMAP= colour `{t}`: the README gives {code} in every colour column, the row is {row!r}")
    want = ["854/79"] * (4 * len(warned))
    if r.ids("WARNING") != want or any(f'"{t}"' not in r.log for t, _ in warned):
        faults.append(f"DATTRMAP= colours: the README gives a WARNING for each of {[t for t, _ in warned]} only, "
                      f"the log has\n{r.log}")

    # A RATTRMAP= colour goes in as written; one of two words is left out.
    program = ("title;\nproc tervo mapdata=map mapresponsedata=resp rattrmap=rmap noautolegend;\n"
               "  choromap v / mapid=id rattrid=r;\nrun;\n")
    r = run(minihost, program, {"map.csv": MAP, "resp.csv": "id,v\na,1\nb,2\nc,3\n",
                                "rmap.csv": "id,min,max,color\nr,0,2,red\nr,2,4,light blue\n"})
    ranges = [s.strip() for s in r.statements() if s.startswith("Range ")]
    if ranges != ["Range 0-2 / rangeColor=red", "Range 2-4 /"] or r.ids("WARNING") != ["854/135"]:
        faults.append(f"RATTRMAP= colours red and `light blue`: the README has red as it stands and the other "
                      f"left out with a warning; the ranges are {ranges}\n{r.log}")
    return faults


# ---------------------------------------------------------------- EXCLUDEMIN, EXCLUDEMAX

def exclude_faults(minihost, sections):
    _, faults = section(sections, "Attribute-map data sets",
                        ["in a character column when the value is `true` in any case (`TRUE`)",
                         "in a numeric column when it is 1",
                         "a `1` in a character column (one that also holds `true`) does not exclude"])
    program = ("title;\nproc tervo mapdata=map mapresponsedata=resp rattrmap=rmap noautolegend;\n"
               "  choromap v / mapid=id rattrid=r;\nrun;\n")
    cases = [
        # (column values, excluded)
        ("character", ["true", "TRUE", "1", "false"], [True, True, False, False]),
        ("numeric", ["1", "0", "2", ""], [True, False, False, False]),
    ]
    for kind, values, excluded in cases:
        rows = "".join(f"r,{k},{k + 1},{v},{v}\n" for k, v in enumerate(values))
        r = run(minihost, program, {"map.csv": MAP, "resp.csv": "id,v\na,1\nb,2\nc,3\n",
                                    "rmap.csv": "id,min,max,excludemin,excludemax\n" + rows})
        got = [s.strip() for s in r.statements() if s.startswith("Range ")]
        want = [f"Range {k}{'<' if e else ''}-{'<' if e else ''}{k + 1} /" for k, e in enumerate(excluded)]
        if got != want:
            faults.append(f"EXCLUDEMIN/EXCLUDEMAX in a {kind} column {values}: the README gives {want}, "
                          f"the template {got}\n{r.log}")
    return faults


# ---------------------------------------------------------------- NUMLEVELS= and few values

def classes_faults(minihost, sections):
    # "Classes" is a part of the CHOROMAP section.
    text, faults = section(sections, "CHOROMAP", ["without a message", "n distinct values bound n - 1 classes"])
    cases = []
    m = re.search(r"Five distinct values give (\d+) classes with `numlevels=(\d+)`, `(\d+)` or `(\d+)`", text)
    if m:
        cases += [(5, int(n), int(m.group(1))) for n in m.groups()[1:]]
    m = re.search(r"two values with `numlevels=(\d+)` give one class", text)
    if m:
        cases.append((2, int(m.group(1)), 1))
    if len(cases) != 4:
        faults.append("the README's Classes no longer give their examples of NUMLEVELS= and few values")
    for distinct, levels, classes in cases:
        # Twice as many rows as values, so that every value repeats.
        values = [10 * (1 + i % distinct) for i in range(2 * distinct)]
        ids = [f"r{i}" for i in range(len(values))]
        regions = "id,long,lat\n" + "".join(f"{r},{x},{y}\n" for r in ids for x, y in ((0, 0), (1, 0), (1, 1)))
        program = ("title;\nproc tervo mapdata=map mapresponsedata=resp noautolegend;\n"
                   f"  choromap v / mapid=id numlevels={levels};\nrun;\n")
        r = run(minihost, program, {"map.csv": regions,
                                    "resp.csv": "id,v\n" + "".join(f"{i},{v}\n" for i, v in zip(ids, values))})
        got = sum(1 for s in r.statements() if s.startswith("Range "))
        if got != classes or r.ids("WARNING"):
            faults.append(f"{distinct} distinct values with numlevels={levels}: the README gives {classes} classes "
                          f"without a message, the run {got}\n{r.log}")
    return faults


# ---------------------------------------------------------------- title fonts

def font_faults(minihost, sections):
    _, faults = section(sections, "Global statements",
                        ['`italic font="Arial"` gives neither', '`font="Arial/i"` italic'])
    program = ('title italic font="Arial" "One";\ntitle2 bold font="Arial" "Two";\ntitle3 font="Arial/i" "Three";\n'
               "proc tervo plotdata=pts noautolegend;\n  openstreetmap;\n  scatter x=long y=lat;\nrun;\n")
    r = run(minihost, program, {"pts.csv": POINTS})
    titles = [s for s in r.statements() if s.startswith("EntryTitle")]
    got = [("italic" if "style=italic" in t else "") + ("bold" if "weight=bold" in t else "") for t in titles]
    if got != ["", "", "italic"]:
        faults.append(f"title fonts: the README gives neither, neither, italic; the titles are {titles}\n{r.log}")
    return faults


# ---------------------------------------------------------------- ids that join nothing

def join_faults(minihost, sections):
    _, faults = section(sections, "CHOROMAP", ["nothing in the log says so"])
    program = ("title;\nproc tervo mapdata=map mapresponsedata=resp;\n  choromap v / mapid=id;\nrun;\n")
    r = run(minihost, program, {"map.csv": MAP, "resp.csv": "id,v\nA,1\n b,2\nx,3\n"})
    if not r.templates or r.ids("WARNING") or r.ids("ERROR") or r.status != 0:
        faults.append(f"ids that join nothing: the README gives a graph and nothing in the log, the run\n{r.log}")
    return faults


# ---------------------------------------------------------------- a fresh machine

def package_faults():
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    with open(os.path.join(ROOT, ".ci", "run"), encoding="utf-8") as f:
        ci = f.read()
    m = re.search(r"these are the packages (.+?), which `\.ci/run`", readme, re.S)
    if not m:
        return ["the README no longer names the packages of a fresh machine (\"these are the packages ...\")"]
    listed = set(re.findall(r"`([^`]+)`", m.group(1)))
    installed = {p for group in re.findall(r"need\+=\(([^)]*)\)", ci) for p in group.split()}
    faults = [f"the README lists the package {p}, which .ci/run does not install" for p in sorted(listed - installed)]
    faults += [f".ci/run installs the package {p}, which the README does not list" for p in sorted(installed - listed)]
    return faults


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    minihost = sys.argv[1]
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
        sections = readme_section_lines(f.read())
    faults = []
    for check in (gradlegend_faults, colour_faults, exclude_faults, classes_faults, font_faults, join_faults):
        faults += check(minihost, sections)
    faults += package_faults()
    return report(faults)


if __name__ == "__main__":
    sys.exit(main())
