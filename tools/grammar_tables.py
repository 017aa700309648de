#!/usr/bin/env python3
"""Turns the procedure's statement grammar into the host parser's tables.

    grammar_tables.py GRAMMAR OUTPUT.cpp [SLOTS.h]

Reads the grammar source (see the notation at the head of
module/step/statement_grammar.txt) and writes a C++ source file that defines
the fifteen constant tables, the descriptor template and the table sizes
declared in module/step/statement_tables.h, and, when SLOTS.h is given, the
header of the named slots, flags and value codes of the %constants section
(module/step/statement_slots.h includes it). The action types, token classes
and header values are the host's (module/host/grammar_records.h): the tables
name the action types, and static_asserts check that the keyword table's
head and counts agree with the host's numbering.

The build fails (exit status 1, a message on standard error) on a grammar
that is not LL(1), except where a %prefer-empty directive names the
nonterminal whose empty alternative wins; on an undefined or unused rule, an
unused keyword, an unknown action or wrong argument counts.
"""

import re
import sys

IMPOSSIBLE = 127

# Repair costs of the terminals that are not plain words.
INSERTION_COSTS = {"NAMEX": 1, "QS": 2, "INT": 2, "FMT": 3, "NBR": 4, "COMPOUND": 5,
                   "DATE": 50, "TIME": 50, "DATETIME": 50, "MISSING": 50, "$$$": 127}
OTHER_INSERTION_COST = 10
VALUE_DELETION_COST = 50
END_DELETION_COST = 127
OTHER_DELETION_COST = 10


class GrammarError(Exception):
    pass


# ---------------------------------------------------------------- reading

def strip_comment(line):
    out = []
    quoted = False
    for ch in line:
        if ch == '"':
            quoted = not quoted
        if ch == "#" and not quoted:
            break
        out.append(ch)
    return "".join(out).rstrip()


class Source:
    def __init__(self):
        self.keywords = []          # table texts, entry n at index n - 1
        self.token_classes = []     # the head of the keyword table
        self.punctuation = []       # after the token classes
        self.actions = {}           # name -> allowed argument counts
        self.constants = {}         # name -> value, of %constants and %host
        self.header = []            # %constants in order: ("comment", text), ("blank",),
                                    # ("constant", name, value, comment), ("enum", name), ("end",)
        self.host_values = []       # (name, value) of %host, checked against the host's records
        self.value_tokens = []
        self.prefer_empty = []      # symbol expressions
        self.rules = {}             # name -> (params, [alternatives], line)
        self.rule_order = []


