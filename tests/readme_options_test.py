#!/usr/bin/env python3
"""Fails when README.md and the statement grammar disagree on the options.

For every statement of module/step/statement_grammar.txt the README has a
section headed by the statement's keyword ("### CHOROMAP ...") with a table of
its options. Every option keyword the grammar accepts for the statement must
appear in the first column of that table, every sub-option of its attribute
groups somewhere in the table, and every upper-case word of the first column
must be an option or sub-option of the statement (so the table documents
nothing that the grammar lacks).
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import grammar_tables  # noqa: E402

WORD = re.compile(r"^[A-Z_][A-Z0-9_]*$")


def is_word(text):
    return bool(WORD.match(text.rstrip("$")))


def bind(expr, env):
    if expr[0] == "param":
        return env[expr[1]]
    if expr[0] == "ref":
        return ("ref", expr[1], tuple(bind(a, env) for a in expr[2]))
    return expr


class Grammar:
    def __init__(self, path):
        self.src = grammar_tables.read_source(path)

    def alternatives(self, expr):
        """(first word, symbols, env) for every way `expr` can begin with a word.

        Actions and punctuation in front are passed over, so that "/" options(...)
        and "(" sub-options ")" reach the words behind them."""
        out = []
        self._walk([expr], {}, out, set())
        return out

    def _walk(self, symbols, env, out, seen):
        for i, sym in enumerate(symbols):
            if sym[0] == "action":
                continue
            sym = bind(sym, env)
            if sym[0] == "kw":
                if is_word(sym[1]):
                    out.append((sym[1].rstrip("$"), symbols[i + 1:], env))
                    return
                continue   # punctuation in front
            if sym[0] != "ref" or sym[1] not in self.src.rules:
                return      # a token class such as QS or NAMEX
            key = sym
            if key in seen:
                return
            params, alts, _ = self.src.rules[sym[1]]
            inner = dict(zip(params, sym[2]))
            for alt in alts:
                self._walk(alt, inner, out, seen | {key})
            return

    def statements(self):
        """statement words -> (options, sub-options), from the statement_form rule."""
        result = {}
        for alt in self.src.rules["statement_form"][1]:
            name = alt[0][1]
            symbols = self.src.rules[name][1][0]
            words, options, subs = [], set(), set()
            for k, sym in enumerate(symbols):
                if sym[0] == "action":
                    continue
                if not words:
                    words = [w for w, _, _ in self.alternatives(sym)]
                    continue
                if sym[0] == "kw":
                    if is_word(sym[1]):
                        options.add(sym[1].rstrip("$"))
                    continue
                for word, rest, env in self.alternatives(sym):
                    options.add(word)
                    for r in rest:
                        r = bind(r, env)
                        if r[0] == "ref" and r[1] == "attr_group":
                            subs.update(w for w, _, _ in self.alternatives(r))
            result[tuple(words)] = (options, subs)
        return result


def readme_section_lines(text):
    """heading text -> the lines under it, up to the next heading of level 1 to 3."""
    sections, current = {}, None
    for line in text.split("\n"):
        m = re.match(r"^(#{1,3}) (.*)$", line)
        if m:
            current = m.group(2).strip()
            sections[current] = []
        elif current is not None:
            sections[current].append(line)
    return sections


def table_row(line):
    """The cells of a table line, or None for a line that is no row (or only a rule)."""
    if not line.startswith("|") or re.match(r"^\|[\s:|-]*$", line):
        return None
    return [c.strip() for c in line.strip().strip("|").split("|")]


def readme_sections(text):
    """heading text -> list of table rows (lists of cells) under it."""
    return {h: [r for r in map(table_row, lines) if r is not None]
            for h, lines in readme_section_lines(text).items()}


def upper_words(text):
    return set(re.findall(r"(?<![A-Za-z0-9_])[A-Z_][A-Z0-9_]*(?![A-Za-z0-9_])", text))


def report(faults):
    """Prints the faults and their count; the exit status."""
    for fault in faults:
        print(fault)
    print(f"{len(faults)} faults")
    return 1 if faults else 0


def main():
    grammar = Grammar(os.path.join(ROOT, "module", "step", "statement_grammar.txt"))
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
        sections = readme_sections(f.read())
    faults = []
    for words, (options, subs) in grammar.statements().items():
        heading = next((h for h in sections if re.match(r"(PROC )?" + re.escape(words[0]) + r"\b", h)), None)
        if heading is None:
            faults.append(f"README.md has no section headed by the statement {words[0]}")
            continue
        rows = sections[heading][1:]   # past the header row
        if not rows:
            faults.append(f"the README section '{heading}' has no table of options")
            continue
        first = set().union(*(upper_words(r[0]) for r in rows))
        every = set().union(*(upper_words(" ".join(r)) for r in rows))
        for w in words[1:]:
            if w not in upper_words(heading) and w not in every:
                faults.append(f"{words[0]}: the other form {w} of the statement is not in its README section")
        for o in sorted(options - first):
            faults.append(f"{words[0]}: the option {o} is not in the first column of its README table")
        for s in sorted(subs - every):
            faults.append(f"{words[0]}: the sub-option {s} is not in its README table")
        for w in sorted(first - options - subs):
            faults.append(f"{words[0]}: the README table names {w}, which the grammar does not accept there")
    return report(faults)


if __name__ == "__main__":
    sys.exit(main())
