#!/usr/bin/env python3
"""Fails when the README's lists of names say other than the module.

- The keyword rows of the table in "Values" must list exactly the words that
  the statement grammar turns into each code set (LINE_PATTERN, POSITION_CODE,
  ...), and every code set that words stand for must have its row.
- The tables of "Colours" must hold exactly the module's named colours (with
  their codes), display colours (with the named colour each falls back to),
  naming-scheme words and abbreviations, as module/color/name_tables.cpp has
  them.
- Every colour text of those tables and examples runs through minihost in one
  STYLEATTRS list, and each must come out as the README's code (or, for an
  abbreviation, as the table's colour); the texts the README calls no colour
  must get a WARNING and middle grey. A misspelt marker symbol must pass
  without a message, as the README says.

usage: readme_names_test.py MINIHOST
"""
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import grammar_tables  # noqa: E402
from readme_options_test import readme_section_lines, report, table_row  # noqa: E402

GRAMMAR = os.path.join(ROOT, "module", "step", "statement_grammar.txt")
NAME_TABLES = os.path.join(ROOT, "module", "color", "name_tables.cpp")

# README row of the "Values" table -> the grammar's code set
KEYWORD_ROWS = {
    "size": "SIZE_UNIT",
    "line pattern": "LINE_PATTERN",
    "font weight": "FONT_WEIGHT",
    "font style": "FONT_STYLE",
    "data-label position": "DATALABEL_POSITION",
    "text position": "POSITION_CODE",
    "legend position": "LEGEND_POSITION",
    "level type": "LEVEL_TYPE",
    "density": "DENSITY_LEVEL",
    "split policy": "SPLIT_POLICY",
    "split justify": "SPLIT_JUSTIFY",
    "contribute offsets": "CONTRIBUTE_OFFSETS",
}

# README row of the naming-scheme table -> the module's word table
SCHEME_ROWS = {
    "lightness": "LIGHTNESS_WORDS",
    "saturation": "SATURATION_WORDS",
    "hue word ending in -ish": "HUE_ISH_WORDS",
    "hue": "HUE_WORDS",
}

KEYWORD = re.compile(r"`([A-Z%_][A-Z0-9_ ]*)`")


def tables(lines):
    """The tables among the lines: each a list of rows (lists of cells), header first."""
    out, rows = [], None
    for line in lines + [""]:
        if line.startswith("|"):
            row = table_row(line)
            if row is not None:
                rows = (rows or []) + [row]
        elif rows is not None:
            out.append(rows)
            rows = None
    return out


def table_headed(section, first):
    for t in tables(section):
        if t[0][0] == first:
            return t[1:]
    return None


# ---------------------------------------------------------------- the grammar's code sets

def grammar_code_words():
    """code set name -> the keywords that store one of its codes."""
    src = grammar_tables.read_source(GRAMMAR)
    enum_of, enum = {}, None
    for item in src.header:
        if item[0] == "enum":
            enum = item[1]
        elif item[0] == "end":
            enum = None
        elif item[0] == "constant" and enum:
            enum_of[item[1]] = enum

    def words_of(symbol):
        if symbol.startswith('"'):
            return {symbol.strip('"').rstrip("$")}
        found = set()
        for alt in src.rules[symbol][1]:
            for sym in alt:
                if sym[0] == "kw":
                    found.add(sym[1].rstrip("$"))
                elif sym[0] == "ref":
                    found |= words_of(sym[1])
        return found

    with open(GRAMMAR, encoding="utf-8") as f:
        text = "\n".join(grammar_tables.strip_comment(line) for line in f.read().split("\n"))
    result = {}
    for symbol, const in re.findall(r'("[^"]+"|\b[a-z_]+)\s*\{(?:STORE|APPEND)_CODE\s+\S+\s+([A-Z_]+)\}', text):
        result.setdefault(enum_of[const], set()).update(words_of(symbol))
    return result


# ---------------------------------------------------------------- the module's colour tables

