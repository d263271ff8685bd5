"""Prints why each skipped test was skipped, from ctest's JUnit results.

ctest names the skipped tests but not why: each says it itself, as
GoogleTest's skip message or as its last line before exit code 77.
Usage: skipped.py RESULTS.xml
"""
import sys
import xml.etree.ElementTree as ET

for case in ET.parse(sys.argv[1]).getroot().iter("testcase"):
    skipped = case.find("skipped")
    if skipped is None:
        continue
    lines = [l for l in (case.findtext("system-out") or "").splitlines() if l.strip()]
    reason = next((lines[i + 1] for i, l in enumerate(lines[:-1]) if l.endswith(": Skipped")), None)
    if reason is None and lines and not lines[-1].startswith("["):
        reason = lines[-1]
    print("skipped: %s: %s" % (case.get("name").split("  #")[0], reason or skipped.get("message", "no reason given")))