def read_source(path):
    src = Source()
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    in_keywords = False
    in_actions = False
    in_constants = False
    enum = None
    words = []
    current = None   # [name, params, body text, line]
    pending = []

    def finish():
        if current is not None:
            pending.append(tuple(current))

    for number, raw in enumerate(lines, 1):
        if in_keywords:
            text = raw.strip()
            if text == "%end":
                in_keywords = False
                continue
            words.extend(text.split())
            continue
        if in_constants:
            enum = read_constant(src, raw, number, enum)
            in_constants = enum != "%end"
            continue
        line = strip_comment(raw)
        if in_actions:
            parts = line.split()
            if parts == ["%end"]:
                in_actions = False
            elif parts:
                if not re.match(r"^[A-Z_]+$", parts[0]) or not all(re.match(r"^\d+$", c) for c in parts[1:]):
                    raise GrammarError(f"line {number}: an action is declared as NAME and its argument counts")
                src.actions[parts[0]] = tuple(int(c) for c in parts[1:]) or (0,)
            continue
        if not line.strip():
            continue
        if line.startswith("%"):
            finish()
            current = None
            parts = line.split()
            if parts[0] == "%keywords":
                in_keywords = True
            elif parts[0] == "%actions":
                in_actions = True
            elif parts[0] == "%constants":
                in_constants = True
            elif parts[0] == "%host":
                if len(parts) != 3 or not re.match(r"^-?\d+$", parts[2]):
                    raise GrammarError(f"line {number}: %host names a constant and its value")
                declare(src, parts[1], int(parts[2]), number)
                src.host_values.append((parts[1], int(parts[2])))
            elif parts[0] == "%token-classes":
                src.token_classes.extend(parts[1:])
            elif parts[0] == "%punctuation":
                src.punctuation.extend(parts[1:])
            elif parts[0] == "%value-tokens":
                src.value_tokens.extend(parts[1:])
            elif parts[0] == "%prefer-empty":
                src.prefer_empty.append((" ".join(parts[1:]), number))
            else:
                raise GrammarError(f"line {number}: unknown directive {parts[0]}")
            continue
        if not line[0].isspace():
            finish()
            m = re.match(r"^([a-z_][a-z0-9_]*)\s*(\(([^)]*)\))?\s*->(.*)$", line)
            if not m:
                raise GrammarError(f"line {number}: a rule begins with 'name ->' or 'name(@a, ...) ->'")
            params = []
            if m.group(2):
                params = [p.strip() for p in m.group(3).split(",")]
                for p in params:
                    if not re.match(r"^@[a-z_][a-z0-9_]*$", p):
                        raise GrammarError(f"line {number}: parameter {p!r} must look like @name")
            current = [m.group(1), params, m.group(4), number]
        else:
            if current is None:
                raise GrammarError(f"line {number}: continuation line outside a rule")
            current[2] += " " + line.strip()
    finish()
    if in_keywords:
        raise GrammarError("the %keywords section has no %end")
    if in_actions:
        raise GrammarError("the %actions section has no %end")
    if in_constants:
        raise GrammarError("the %constants section has no %end")
    src.keywords = src.token_classes + src.punctuation + words
    for name in src.constants:
        if name in src.keywords or name + "$" in src.keywords:
            raise GrammarError(f"constant {name} is also an entry of the keyword table")

    for name, params, body, number in pending:
        if name in src.rules:
            raise GrammarError(f"line {number}: rule {name} is defined twice")
        alternatives = [[resolve_constants(src, sym, number) for sym in parse_alternative(a, number)]
                        for a in split_alternatives(body, number)]
        src.rules[name] = (params, alternatives, number)
        src.rule_order.append(name)
    return src


def declare(src, name, value, number):
    if not re.match(r"^[A-Z][A-Z0-9_]*$", name):
        raise GrammarError(f"line {number}: constant {name!r} is not written in capitals")
    if name in src.constants:
        raise GrammarError(f"line {number}: constant {name} is declared twice")
    if not -32768 <= value <= 32767:
        raise GrammarError(f"line {number}: {value} does not fit the action tables")
    src.constants[name] = value


def read_constant(src, raw, number, enum):
    """One line of the %constants section; answers the open enum, None, or "%end"."""
    text = raw.strip()
    if text == "%end":
        if enum:
            raise GrammarError(f"line {number}: enum {enum} has no end")
        return "%end"
    if not text:
        if not src.header or src.header[-1] != ("blank",):
            src.header.append(("blank",))
        return enum
    if text.startswith("#"):
        src.header.append(("comment", text[1:].strip()))
        return enum
    body, _, comment = text.partition("#")
    parts = body.split()
    if parts[0] == "enum" and len(parts) == 2 and not enum:
        src.header.append(("enum", parts[1]))
        return parts[1]
    if parts == ["end"] and enum:
        src.header.append(("end",))
        return None
    if len(parts) != 2 or not re.match(r"^-?\d+$", parts[1]):
        raise GrammarError(f"line {number}: a constant is written NAME VALUE [# comment]")
    declare(src, parts[0], int(parts[1]), number)
    src.header.append(("constant", parts[0], int(parts[1]), comment.strip()))
    return enum