def name_tables():
    with open(NAME_TABLES, encoding="utf-8") as f:
        src = f.read()

    def block(name):
        m = re.search(r"\b" + name + r"\[[A-Z_]+\] = \{(.*?)\n\};", src, re.S)
        if not m:
            raise SystemExit(f"{NAME_TABLES} has no table {name}")
        return m.group(1)

    named = {n.strip(): "CX%02X%02X%02X" % (int(r), int(g), int(b))
             for n, r, g, b in re.findall(r'\{"([A-Z ]+)", (\d+), (\d+), (\d+)\}', block("NAMED_COLORS"))}
    display = {n.strip(): fallback
               for n, fallback in re.findall(r'\{"([A-Z ]+)", named_row\("([A-Z]+)"\)', block("DISPLAY_COLORS"))}
    words = {t: [w for w in re.findall(r'\{"([A-Z ]+)",', block(t))] for t in SCHEME_ROWS.values()}
    codes = {}
    for t in ("ABBREV_MODIFIERS", "ABBREV_HUES"):
        codes[t] = {int(c): w for w, c in re.findall(r'\{"([A-Z]+)", (\d+)\}', block(t))}
    abbreviations = {}
    for k0, k1, r, g, b in re.findall(r"\{\{0x([0-9A-F]{2}), 0x([0-9A-F]{2})\}, (\d+), (\d+), (\d+)\}",
                                      block("ABBREV_COLORS")):
        k0, k1 = int(k0, 16), int(k1, 16)
        modifier = codes["ABBREV_MODIFIERS"].get(k0 >> 4, "")
        hues = "".join(codes["ABBREV_HUES"][h] for h in (k0 & 15, k1 >> 4, k1 & 15) if h)
        abbreviations.setdefault(modifier, {})[modifier + hues] = "CX%02X%02X%02X" % (int(r), int(g), int(b))
    return named, display, words, abbreviations


def pairs(rows):
    """(first, second) of each pair of cells in rows of name/value pairs."""
    for row in rows:
        for i in range(0, len(row) - 1, 2):
            if row[i]:
                yield row[i], row[i + 1]


def unquote(cell):
    return cell.strip("`").strip('"')


def set_faults(what, readme, module):
    faults = [f"{what}: the README lists {w}, which the module does not have" for w in sorted(readme - module)]
    faults += [f"{what}: the module has {w}, which the README does not list" for w in sorted(module - readme)]
    return faults


# ---------------------------------------------------------------- checks

def keyword_faults(values):
    faults = []
    rows = {r[0]: r[1] for r in (values or [])}
    code_words = grammar_code_words()
    for code_set, words in sorted(code_words.items()):
        row = next((r for r, c in KEYWORD_ROWS.items() if c == code_set), None)
        if row is None:
            faults.append(f"the grammar's code set {code_set} ({' '.join(sorted(words))}) has no README row here")
        elif row not in rows:
            faults.append(f"the README table of values has no row \"{row}\"")
        else:
            faults += set_faults(f"values row \"{row}\"", set(KEYWORD.findall(rows[row])), words)
    return faults


