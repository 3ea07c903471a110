#!/usr/bin/python3
"""Times the workloads of bench/js/suite with quoll-run beside Debian's duktape (duk) and mujs in
one run, best of the runs (default 5) taken in turns on one CPU, timed from outside the process,
and prints the table of times and of quoll's speed-up on the better of the two. The
string-building loop also runs under a 32 KB heap, and its time at the default 256 KB is compared
with that one.

    bench/js/bench_suite.py build/tests/tools/quoll-run [runs]

Every engine must print the same output. Targets: quoll at least 1.25x the better of the two on
each workload, and the string loop at 256 KB within 1.3x of its time at 32 KB; the exit status
is 1 when one is missed.
"""
import os
import shutil
import subprocess
import sys

import engine_timing

SPEED_TARGET = 1.25
HEAP_GROWTH_LIMIT = 1.3
WORKLOADS = ("scheduler", "solver", "bignum", "raytrace", "fragmented", "strloop")

args = sys.argv[1:]
if not args:
    sys.exit(__doc__)
quoll_run = os.path.abspath(args[0])
runs = int(args[1]) if len(args) > 1 else 5
suite = os.path.join(os.path.dirname(os.path.abspath(__file__)), "suite")
peers = []
for name in ("duk", "mujs"):
    path = shutil.which(name)
    if path is None:
        sys.exit(f"{name} is missing: scripts/install-deps installs duktape and mujs")
    peers.append((name, [path]))


def best_time(command, script):
    return engine_timing.best_time(command, script, runs)


cpu = engine_timing.pin_to_one_cpu()
print(f"every engine on CPU {cpu}, in turns, best of {runs}")
print(f"{'workload':<16}{'quoll':>10}{'duk':>10}{'mujs':>10}{'speed-up':>10}")
missed = []
for workload in WORKLOADS:
    script = os.path.join(suite, workload + ".js")
    times, outputs = engine_timing.best_times([[quoll_run]] + [c for _, c in peers], script, runs)
    quoll, expected = times[0], outputs[0]
    for (name, _), output in zip(peers, outputs[1:]):
        if output != expected:
            sys.exit(f"{workload}: {name} printed {output!r}, quoll {expected!r}")
    peer_times = times[1:]
    speedup = min(peer_times) / quoll
    print(f"{workload:<16}{quoll * 1000:>8.0f}ms" + "".join(f"{t * 1000:>8.0f}ms" for t in peer_times) +
          f"{speedup:>9.2f}x")
    if speedup < SPEED_TARGET:
        missed.append(f"{workload} {speedup:.2f}x")
    if workload == "strloop":
        small, output = best_time([quoll_run, "--heap", "32768"], script)
        if output != expected:
            sys.exit(f"strloop at 32 KB printed {output!r}, at 256 KB {expected!r}")
        growth = quoll / small
        print(f"{'strloop 32 KB':<16}{small * 1000:>8.0f}ms{'':>20}"
              f"{'256 KB/32 KB':>14} {growth:.2f}")
        if growth > HEAP_GROWTH_LIMIT:
            missed.append(f"strloop 256 KB/32 KB {growth:.2f}")
print("every target met" if not missed else "missed: " + ", ".join(missed))
sys.exit(1 if missed else 0)