def resolve_constants(src, expr, number):
    """Turns the named constants of a symbol or action into their numbers."""
    if expr[0] == "const" or (expr[0] == "ref" and not expr[2] and expr[1] in src.constants):
        if expr[1] not in src.constants:
            raise GrammarError(f"line {number}: {expr[1]} is not a declared constant")
        return ("num", str(src.constants[expr[1]]))
    if expr[0] == "ref":
        return ("ref", expr[1], tuple(resolve_constants(src, a, number) for a in expr[2]))
    if expr[0] == "action":
        return ("action", expr[1], tuple(resolve_constants(src, a, number) for a in expr[2]))
    return expr


def split_alternatives(body, number):
    parts, depth, quoted, cur = [], 0, False, []
    for ch in body:
        if ch == '"':
            quoted = not quoted
        elif not quoted and ch in "({":
            depth += 1
        elif not quoted and ch in ")}":
            depth -= 1
        if ch == "|" and depth == 0 and not quoted:
            parts.append("".join(cur))
            cur = []
        else:
            cur.append(ch)
    parts.append("".join(cur))
    if quoted or depth != 0:
        raise GrammarError(f"line {number}: unbalanced quotes, parentheses or braces")
    return parts


TOKEN_RE = re.compile(r'\s*(?:("[^"]*")|(\{[^}]*\})|(\$\$\$)|(~)|(@?[A-Za-z_][A-Za-z0-9_]*)|(-?\d+)|([(),]))')


def tokenize(text, number):
    tokens, pos = [], 0
    text = text.rstrip()
    while pos < len(text):
        m = TOKEN_RE.match(text, pos)
        if not m or m.end() == pos:
            raise GrammarError(f"line {number}: cannot read {text[pos:pos + 20]!r}")
        pos = m.end()
        kinds = ["quoted", "action", "end", "empty", "ident", "number", "punct"]
        for kind, value in zip(kinds, m.groups()):
            if value is not None:
                tokens.append((kind, value))
                break
    return tokens


def parse_symbol_expr(tokens, i, number):
    """ident [ '(' expr {',' expr} ')' ] | number | quoted; returns (expr, next index)."""
    kind, value = tokens[i]
    if kind == "number":
        return ("num", value), i + 1
    if kind == "quoted":
        return ("kw", value[1:-1]), i + 1
    if kind == "end":
        return ("kw", "$$$"), i + 1
    if kind != "ident":
        raise GrammarError(f"line {number}: unexpected {value!r}")
    if value.startswith("@"):
        return ("param", value), i + 1
    if i + 1 < len(tokens) and tokens[i + 1] == ("punct", "("):
        args, j = [], i + 2
        while True:
            arg, j = parse_symbol_expr(tokens, j, number)
            args.append(arg)
            if j >= len(tokens):
                raise GrammarError(f"line {number}: unclosed argument list of {value}")
            if tokens[j] == ("punct", ","):
                j += 1
                continue
            if tokens[j] == ("punct", ")"):
                return ("ref", value, tuple(args)), j + 1
            raise GrammarError(f"line {number}: expected ',' or ')' in the arguments of {value}")
    return ("ref", value, ()), i + 1


def parse_alternative(text, number):
    tokens = tokenize(text, number)
    if tokens == [("empty", "~")]:
        return []
    if not tokens:
        raise GrammarError(f"line {number}: an empty alternative is written ~")
    symbols, i = [], 0
    while i < len(tokens):
        kind, value = tokens[i]
        if kind == "empty":
            raise GrammarError(f"line {number}: ~ stands alone as an alternative")
        if kind == "action":
            words = value[1:-1].split()
            if not words:
                raise GrammarError(f"line {number}: empty action")
            args = []
            for w in words[1:]:
                if re.match(r"^-?\d+$", w):
                    args.append(("num", w))
                elif w.startswith("@"):
                    args.append(("param", w))
                elif re.match(r"^[A-Z][A-Z0-9_]*$", w):
                    args.append(("const", w))
                else:
                    raise GrammarError(f"line {number}: action argument {w!r} is not a number, constant or parameter")
            symbols.append(("action", words[0], tuple(args)))
            i += 1
            continue
        expr, i = parse_symbol_expr(tokens, i, number)
        if expr[0] == "num":
            raise GrammarError(f"line {number}: a number is not a grammar symbol")
        symbols.append(expr)
    return symbols


