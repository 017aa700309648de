#!/usr/bin/env python3
"""Checks of the grammar table generator on small grammars."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.join(HERE, "grammar_tables.py")

KEYWORDS = """%token-classes ENDJB NAMEX QS INT NBR COMPOUND FMT DATE TIME DATETIME MISSING VLITERAL CATNAME KAVDS
%token-classes RESERVED1 RESERVED2 RESERVED3 RESERVED4 RESERVED5
%punctuation % ( ) - / : =
%keywords
ALPHA BETA GAMMA$
$$$
%end
%actions
BEGIN_STATEMENT 1
END_STATEMENT
SET_FLAG 1
APPEND_VALUE 2
%end
%value-tokens NAMEX QS INT NBR COMPOUND FMT DATE TIME DATETIME MISSING
"""

# Uses every keyword and punctuation entry once.
PUNCTUATION = '  | "%" | "(" | ")" | "-" | "/" | ":" | "="\n'


def run(grammar):
    with tempfile.TemporaryDirectory() as d:
        src = os.path.join(d, "g.txt")
        out = os.path.join(d, "g.cpp")
        with open(src, "w") as f:
            f.write(KEYWORDS + grammar)
        p = subprocess.run([sys.executable, GENERATOR, src, out], capture_output=True, text=True)
        text = ""
        if os.path.exists(out):
            with open(out) as f:
                text = f.read()
        return p.returncode, p.stderr, text


class GeneratorTest(unittest.TestCase):
    def test_a_clean_grammar_gives_the_tables(self):
        rc, err, text = run('start -> stmt ENDJB $$$\n'
                            'stmt -> {BEGIN_STATEMENT 3} "ALPHA" items {END_STATEMENT}\n'
                            '  | "BETA" | "GAMMA"\n' + PUNCTUATION +
                            'items -> {APPEND_VALUE 1 5} QS items | ~\n')
        self.assertEqual(rc, 0, err)
        self.assertIn("kStatementGrammarTemplate", text)
        self.assertIn("kContinuations", text)
        # Action types are the host's names; the keyword table's head and
        # counts are checked against the host's numbering when compiled.
        actions = text[text.index("kActionTypes"):]
        self.assertIn("BEGIN_STATEMENT, END_STATEMENT, APPEND_VALUE", actions[:actions.index("};")])
        for line in ("static_assert(TOKEN_ENDJB == 1);", "static_assert(TOKEN_RESERVED5 == 19);",
                     "static_assert(GRAMMAR_TOKEN_CLASS_COUNT == 19);", "static_assert(GRAMMAR_PUNCTUATION_COUNT == 7);",
                     "static_assert(GRAMMAR_TERMINAL_COUNT == 30);", "static_assert(GRAMMAR_FIRST_NONTERMINAL == 31);"):
            self.assertIn(line, text)

    def test_failures_name_the_fault(self):
        cases = [
            ("conflict", 'start -> a ENDJB $$$\na -> "ALPHA" | "ALPHA" "BETA" | "GAMMA"\n' + PUNCTUATION,
             "LL(1) conflict in a on ALPHA"),
            ("follow conflict", 'start -> a "ALPHA" ENDJB $$$\na -> "ALPHA" | ~ | "BETA" | "GAMMA"\n' + PUNCTUATION,
             "LL(1) conflict in a on ALPHA"),
            ("undefined rule", 'start -> missing ENDJB $$$\n', "rule missing is not defined"),
            ("unused keyword", 'start -> "ALPHA" ENDJB $$$\n', "keywords no statement uses: BETA, GAMMA$"),
            ("unknown action", 'start -> {JUMP 1} ENDJB $$$\n', "unknown action JUMP"),
            ("argument count", 'start -> {SET_FLAG 1 2} ENDJB $$$\n', "SET_FLAG takes 1 argument"),
            ("unknown keyword", 'start -> "DELTA" ENDJB $$$\n', "'DELTA' is not in the keyword table"),
        ]
        for name, grammar, message in cases:
            with self.subTest(name):
                rc, err, _ = run(grammar)
                self.assertEqual(rc, 1)
                self.assertIn(message, err)

    def test_prefer_empty_resolves_only_its_nonterminal(self):
        # An option list whose option derives nothing (it holds only an
        # action): the end of the statement is predicted twice.
        body = ('start -> "ALPHA" opts(o) ENDJB $$$ | "BETA" | "GAMMA"\n' + PUNCTUATION +
                'opts(@x) -> @x opts(@x) | ~\n'
                'o -> {SET_FLAG 1}\n')
        rc, err, _ = run(body)
        self.assertEqual(rc, 1)
        self.assertIn("LL(1) conflict in opts(o) on ENDJB", err)
        rc, err, _ = run("%prefer-empty opts(o)\n" + body)
        self.assertEqual(rc, 0, err)

    def test_constants_name_the_numbers_and_become_the_slot_header(self):
        constants = ("%host OPTION_TEXT 5\n"
                     "%constants\n"
                     "# Slots.\n"
                     "SLOTS_ALPHA 3  # highest slot\n"
                     "SLOT_ITEMS 1\n"
                     "\n"
                     "enum CODE\n"
                     "  CODE_ONE 1\n"
                     "end\n"
                     "%end\n")
        numbers = ('start -> stmt ENDJB $$$\n'
                   'stmt -> {BEGIN_STATEMENT 3} "ALPHA" items(1) {END_STATEMENT}\n'
                   '  | "BETA" {SET_FLAG 1} | "GAMMA"\n' + PUNCTUATION +
                   'items(@slot) -> {APPEND_VALUE @slot 5} QS items(@slot) | ~\n')
        named = ('start -> stmt ENDJB $$$\n'
                 'stmt -> {BEGIN_STATEMENT SLOTS_ALPHA} "ALPHA" items(SLOT_ITEMS) {END_STATEMENT}\n'
                 '  | "BETA" {SET_FLAG CODE_ONE} | "GAMMA"\n' + PUNCTUATION +
                 'items(@slot) -> {APPEND_VALUE @slot OPTION_TEXT} QS items(@slot) | ~\n')
        rc, err, by_number = run(numbers)
        self.assertEqual(rc, 0, err)
        with tempfile.TemporaryDirectory() as d:
            src, out, header = (os.path.join(d, n) for n in ("g.txt", "g.cpp", "slots.h"))
            with open(src, "w") as f:
                f.write(KEYWORDS + constants + named)
            p = subprocess.run([sys.executable, GENERATOR, src, out, header], capture_output=True, text=True)
            self.assertEqual(p.returncode, 0, p.stderr)
            with open(out) as f:
                by_name = f.read()
            with open(header) as f:
                slots = f.read()
        # The same tables, and the host's value checked when they compile.
        self.assertEqual(by_name.replace("static_assert(OPTION_TEXT == 5);\n", ""), by_number)
        self.assertIn("static_assert(OPTION_TEXT == 5);", by_name)
        self.assertIn("// Slots.\nconstexpr int SLOTS_ALPHA = 3;  // highest slot\nconstexpr int SLOT_ITEMS = 1;\n\n"
                      "enum CODE : int {\n    CODE_ONE = 1,\n};\n", slots)
        self.assertNotIn("OPTION_TEXT", slots)

        cases = [
            ("undeclared", named.replace("SLOTS_ALPHA", "SLOTS_BETA"), "SLOTS_BETA is not a declared constant"),
            ("twice", named, "constant SLOT_ITEMS is declared twice"),
        ]
        for name, grammar, message in cases:
            with self.subTest(name):
                extra = "%constants\nSLOT_ITEMS 2\n%end\n" if name == "twice" else ""
                rc, err, _ = run(constants + extra + grammar)
                self.assertEqual(rc, 1)
                self.assertIn(message, err)

    def test_keyword_order_is_checked(self):
        with tempfile.TemporaryDirectory() as d:
            src = os.path.join(d, "g.txt")
            with open(src, "w") as f:
                f.write(KEYWORDS.replace("ALPHA BETA", "BETA ALPHA") + 'start -> ENDJB $$$\n')
            p = subprocess.run([sys.executable, GENERATOR, src, os.path.join(d, "g.cpp")],
                               capture_output=True, text=True)
            self.assertEqual(p.returncode, 1)
            self.assertIn("keywords out of byte order: BETA before ALPHA", p.stderr)


if __name__ == "__main__":
    unittest.main()
