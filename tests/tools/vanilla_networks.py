#!/usr/bin/env python3
"""tools/cost's reading of the vanilla networks the class registry writes:
the boxes, wires, inputs and messages each part of the notation makes, and
the networks it refuses with a line that names the fault.

Usage: vanilla_networks.py SOURCE_DIR"""

import pathlib
import sys

sys.dont_write_bytecode = True  # no cache left in the source tree
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "docs"))
from cost_table import load_cost_tool  # noqa: E402

QUAD = "biquad~ 1 0 1 0 0"

# (network, boxes, wires (from, outlet, to, inlet), inputs (source, box, inlet), repeat, receivers)
READS = [
    ("sine -> [rzero~ 1] -> [rpole~ 0.99]", ["rzero~ 1", "rpole~ 0.99"], [(0, 0, 1, 0)], [("sine", 0, 0)], [], [0]),
    # a name takes a later wire into any inlet; the first box may have none
    ("[noise~] -> [*~ 0.05] -> [+~]=sum:1 ; sine -> sum", ["noise~", "*~ 0.05", "+~"],
     [(0, 0, 1, 0), (1, 0, 2, 1)], [("sine", 2, 0)], [], [0]),
    # several sources: a chain of its own boxes from each, in order
    (f"sine, noise -> [{QUAD}]*2", [QUAD] * 4, [(0, 0, 1, 0), (2, 0, 3, 0)],
     [("sine", 0, 0), ("noise", 2, 0)], [], [0]),
    # one message, to every box it goes to
    ("[1, 0 450( -> [vline~] ; [1, 0 450( -> [vline~]", ["vline~", "vline~"], [], [], ["1, 0 450"], [0, 1]),
    # typed text saved as the host saves it; $K left for the copy's number
    ("sine -> [expr~ if($v2 > $v3, $v1, 0); $v1]=e ; slow -> e:1 ; delay -> [delread4~ d-$K]",
     [r"expr~ if(\$v2 > \$v3 \, \$v1 \, 0) \; \$v1", "delread4~ d-$K"], [], [("sine", 0, 0), ("slow", 0, 1),
                                                                           ("delay", 1, 0)], [], [0]),
]

REFUSED = [
    ("sine -> [abs~] ; noise -> most:1", "most is neither a source nor a box named before"),
    ("[1( -> [vline~]:1", "a message goes into a box's left inlet"),
    ("[1( -> [a~] ; [2( -> [b~]", "one message, sent to every box it goes to"),
    ("sine -> [abs~] -> [2(", "a message starts a chain"),
    ("sine -> [abs~] ;", "an empty chain"),
]


def main(args):
    cost = load_cost_tool(pathlib.Path(args[0]) / "tools" / "cost")
    bad = []
    for text, *expected in READS:
        net = cost.network("label", text, "test")
        got = [net.boxes, net.wires, net.inputs, net.repeat, net.receivers]
        if got != expected:
            bad.append(f"{text!r}: read as {got}, not {expected}")
    for text, why in REFUSED:
        try:
            cost.network("label", text, "test")
            bad.append(f"{text!r}: taken, not refused")
        except SystemExit as e:
            if why not in str(e):
                bad.append(f"{text!r}: refused with {e}, not {why!r}")
    for line in bad:
        print(line)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
