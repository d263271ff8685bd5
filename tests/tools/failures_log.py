#!/usr/bin/env python3
"""tools/lib/failures.py on ctest logs of the kind the host stages keep: a
failed and a timed-out test among passing ones (ctest -j interleaves its
Start lines with their output) show their own failure lines and ctest's list;
GoogleTest's frame and the passing tests do not; a passing run shows its
summary line alone.
Usage: failures_log.py SOURCE_DIR"""
import subprocess
import sys
import tempfile

FAILING = """Test project /build
    Start 1: Good.One
    Start 2: Bad.Two
1/3 Test #1: Good.One .........................   Passed    0.01 sec
    Start 3: Slow.Three
2/3 Test #2: Bad.Two ..........................***Failed    0.02 sec
Running main() from ./googletest/src/gtest_main.cc
Note: Google Test filter = Bad.Two
[==========] Running 1 test from 1 test suite.
[ RUN      ] Bad.Two
tests/bad_test.cpp:12: Failure
Expected equality of these values:
  1
  2
[  FAILED  ] Bad.Two (0 ms)

3/3 Test #3: Slow.Three .......................***Timeout   1.02 sec

33% tests passed, 2 tests failed out of 3

Label Time Summary:
realhost    =   1.05 sec*proc (3 tests)

Total Test time (real) =   1.03 sec

The following tests FAILED:
\t  2 - Bad.Two (Failed)
\t  3 - Slow.Three (Timeout)
Errors while running CTest
"""

PASSING = """Test project /build
    Start 1: Good.One
1/1 Test #1: Good.One .........................   Passed    0.01 sec

100% tests passed, 0 tests failed out of 1

Total Test time (real) =   0.01 sec
"""


def shown(source, log):
    with tempfile.NamedTemporaryFile("w", suffix=".log") as f:
        f.write(log)
        f.flush()
        return subprocess.run([sys.executable, f"{source}/tools/lib/failures.py", f.name],
                              check=True, capture_output=True, text=True).stdout.splitlines()


def main():
    source = sys.argv[1]
    problems = []
    out = shown(source, FAILING)
    for line in ["2/3 Test #2: Bad.Two ..........................***Failed    0.02 sec",
                 "tests/bad_test.cpp:12: Failure", "Expected equality of these values:", "  2",
                 "[  FAILED  ] Bad.Two (0 ms)",
                 "3/3 Test #3: Slow.Three .......................***Timeout   1.02 sec",
                 "33% tests passed, 2 tests failed out of 3", "\t  2 - Bad.Two (Failed)", "\t  3 - Slow.Three (Timeout)"]:
        if line not in out:
            problems.append(f"missing: {line!r}")
    for part in ["Good.One", "Start 3", "[ RUN      ]", "Running main()", "Label Time", "Total Test time"]:
        if any(part in line for line in out):
            problems.append(f"shown though it says nothing of a failure: {part!r}")
    out = shown(source, PASSING)
    if out != ["100% tests passed, 0 tests failed out of 1"]:
        problems.append(f"a passing run shows {out!r}")
    for p in problems:
        print(p)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