# ---------------------------------------------------------------- building

class Grammar:
    def __init__(self, src):
        self.src = src
        self.check_keywords()
        self.terminal = {}            # table text -> code
        for n, text in enumerate(src.keywords, 1):
            self.terminal[text] = n
        self.nonterminals = []        # display names, index = nonterminal number
        self.instance_index = {}      # (rule, args) -> nonterminal number
        self.productions = []         # (lhs, [symbols]) symbols: >0 terminal, ("nt", k), ("act", a)
        self.actions = []             # (type, args)
        self.action_index = {}
        self.used_rules = set()
        self.used_terminals = set()
        self.build()

    def check_keywords(self):
        kw = self.src.keywords
        if not self.src.token_classes or not self.src.punctuation:
            raise GrammarError("the keyword table needs its %token-classes and %punctuation")
        if kw[-1] != "$$$":
            raise GrammarError("the keyword table must end with $$$")
        for p in self.src.punctuation:
            if len(p) != 1:
                raise GrammarError(f"punctuation {p!r} is not one character")
        words = kw[self.punctuation_end():-1]
        for a, b in zip(words, words[1:]):
            if not a.encode() < b.encode():
                raise GrammarError(f"keywords out of byte order: {a} before {b}")
        plain = set()
        for w in words:
            base = w[:-1] if w.endswith("$") else w
            if base in plain:
                raise GrammarError(f"keyword {base} is in the table twice")
            plain.add(base)
        if len(set(kw)) != len(kw):
            raise GrammarError("the keyword table holds an entry twice")

    def punctuation_end(self):
        """Number of the last punctuation entry: keywords proper follow it."""
        return len(self.src.token_classes) + len(self.src.punctuation)

    def resolve_terminal(self, text, where):
        if text in self.terminal:
            code = self.terminal[text]
        elif text + "$" in self.terminal:
            code = self.terminal[text + "$"]
        else:
            raise GrammarError(f"{where}: {text!r} is not in the keyword table")
        if code <= len(self.src.token_classes) or code == len(self.src.keywords):
            raise GrammarError(f"{where}: token class {text} is written without quotes")
        return code

    def instance(self, name, args, where):
        key = (name, args)
        if key in self.instance_index:
            return self.instance_index[key]
        if name not in self.src.rules:
            raise GrammarError(f"{where}: rule {name} is not defined")
        params, _, _ = self.src.rules[name]
        if len(params) != len(args):
            raise GrammarError(f"{where}: rule {name} takes {len(params)} argument(s), not {len(args)}")
        k = len(self.nonterminals)
        self.instance_index[key] = k
        self.nonterminals.append(display(name, args))
        self.used_rules.add(name)
        self.pending.append(key)
        return k

    def bind(self, expr, env, where):
        """Resolves parameters inside an argument expression."""
        if expr[0] == "param":
            if expr[1] not in env:
                raise GrammarError(f"{where}: parameter {expr[1]} is not bound")
            return env[expr[1]]
        if expr[0] == "ref":
            return ("ref", expr[1], tuple(self.bind(a, env, where) for a in expr[2]))
        return expr

    def symbol(self, expr, env, where):
        expr = self.bind(expr, env, where)
        if expr[0] == "kw":
            code = self.resolve_terminal(expr[1], where) if expr[1] != "$$$" else len(self.src.keywords)
            self.used_terminals.add(code)
            return code
        if expr[0] == "ref":
            name, args = expr[1], expr[2]
            if not args and name in self.terminal and name == name.upper():
                code = self.terminal[name]
                if code > len(self.src.token_classes):
                    raise GrammarError(f"{where}: keyword {name} is written in quotes")
                self.used_terminals.add(code)
                return code
            return ("nt", self.instance(name, args, where))
        raise GrammarError(f"{where}: {expr!r} is not a grammar symbol")

    def action(self, name, args, env, where):
        if name not in self.src.actions:
            raise GrammarError(f"{where}: unknown action {name}")
        atype, counts = name, self.src.actions[name]
        if len(args) not in counts:
            raise GrammarError(f"{where}: action {name} takes {' or '.join(map(str, counts))} argument(s)")
        values = []
        for a in args:
            a = self.bind(a, env, where)
            if a[0] != "num":
                raise GrammarError(f"{where}: action {name} needs numbers, not {display_expr(a)}")
            v = int(a[1])
            if not -32768 <= v <= 32767:
                raise GrammarError(f"{where}: {v} does not fit the action tables")
            values.append(v)
        key = (atype, tuple(values))
        if key not in self.action_index:
            self.action_index[key] = len(self.actions)
            self.actions.append(key)
        return ("act", self.action_index[key])

    def build(self):
        start = self.src.rule_order[0]
        if self.src.rules[start][0]:
            raise GrammarError(f"the start rule {start} takes no parameters")
        self.pending = []
        self.instance(start, (), "start")
        done = 0
        while done < len(self.pending):
            name, args = self.pending[done]
            k = self.instance_index[(name, args)]
            done += 1
            params, alternatives, line = self.src.rules[name]
            env = dict(zip(params, args))
            where = f"line {line} ({display(name, args)})"
            for alt in alternatives:
                rhs = []
                for s in alt:
                    if s[0] == "action":
                        rhs.append(self.action(s[1], s[2], env, where))
                    else:
                        rhs.append(self.symbol(s, env, where))
                self.productions.append((k, rhs))
        # Productions grouped by nonterminal in order of discovery.
        self.productions.sort(key=lambda p: p[0])
        unused = [r for r in self.src.rule_order if r not in self.used_rules]
        if unused:
            raise GrammarError("rules never used: " + ", ".join(unused))
        kw = self.src.keywords
        classes, punctuation_end = len(self.src.token_classes), self.punctuation_end()
        unused_kw = [kw[c - 1] for c in range(punctuation_end + 1, len(kw)) if c not in self.used_terminals]
        unused_kw += [kw[c - 1] for c in range(classes + 1, punctuation_end + 1) if c not in self.used_terminals]
        if unused_kw:
            raise GrammarError("keywords no statement uses: " + ", ".join(unused_kw))


