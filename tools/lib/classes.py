"""The class registry, src/frame/classes.def, read from Python: one Row per
QUAVELET_CLASS or QUAVELET_EXPORTED line, in the file's order, each with the
cost states of its QUAVELET_COST lines."""

import pathlib
import re
from dataclasses import dataclass, field

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
REGISTRY = ROOT / "src" / "frame" / "classes.def"
FIELDS = ("setup", "name", "family", "overview", "channels", "settings", "cost")
# after the cost, optionally: the network of the host's own objects it is
# measured beside
VANILLA_FIELDS = ("vanilla label", "vanilla network")


@dataclass
class Cost:
    recipe: str  # "args | inputs | start | repeat ..."
    vanilla: tuple = None  # (label, network), or None


@dataclass
class Row:
    setup: str
    name: str
    family: str
    overview: str
    channels: str
    settings: str
    cost: str
    registered: bool  # by the loader (QUAVELET_CLASS)
    costs: list = field(default_factory=list)  # Cost states: the row's own, then its QUAVELET_COST lines


TOKEN = re.compile(r'\s+|//[^\n]*|"(?:[^"\\\n]|\\.)*"|[A-Za-z_]\w*|[(),]|-?[\d.]+')


def _tokens(text, path):
    pos = 0
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if not m:
            line = text.count("\n", 0, pos) + 1
            raise SyntaxError(f"{path}:{line}: cannot read {text[pos:pos + 20]!r}")
        pos = m.end()
        token = m.group()
        if not token.isspace() and not token.startswith("//"):
            yield token, text.count("\n", 0, m.start()) + 1


def _calls(text, path):
    """(macro, [argument], line) for each macro call; adjacent string literals
    are one argument, as in C."""
    tokens = list(_tokens(text, path))
    k = 0
    while k < len(tokens):
        macro, line = tokens[k]
        if k + 1 >= len(tokens) or tokens[k + 1][0] != "(":
            raise SyntaxError(f"{path}:{line}: expected a QUAVELET_ macro call, found {macro!r}")
        k += 2
        args, current = [], None
        while k < len(tokens) and tokens[k][0] != ")":
            token = tokens[k][0]
            if token == ",":
                args.append(current)
                current = None
            elif token.startswith('"'):
                piece = re.sub(r"\\(.)", r"\1", token[1:-1])
                current = (current or "") + piece
            else:
                current = token
            k += 1
        args.append(current)
        k += 1
        yield macro, args, line


def _vanilla(args, path, line, macro):
    """The (label, network) after the cost, or None; the arguments without it."""
    if len(args) not in (0, len(VANILLA_FIELDS)):
        raise SyntaxError(f"{path}:{line}: {macro} ends with its cost, or its cost, "
                          f"{' and '.join(VANILLA_FIELDS)}")
    return tuple(args) if args else None


def read(path=REGISTRY):
    rows = []
    for macro, args, line in _calls(pathlib.Path(path).read_text(), path):
        if None in args:
            raise SyntaxError(f"{path}:{line}: {macro} has an empty field")
        if macro in ("QUAVELET_CLASS", "QUAVELET_EXPORTED"):
            if len(args) < len(FIELDS):
                raise SyntaxError(f"{path}:{line}: {macro} takes {len(FIELDS)} fields: {', '.join(FIELDS)}")
            vanilla = _vanilla(args[len(FIELDS):], path, line, macro)
            row = Row(*args[:len(FIELDS)], registered=macro == "QUAVELET_CLASS")
            if vanilla and not row.cost:
                raise SyntaxError(f"{path}:{line}: {row.name} has a vanilla network but no cost")
            row.costs = [Cost(row.cost, vanilla)] if row.cost else []
            rows.append(row)
        elif macro == "QUAVELET_COST":
            if len(args) < 2 or not rows or rows[-1].name != args[0]:
                raise SyntaxError(f"{path}:{line}: QUAVELET_COST(\"name\", \"cost\") follows the row of its class")
            rows[-1].costs.append(Cost(args[1], _vanilla(args[2:], path, line, macro)))
        else:
            raise SyntaxError(f"{path}:{line}: unknown macro {macro}")
    return rows
