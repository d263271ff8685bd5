#!/usr/bin/env python3
"""The README's cost table against its source, tools/cost: one row per
signal class and state that the tool measures, in the tool's order, each
beside the network the tool measures it with (or none), and each
"copies/core" figure the one the tool derives from its ns/sample.

Usage: cost_table.py SOURCE_DIR"""

import importlib.machinery
import pathlib
import re
import sys
import types

BEGIN = "<!-- cost table:"
END = "<!-- end of cost table -->"
# each figure beside the least and the greatest of the rounds ("a-b")
ROW = re.compile(r"^(?P<label>.+?)\s+(?P<ns>\d+\.\d)\s+\d+\.\d-\d+\.\d\s+(?P<core>\d+|-)"
                 r"(?:\s+(?P<net>.+?)\s+(?P<vns>\d+\.\d)\s+(?P<ratio>\d+\.\d\d|-)\s+(?:\d+\.\d\d-\d+\.\d\d|-))?$")


def load_cost_tool(path):
    loader = importlib.machinery.SourceFileLoader("cost_tool", str(path))
    module = types.ModuleType(loader.name)
    module.__file__ = str(path)
    loader.exec_module(module)
    return module


def table_rows(readme):
    begin, end = readme.find(BEGIN), readme.find(END)
    if begin < 0 or end < begin:
        sys.exit(f"README.md has no cost table between '{BEGIN} ...' and '{END}'")
    lines = [l for l in readme[begin:end].splitlines()[1:] if l.strip() and not l.startswith("```")]
    if len(lines) < 2 or lines[0].split() != "class ns/sample spread copies/core vanilla network ns/sample ratio spread".split():
        sys.exit("the cost table does not start with tools/cost's header")
    return [l for l in lines[1:] if not set(l) <= {"-"}]


def problems(readme, cost):
    found, bad = [], []
    recipes = cost.read_recipes()
    networks = {r.label: r.vanilla for r in recipes}
    for line in table_rows(readme):
        m = ROW.match(line)
        if not m:
            bad.append(f"not a row of tools/cost: {line!r}")
            continue
        found.append(m["label"])
        ns = float(m["ns"])
        if m["core"] != "-":
            # the tool prints 1e9 / (ns * rate) of the unrounded ns
            low, high = 1e9 / ((ns + 0.05) * cost.RATE), 1e9 / (max(ns - 0.05, 1e-9) * cost.RATE)
            if not low - 0.5 <= int(m["core"]) <= high + 0.5:
                bad.append(f"{m['label']}: {m['core']} copies/core is not what {ns} ns/sample gives")
        network = networks.get(m["label"])
        if (network.label if network else None) != m["net"]:
            bad.append(f"{m['label']}: beside {m['net']!r}, tools/cost measures it beside "
                       f"{network.label if network else 'nothing'!r}")
    measured = [r.label for r in recipes if r.is_signal]
    if found != measured:
        missing = [l for l in measured if l not in found]
        extra = [l for l in found if l not in measured]
        bad.append("the rows are not tools/cost's classes in its order"
                   + (f"; missing: {', '.join(missing)}" if missing else "")
                   + (f"; not measured by it: {', '.join(extra)}" if extra else ""))
    return bad


def main(args):
    if len(args) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    source = pathlib.Path(args[0])
    bad = problems((source / "README.md").read_text(), load_cost_tool(source / "tools" / "cost"))
    for line in bad:
        print(line)
    if bad:
        print("run tools/cost and put its table into the README between the cost table's markers")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