def display_expr(e):
    if e[0] == "num":
        return e[1]
    if e[0] == "kw":
        return '"' + e[1] + '"'
    if e[0] == "ref":
        return display(e[1], e[2])
    return e[1]


def display(name, args):
    return name if not args else name + "(" + ", ".join(display_expr(a) for a in args) + ")"


# ---------------------------------------------------------------- analysis

def grammar_symbols(rhs):
    return [s for s in rhs if not (isinstance(s, tuple) and s[0] == "act")]


def analyse(g):
    n = len(g.nonterminals)
    nullable = [False] * n
    first = [set() for _ in range(n)]
    follow = [set() for _ in range(n)]

    def first_of(seq):
        out = set()
        for s in seq:
            if isinstance(s, int):
                out.add(s)
                return out, False
            out |= first[s[1]]
            if not nullable[s[1]]:
                return out, False
        return out, True

    changed = True
    while changed:
        changed = False
        for lhs, rhs in g.productions:
            f, null = first_of(grammar_symbols(rhs))
            if not f <= first[lhs]:
                first[lhs] |= f
                changed = True
            if null and not nullable[lhs]:
                nullable[lhs] = True
                changed = True
    changed = True
    while changed:
        changed = False
        for lhs, rhs in g.productions:
            syms = grammar_symbols(rhs)
            for i, s in enumerate(syms):
                if isinstance(s, int):
                    continue
                f, null = first_of(syms[i + 1:])
                add = f | (follow[lhs] if null else set())
                if not add <= follow[s[1]]:
                    follow[s[1]] |= add
                    changed = True
    return nullable, first, follow, first_of


