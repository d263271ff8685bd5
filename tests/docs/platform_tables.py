#!/usr/bin/env python3
"""The platform tables of README.md ("What was tested") and DEVELOPING.md
("Platforms") against the one list of platforms, tools/lib/platforms: each
tested system, processor and float size there has a row in both, and
neither names a tested platform the list does not hold (a row whose Pd
says "none" or "untested" names one that is not).

Usage: platform_tables.py SOURCE_DIR"""

import pathlib
import re
import sys

CPU = re.compile(r"\b(amd64|arm64|armv7|i386)\b")


def listed(source):
    rows = set()
    for line in (source / "tools/lib/platforms").read_text().splitlines():
        if line.strip() and not line.startswith("#"):
            _, system, cpu, floatsize = line.split()[:4]
            rows.add((system, cpu, int(floatsize)))
    return rows


def table(text, header):
    """The cells of each row of the table under the header row HEADER."""
    lines = text.splitlines()
    start = next(i for i, l in enumerate(lines) if l.startswith(header))
    rows = []
    for line in lines[start + 2:]:
        if not line.startswith("|"):
            break
        rows.append([c.strip() for c in line.strip().strip("|").split("|")])
    return rows


def readme_platforms(text):
    found = set()
    for platform, pd, _ in table(text, "| Platform | Pd |"):
        cpu = CPU.search(platform)
        if pd in ("none", "untested") or cpu is None:
            continue
        found.add((platform.split()[0].lower(), cpu.group(1), 64 if "pd64" in platform else 32))
    return found


def developing_platforms(text):
    found = set()
    for system, cpu, floatsize, pd, _ in table(text, "| OS | CPU | Float size |"):
        if pd in ("none", "untested"):
            continue
        found.add((system.lower(), CPU.search(cpu).group(1), int(re.match(r"\d+", floatsize).group())))
    return found


def main():
    source = pathlib.Path(sys.argv[1])
    expected = listed(source)
    bad = False
    for name, found in (("README.md", readme_platforms((source / "README.md").read_text())),
                        ("DEVELOPING.md", developing_platforms((source / "DEVELOPING.md").read_text()))):
        for system, cpu, floatsize in sorted(expected - found):
            print("%s: no row for %s %s with %d-bit floats, which tools/lib/platforms lists" % (name, system, cpu, floatsize))
            bad = True
        for system, cpu, floatsize in sorted(found - expected):
            print("%s: a row for %s %s with %d-bit floats, which tools/lib/platforms does not list" % (name, system, cpu, floatsize))
            bad = True
    if not bad:
        print("the platform tables name the %d platforms of tools/lib/platforms" % len(expected))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
