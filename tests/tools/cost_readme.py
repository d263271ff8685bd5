#!/usr/bin/env python3
"""tools/cost --readme: a measured row replaces its state's row in the
README's cost table, a state the table lacks goes in at its place in the
registry's order, and every other line stays as it was.

Usage: cost_readme.py SOURCE_DIR"""

import pathlib
import sys

sys.dont_write_bytecode = True  # no cache left in the source tree
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "docs"))
from cost_table import load_cost_tool  # noqa: E402
import tempfile

HEADER = "class                ns/sample      spread  copies/core  vanilla network"
TABLE = f"""intro
<!-- cost table: printed by tools/cost -->

```
{HEADER}
-----
a~                         1.0     1.0-1.1         1000
c~                         3.0     3.0-3.1         3000
```

<!-- end of cost table -->
after
"""
# (rows written, registry order, table rows after)
CASES = [
    ({"c~": "c~ new"}, ["a~", "b~", "c~"], ["a~", "c~ new"]),
    ({"b~": "b~ new"}, ["a~", "b~", "c~"], ["a~", "b~ new", "c~"]),
    ({"0~": "0~ new"}, ["0~", "a~", "c~"], ["0~ new", "a~", "c~"]),
    ({"d~": "d~ new", "a~": "a~ new"}, ["a~", "c~", "d~"], ["a~ new", "c~", "d~ new"]),
]


def rows_of(text):
    lines = text.split("\n")
    first = lines.index("-----") + 1
    last = next(i for i in range(first, len(lines)) if lines[i].startswith("```"))
    return [l.split()[0] if not l.endswith(" new") else l for l in lines[first:last]], lines[:first], lines[last:]


def main(args):
    cost = load_cost_tool(pathlib.Path(args[0]) / "tools" / "cost")
    bad = []
    _, head, tail = rows_of(TABLE)
    for written, order, expected in CASES:
        with tempfile.NamedTemporaryFile("w+", suffix=".md") as readme:
            readme.write(TABLE)
            readme.flush()
            cost.write_readme_rows(readme.name, written, order)
            readme.seek(0)
            got, got_head, got_tail = rows_of(readme.read())
        if got != expected or got_head != head or got_tail != tail:
            bad.append(f"{written} in order {order}: rows {got}, not {expected}" +
                       ("" if (got_head, got_tail) == (head, tail) else "; the lines around the rows changed"))
    for line in bad:
        print(line)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