def prediction(g, first_of, follow):
    prefer = set()
    for text, line in g.src.prefer_empty:
        tokens = tokenize(text, line)
        expr, j = parse_symbol_expr(tokens, 0, line)
        if j != len(tokens) or expr[0] != "ref":
            raise GrammarError(f"line {line}: %prefer-empty names one nonterminal")
        key = (expr[1], tuple(expr[2]))
        if key not in g.instance_index:
            raise GrammarError(f"line {line}: %prefer-empty names {display(*key)}, which the grammar never uses")
        prefer.add(g.instance_index[key])
    cells = {}   # (k, t) -> entry
    errors = []
    for p, (lhs, rhs) in enumerate(g.productions):
        f, null = first_of(grammar_symbols(rhs))
        wanted = [(t, p + 1) for t in sorted(f)]
        if null:
            wanted += [(t, -(p + 1)) for t in sorted(follow[lhs]) if t not in f]
        for t, e in wanted:
            old = cells.get((lhs, t))
            if old is None or old == e:
                cells[(lhs, t)] = e
                continue
            a, b = abs(old) - 1, abs(e) - 1
            if lhs in prefer and (not grammar_symbols(g.productions[a][1]) or not grammar_symbols(g.productions[b][1])):
                cells[(lhs, t)] = old if not grammar_symbols(g.productions[a][1]) else e
                continue
            errors.append(f"LL(1) conflict in {g.nonterminals[lhs]} on {g.src.keywords[t - 1]}: "
                          f"alternatives {describe(g, a)} and {describe(g, b)}")
    if errors:
        raise GrammarError("\n".join(errors))
    return cells


def describe(g, p):
    lhs, rhs = g.productions[p]
    parts = []
    for s in rhs:
        if isinstance(s, int):
            parts.append(g.src.keywords[s - 1])
        elif s[0] == "nt":
            parts.append(g.nonterminals[s[1]])
    return "(" + (" ".join(parts) or "~") + ")"


def pack(g, cells):
    rows = {}
    for (k, t), e in cells.items():
        rows.setdefault(k, []).append((t, e))
    table = {}
    base = [0] * len(g.nonterminals)
    # Dense rows first: they are the hardest to fit.
    for k in sorted(rows, key=lambda k: (-len(rows[k]), k)):
        cols = rows[k]
        b = -min(t for t, _ in cols)
        while any((b + t) in table for t, _ in cols):
            b += 1
        base[k] = b
        for t, e in cols:
            table[b + t] = e
    size = max(table) + 1 if table else 1
    return [table.get(i, 0) for i in range(size)], base


def repair(g):
    kw = g.src.keywords
    value_tokens = set(g.src.value_tokens)
    deletion = []
    insertion = []
    for text in kw:
        if text == "$$$":
            deletion.append(END_DELETION_COST)
        elif text in value_tokens:
            deletion.append(VALUE_DELETION_COST)
        else:
            deletion.append(OTHER_DELETION_COST)
        insertion.append(INSERTION_COSTS.get(text, OTHER_INSERTION_COST))

    n = len(g.nonterminals)
    INF = float("inf")
    cost = [INF] * n
    by_lhs = [[] for _ in range(n)]
    for p, (lhs, rhs) in enumerate(g.productions):
        by_lhs[lhs].append(p)

    def prod_cost(p):
        total = 0
        for s in g.productions[p][1]:
            if isinstance(s, int):
                total += insertion[s - 1]
            elif s[0] == "nt":
                total += cost[s[1]]
        return total

    changed = True
    while changed:
        changed = False
        for p, (lhs, _) in enumerate(g.productions):
            c = prod_cost(p)
            if c < cost[lhs]:
                cost[lhs] = c
                changed = True

    strings = {}

    def cheapest(k, visiting):
        if k in strings:
            return strings[k]
        if cost[k] >= IMPOSSIBLE:
            return None
        visiting.add(k)
        try:
            for p in by_lhs[k]:
                if prod_cost(p) != cost[k]:
                    continue
                out, ok = [], True
                for s in g.productions[p][1]:
                    if isinstance(s, int):
                        out.append(s)
                    elif s[0] == "nt":
                        if s[1] in visiting:
                            ok = False
                            break
                        sub = cheapest(s[1], visiting)
                        if sub is None:
                            ok = False
                            break
                        out.extend(sub)
                if ok:
                    strings[k] = out
                    return out
            return None
        finally:
            visiting.discard(k)

    costs = []
    continuations = []
    for k in range(n):
        if cost[k] >= IMPOSSIBLE:
            costs.append(IMPOSSIBLE)
            continuations.append([])
            continue
        s = cheapest(k, set())
        if s is None:
            raise GrammarError(f"no cheapest continuation found for {g.nonterminals[k]}")
        costs.append(int(cost[k]))
        continuations.append(s)
    return deletion, insertion + costs, continuations