def colour_faults(section, expected, not_colours):
    """Compares the colour tables with the module's; fills expected (text -> code)."""
    named, display, words, abbreviations = name_tables()
    faults = []

    codes = table_headed(section, "form")
    if not codes:
        faults.append("the README section \"Colours\" has no table of colour codes")
    for row in codes or []:
        expected[unquote(row[1])] = row[2]

    rows = table_headed(section, "name")
    readme_named = {unquote(n): c for n, c in pairs(rows or [])}
    faults += set_faults("named colours", set(readme_named), set(named))
    for n in set(readme_named) & set(named):
        if readme_named[n] != named[n]:
            faults.append(f"named colour {n}: the README gives {readme_named[n]}, the module {named[n]}")
        expected[n] = named[n]

    rows = table_headed(section, "display colour")
    readme_display = {unquote(n): unquote(f) for n, f in pairs(rows or [])}
    faults += set_faults("display colours", set(readme_display), set(display))
    for n in set(readme_display) & set(display):
        if readme_display[n] != display[n]:
            faults.append(f"display colour {n}: the README falls back to {readme_display[n]}, the module to {display[n]}")
        expected[n] = named.get(display[n], "")

    rows = {r[0]: r[1] for r in table_headed(section, "part") or []}
    for row, table in SCHEME_ROWS.items():
        if row not in rows:
            faults.append(f"the naming-scheme table has no row \"{row}\"")
            continue
        faults += set_faults(f"naming-scheme {row}", set(KEYWORD.findall(rows[row])), set(words[table]))

    rows = {unquote(r[0]) if r[0] != "(none)" else "": r[1] for r in table_headed(section, "modifier") or []}
    faults += set_faults("abbreviation modifiers", set(rows), set(abbreviations))
    for modifier in set(rows) & set(abbreviations):
        listed = set(KEYWORD.findall(rows[modifier]))
        faults += set_faults(f"abbreviations of {modifier or '(none)'}", listed, set(abbreviations[modifier]))
        for a in listed & set(abbreviations[modifier]):
            expected.setdefault(a, abbreviations[modifier][a])

    paragraphs = [" ".join(p.split()) for p in "\n".join(section).split("\n\n")]
    examples = next((p for p in paragraphs if "Examples:" in p), "")
    for m in re.finditer(r"`\"?([^`\"]+)\"?`(?: \((CX[0-9A-F]{6})\))?", examples[examples.find("Examples:"):]):
        expected.setdefault(m.group(1), m.group(2))
    if not examples:
        faults.append("the README section \"Colours\" gives no examples of the naming scheme")
    for m in re.finditer(r"`\"?([^`\"]+)\"?`( alone)? is no colour", " ".join(paragraphs)):
        not_colours.append(m.group(1))
    if not not_colours:
        faults.append("the README section \"Colours\" names no text that is no colour")
    return faults


def run_faults(minihost, expected, not_colours):
    texts = list(expected) + not_colours
    program = ("proc tervo plotdata=geo.capitals noautolegend;\n"
               "  styleattrs datacolors=(" + " ".join(f'"{t}"' for t in texts) + ");\n"
               "  openstreetmap;\n  scatter x=long y=lat / markerattrs=(symbol=circlefiled);\nrun;\n")
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "colours.prog")
        with open(path, "w", encoding="utf-8") as f:
            f.write(program)
        out = os.path.join(work, "out")
        done = subprocess.run([minihost, "run", path, "--lib", "GEO=" + os.path.join(ROOT, "examples", "data"),
                               "--out", out], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)
        template = ""
        if os.path.exists(os.path.join(out, "tervo-1.tmpl")):
            with open(os.path.join(out, "tervo-1.tmpl"), encoding="utf-8") as f:
                template = f.read()
    m = re.search(r"dataColors=\( ((?:CX[0-9A-F]{6} )*)\)", template)
    if not m:
        return [f"the colour program wrote no dataColors list\n{done.stdout}"]
    got = m.group(1).split()
    if len(got) != len(texts):
        return [f"the colour program gave {len(got)} colours for {len(texts)} texts\n{done.stdout}"]
    faults = []
    for text, code in zip(texts, got):
        warned = f'"{text}" is not recognized' in done.stdout
        if text in not_colours:
            if code != "CX808080" or not warned:
                faults.append(f"{text}: the README calls it no colour, but it gives {code} without a WARNING")
        elif warned or (expected[text] and code != expected[text]):
            faults.append(f"{text}: the README gives {expected[text] or 'a colour'}, minihost writes {code}")
    others = [line for line in done.stdout.split("\n")
              if re.match(r"^(\[\d+/\d+\] )?(WARNING|ERROR):", line) and "is not recognized" not in line]
    faults += [f"the colour program logs: {line}" for line in others]
    if "Symbol=circlefiled" not in template:
        faults.append("the marker symbol circlefiled is not written into the template unchanged")
    return faults


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
        sections = readme_section_lines(f.read())
    faults = []
    values = table_headed(sections.get("Values", []), "value")
    if values is None:
        faults.append("README.md has no table of values in its section \"Values\"")
    faults += keyword_faults(values)
    if "Colours" not in sections:
        faults.append("README.md has no section \"Colours\"")
    else:
        expected, not_colours = {}, []
        faults += colour_faults(sections["Colours"], expected, not_colours)
        faults += run_faults(sys.argv[1], expected, not_colours)
    return report(faults)


if __name__ == "__main__":
    sys.exit(main())
