#!/usr/bin/env python3
"""Fails when the README's table of return codes says what a program does not get.

For every row of the table of return codes (section "The log") the
programs below that stand for the row run through minihost, one step each,
and must end with the row's code. A program names the words of the row that
it stands for; when the row no longer holds them, or a row has no program, or
a program's code has no row, the test fails too, so the table and the
programs cannot drift apart. The words of ERROR_WITHOUT_STOP name programs
whose step ends with its code after an ERROR line, which the log must show.
Every run's exit status must be the one the README gives: 0 when the step
ended with 0 and no ERROR line was written, 1 otherwise.

usage: readme_return_codes_test.py MINIHOST
"""
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from readme_options_test import readme_sections  # noqa: E402
DATA = os.path.join(ROOT, "examples", "data")

SCATTER = "proc tervo plotdata=geo.capitals noautolegend;\n  openstreetmap;\n  {}\nrun;\n"

# (code, words of the row, program, extra minihost arguments)
PROGRAMS = [
    ("0", None, SCATTER.format("scatter x=long y=lat;"), []),
    ("0", "TMPLOUT=",
     "proc tervo plotdata=geo.capitals noautolegend tmplout=\"/dev/null/template.txt\";\n  openstreetmap;\n"
     "  scatter x=long y=lat;\nrun;\n", []),
    ("0", "the program's own file",
     "proc tervo plotdata=geo.capitals noautolegend tmplout=\"{program}\";\n  openstreetmap;\n"
     "  scatter x=long y=lat;\nrun;\n", []),
    ("0", "second BY statement",
     "proc tervo plotdata=geo.capitals noautolegend;\n  by region;\n  by region;\n  openstreetmap;\n"
     "  scatter x=long y=lat;\nrun;\n", []),
    ("0", "nothing to draw",
     "proc tervo plotdata=geo.capitals(obs=0) noautolegend;\n  openstreetmap;\n  scatter x=long y=lat;\nrun;\n", []),
    ("1", "COLORRESPONSE=", SCATTER.format("scatter x=long y=lat / colorresponse=city;"), []),
    ("1", "ROTATE=", SCATTER.format("text x=long y=lat text=city / rotate=city;"), []),
    ("1", "DISCRETEOFFSET=", SCATTER.format("text x=long y=lat text=city / discreteoffset=1;"), []),
    ("112", "no data set", "proc tervo;\n  openstreetmap;\nrun;\n", []),
    ("112", "BY order",
     "proc tervo plotdata=geo.capitals noautolegend;\n  by country;\n  openstreetmap;\n"
     "  scatter x=long y=lat;\nrun;\n", []),
    ("112", "without a BY variable",
     "proc tervo plotdata=geo.capitals noautolegend;\n  by year;\n  openstreetmap;\n"
     "  scatter x=long y=lat;\nrun;\n", []),
    ("112", "output folder", SCATTER.format("scatter x=long y=lat;"), ["--out", "/dev/null/out"]),
    ("1012", "unknown variable", SCATTER.format("scatter x=long y=nosuch;"), []),
    ("1012", "syntax error", SCATTER.format("scatter x=long y=lat / numlevel=5;"), []),
    ("1012", "BUBBLE SIZE=", SCATTER.format("bubble x=long y=lat size=city;"), []),
    ("1012", "DATASYMBOLS=",
     "proc tervo plotdata=geo.capitals noautolegend;\n  styleattrs datasymbols=('a\"b');\n  openstreetmap;\n"
     "  scatter x=long y=lat;\nrun;\n", []),
    ("1012", "ATTRID=", SCATTER.format("scatter x=long y=lat / group=country attrid=" + "a" * 39 + ";"), []),
    ("1012", "no CHOROMAP",
     "proc tervo plotdata=geo.capitals noautolegend;\n  scatter x=long y=lat;\nrun;\n", []),
    ("1016", "memory", SCATTER.format("scatter x=long y=lat;"), ["--fail-alloc", "1"]),
]

ERROR_WITHOUT_STOP = {"TMPLOUT=", "the program's own file", "second BY statement"}

ENDED = re.compile(r"^NOTE: Step \d+ \(TERVO\) ended with return code (-?\d+)\.$", re.M)


def readme_table():
    """code -> the row's text, from the table of the section "The log"."""
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
        rows = readme_sections(f.read()).get("The log", [])
    return {r[0]: " ".join(r[1:]) for r in rows if re.fullmatch(r"-?\d+", r[0])}


def run(minihost, program, args):
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "step.prog")
        # {program} stands for the program's own path.
        with open(path, "w", encoding="utf-8") as f:
            f.write(program.replace("{program}", path))
        out = os.path.join(work, "out")
        if "--out" not in args:
            args = args + ["--out", out]
        done = subprocess.run([minihost, "run", path, "--lib", "GEO=" + DATA] + args,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)
        if "{program}" in program:
            with open(path, encoding="utf-8") as f:
                if f.read() != program.replace("{program}", path):
                    return [], "TMPLOUT= replaced the program\n" + done.stdout, done.returncode
    codes = ENDED.findall(done.stdout)
    return codes, done.stdout, done.returncode


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    minihost = sys.argv[1]
    rows = readme_table()
    if not rows:
        print("README.md has no table of return codes in its section \"The log\"")
        return 1
    faults = []
    for code in sorted(set(rows) - {c for c, _, _, _ in PROGRAMS}, key=int):
        faults.append(f"the README row {code} has no program here that gets it")
    for code, words, program, args in PROGRAMS:
        name = f"row {code}" + (f" ({words})" if words else "")
        if code not in rows:
            faults.append(f"{name}: the README table has no row for return code {code}")
            continue
        if words and words.lower() not in rows[code].lower():
            faults.append(f"{name}: the README row {code} does not say \"{words}\"")
        codes, log, status = run(minihost, program, args)
        if codes != [code]:
            got = ", ".join(codes) if codes else "no step end"
            faults.append(f"{name}: the program ends with return code {got}, the README says {code}\n{log}")
        has_error = re.search(r"^(\[\d+/\d+\] )?ERROR: ", log, re.M) is not None
        if words in ERROR_WITHOUT_STOP and not has_error:
            faults.append(f"{name}: the README row {code} tells of an ERROR line, the log has none\n{log}")
        want = 0 if codes == ["0"] and not has_error else 1
        if status != want:
            faults.append(f"{name}: minihost exits with {status}, the README says {want}\n{log}")
    for fault in faults:
        print(fault)
    print(f"{len(PROGRAMS)} programs, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