# ---------------------------------------------------------------- output

def c_array(ctype, name, values, per_line=16):
    lines = [f"const {ctype} {name}[{max(len(values), 1)}] = {{"]
    vals = values or [0]
    for i in range(0, len(vals), per_line):
        lines.append("    " + ", ".join(str(v) for v in vals[i:i + per_line]) + ",")
    lines.append("};")
    return "\n".join(lines)


def generate(g, out_path, grammar_path):
    nullable, first, follow, first_of = analyse(g)
    cells = prediction(g, first_of, follow)
    t4, t5 = pack(g, cells)
    kw = g.src.keywords
    nt_base = len(kw) + 1

    def encode(s):
        if isinstance(s, int):
            return s
        if s[0] == "nt":
            return nt_base + s[1]
        return -(s[1] + 1)

    t1, t2, t3 = [], [], []
    empty_count = 0
    for lhs, rhs in g.productions:
        t2.append(len(t1))
        t3.append(lhs)
        t1.append(len(rhs))
        t1.extend(encode(s) for s in reversed(rhs))
        if not grammar_symbols(rhs):
            empty_count += 1

    t6, t7, t8 = [], [], []
    for atype, args in g.actions:
        t6.append(atype)
        if args:
            t7.append(len(t8))
            t8.append(len(args))
            t8.extend(args)
        else:
            t7.append(-1)

    t9, t10, t11 = [], [], []
    for n, text in enumerate(kw, 1):
        data = text.encode("ascii")
        t10.append(len(t9))
        t9.append(len(data))
        t9.extend(data)
        t11.append(n)

    deletion, insertion, conts = repair(g)
    t14, t15 = [], []
    seen = {}
    for c in conts:
        key = tuple(c)
        if key not in seen:
            seen[key] = len(t15)
            t15.append(len(c))
            t15.extend(c)
        t14.append(seen[key])

    for name, values in (("T1", t1), ("T4", t4), ("T8", t8), ("T15", t15)):
        if len(values) > 32767:
            raise GrammarError(f"table {name} has more entries than 16-bit offsets reach")
    if any(not -32768 <= v <= 32767 for v in t5):
        raise GrammarError("a prediction row base does not fit 16 bits")

    counts = {
        "productions": len(g.productions),
        "nonterminals": len(g.nonterminals),
        "actions": len(g.actions),
        "rhs_entries": len(t1),
        "predict_entries": len(t4),
        "predict_used": sum(1 for v in t4 if v),
        "argument_entries": len(t8),
        "keyword_bytes": len(t9),
        "continuation_entries": len(t15),
        "continuation_lists": len(seen),
        "empty_productions": empty_count,
    }

    out = []
    out.append("// Generated by tools/grammar_tables.py from module/step/statement_grammar.txt.")
    out.append("// Do not edit: change the grammar and rebuild.")
    out.append("#include \"step/statement_tables.h\"")
    out.append("")
    out.append("namespace {")
    out.append(c_array("int16_t", "kRightHandSides", t1))
    out.append(c_array("int16_t", "kProductionOffsets", t2))
    out.append(c_array("int16_t", "kProductionLeft", t3))
    out.append(c_array("int16_t", "kPredict", t4))
    out.append(c_array("int16_t", "kPredictBase", t5))
    out.append(c_array("int16_t", "kActionTypes", t6, 6))
    out.append(c_array("int16_t", "kActionArgumentOffsets", t7))
    out.append(c_array("int16_t", "kActionArguments", t8))
    out.append(c_array("uint8_t", "kKeywordTexts", t9, 24))
    out.append(c_array("int16_t", "kKeywordOffsets", t10))
    out.append(c_array("int16_t", "kKeywordCodes", t11))
    out.append(c_array("uint8_t", "kDeletionCosts", deletion, 24))
    out.append(c_array("uint8_t", "kInsertionCosts", insertion, 24))
    out.append(c_array("int16_t", "kContinuationOffsets", t14))
    out.append(c_array("int16_t", "kContinuations", t15))
    out.append("}  // namespace")
    out.append("")
    out.append("// The keyword table's head and the counts, as the host numbers them.")
    for n, name in enumerate(g.src.token_classes, 1):
        out.append(f"static_assert(TOKEN_{name} == {n});")
    out.append(f"static_assert(GRAMMAR_TOKEN_CLASS_COUNT == {len(g.src.token_classes)});")
    out.append(f"static_assert(GRAMMAR_PUNCTUATION_COUNT == {len(g.src.punctuation)});")
    out.append(f"static_assert(GRAMMAR_TERMINAL_COUNT == {len(kw)});")
    out.append(f"static_assert(GRAMMAR_FIRST_NONTERMINAL == {nt_base});")
    out.append(f"static_assert(GRAMMAR_IMPOSSIBLE_COST == {IMPOSSIBLE});")
    for name, value in g.src.host_values:
        out.append(f"static_assert({name} == {value});")
    out.append("")
    out.append("const void* const kStatementGrammarTables[STATEMENT_GRAMMAR_TABLE_COUNT] = {")
    out.append("    kRightHandSides, kProductionOffsets, kProductionLeft, kPredict, kPredictBase,")
    out.append("    kActionTypes, kActionArgumentOffsets, kActionArguments, kKeywordTexts, kKeywordOffsets,")
    out.append("    kKeywordCodes, kDeletionCosts, kInsertionCosts, kContinuationOffsets, kContinuations,")
    out.append("};")
    out.append("")
    out.append("const GrammarDescriptor kStatementGrammarTemplate = make_grammar_template(")
    out.append(f"    {len(t4)}, {empty_count}, {len(t15)});")
    out.append("")
    out.append("const StatementTableCounts kStatementTableCounts = {")
    for key, value in counts.items():
        out.append(f"    {value},  // {key}")
    out.append("};")
    out.append("")
    text = "\n".join(out)
    with open(out_path, "w", encoding="utf-8") as f:
        f.write(text)
    return counts


