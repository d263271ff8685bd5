#!/usr/bin/env python3
"""Prints what a ctest run's log (ctest --output-on-failure) says about its
failures: each failed test's status line with the output it printed (its
failure lines, without GoogleTest's frame around them), then
ctest's summary line and its list of the failed tests. A run that passed
prints only the summary line. The stages
that keep a ctest run's log in a file (the foreign and the Windows hosts)
show it so, that the CI log says why a test failed.
Usage: failures.py LOG [MAX_LINES_PER_TEST]"""
import re
import sys

STATUS = re.compile(r"^\s*\d+/\d+ Test\s+#\d+: ")
FAILED = re.compile(r"\*\*\*")  # ***Failed, ***Timeout, ***Exception, ***Not Run
SUMMARY = re.compile(r"^\d+% tests passed")
# ctest's own progress lines and GoogleTest's frame around a test's output
NOISE = re.compile(r"^\s+Start\s+\d+: |^\[(==========|----------| RUN      |  PASSED  )\]|^Running main\(\) from|"
                   r"^Note: Google Test filter|^\s*$")


def main():
    path = sys.argv[1]
    limit = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    with open(path, errors="replace") as log:
        lines = log.read().splitlines()
    block = None  # the failed test's lines being gathered
    blocks = []
    summary = []
    listing = False  # in ctest's list of the failed tests
    for line in lines:
        if SUMMARY.match(line):
            block = None
            summary.append(line)
            continue
        if summary:
            if line.startswith("The following tests FAILED"):
                listing = True
            elif listing and not line.startswith("\t") and not line.startswith(" "):
                listing = False
            if listing:
                summary.append(line)
            continue
        if STATUS.match(line):
            block = [line] if FAILED.search(line) else None
            if block is not None:
                blocks.append(block)
        elif block is not None and not NOISE.match(line):
            block.append(line)
    for block in blocks:
        shown = block[:limit]
        print("\n".join(shown))
        if len(block) > limit:
            print(f"... ({len(block) - limit} more lines in {path})")
    print("\n".join(line for line in summary if line.strip()) if summary else f"no ctest summary in {path}")


if __name__ == "__main__":
    main()