def slot_header(src):
    out = ["// Generated by tools/grammar_tables.py from module/step/statement_grammar.txt.",
           "// Do not edit: change the grammar and rebuild.",
           "#pragma once", ""]
    indent = ""
    for item in src.header:
        if item[0] == "blank":
            out.append("")
        elif item[0] == "comment":
            out.append(indent + ("// " + item[1]).rstrip())
        elif item[0] == "enum":
            out.append(f"enum {item[1]} : int {{")
            indent = "    "
        elif item[0] == "end":
            out.append("};")
            indent = ""
        else:
            _, name, value, comment = item
            line = f"    {name} = {value}," if indent else f"constexpr int {name} = {value};"
            out.append(line + (f"  // {comment}" if comment else ""))
    return "\n".join(out).rstrip("\n") + "\n"


def main(argv):
    if len(argv) not in (3, 4):
        sys.stderr.write("usage: grammar_tables.py GRAMMAR OUTPUT.cpp [SLOTS.h]\n")
        return 2
    try:
        src = read_source(argv[1])
        g = Grammar(src)
        generate(g, argv[2], argv[1])
        if len(argv) == 4:
            with open(argv[3], "w", encoding="utf-8") as f:
                f.write(slot_header(src))
    except (GrammarError, OSError) as e:
        sys.stderr.write(f"{argv[1]}: {e}\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
