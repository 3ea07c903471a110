#!/usr/bin/python3
"""Times the workloads of bench/js/suite with quoll-run beside Debian's duktape (duk) and mujs in
one run, best of the runs (default 5) taken in turns on one CPU, timed from outside the process,
and prints the table of times and of quoll's speed-up on the better of the two. The
string-building loop also runs under a 32 KB heap, and its time at the default 256 KB is compared
with that one; for-in over 4,000 names is compared with for-in over 1,000.

    bench/js/bench_suite.py [--instructions] build/tests/tools/quoll-run [runs]

With --instructions each engine runs each workload once under valgrind's callgrind and the
counts of instructions take the place of the times: they repeat exactly on a loaded machine.
Every engine must print the same output. Targets: quoll at least 1.25x the better of the two on
each workload, the string loop at 256 KB within 1.3x of its cost at 32 KB, and for-in over
4,000 names within 5x its cost over 1,000; the exit status is 1 when one is missed.
"""
import concurrent.futures
import os
import shutil
import sys

import engine_timing

SPEED_TARGET = 1.25
HEAP_GROWTH_LIMIT = 1.3
FOR_IN_GROWTH_LIMIT = 5.0
WORKLOADS = ("scheduler", "solver", "bignum", "raytrace", "fragmented", "strloop", "json",
             "builtkeys", "forin1000", "forin4000", "modexp")
SMALL_HEAP = ["--heap", "32768"]

args = sys.argv[1:]
instructions = "--instructions" in args
if instructions:
    args.remove("--instructions")
    if shutil.which("valgrind") is None:
        sys.exit("valgrind is missing")
if not args:
    sys.exit(__doc__)
quoll_run = os.path.abspath(args[0])
runs = int(args[1]) if len(args) > 1 else 5
suite = os.path.join(os.path.dirname(os.path.abspath(__file__)), "suite")
commands = engine_timing.engines_beside(quoll_run)


def script_of(workload):
    return os.path.join(suite, workload + ".js")


if instructions:
    # Callgrind runs are slow and their counts do not suffer from running side by side.
    pool = concurrent.futures.ThreadPoolExecutor(min(6, os.cpu_count() or 1))
    pending = {(w, n): pool.submit(engine_timing.instruction_count, c, script_of(w))
               for w in WORKLOADS for n, c in commands}
    pending_small = pool.submit(engine_timing.instruction_count, [quoll_run] + SMALL_HEAP,
                                script_of("strloop"))

    def measure_all(workload):
        results = [pending[(workload, n)].result() for n, _ in commands]
        return [r[0] for r in results], [r[1] for r in results]

    def measure_small():
        return pending_small.result()

    def shown(amount):
        return f"{amount / 1e6:>9.0f}M"
    print("instructions of one run of each engine")
else:
    def measure_all(workload):
        return engine_timing.best_times([c for _, c in commands], script_of(workload), runs)

    def measure_small():
        return engine_timing.best_time([quoll_run] + SMALL_HEAP, script_of("strloop"), runs)

    def shown(amount):
        return f"{amount * 1000:>8.0f}ms"
    cpu = engine_timing.pin_to_one_cpu()
    print(f"every engine on CPU {cpu}, in turns, best of {runs}")

print(f"{'workload':<16}{'quoll':>10}{'duk':>10}{'mujs':>10}{'speed-up':>10}")
missed = []
costs = {}
for workload in WORKLOADS:
    amounts, outputs = measure_all(workload)
    quoll, expected = amounts[0], outputs[0]
    for (name, _), output in zip(commands[1:], outputs[1:]):
        if output != expected:
            sys.exit(f"{workload}: {name} printed {output!r}, quoll {expected!r}")
    costs[workload] = quoll
    speedup = min(amounts[1:]) / quoll
    print(f"{workload:<16}" + "".join(shown(a) for a in amounts) + f"{speedup:>9.2f}x")
    if speedup < SPEED_TARGET:
        missed.append(f"{workload} {speedup:.2f}x")
    if workload == "strloop":
        small, output = measure_small()
        if output != expected:
            sys.exit(f"strloop at 32 KB printed {output!r}, at 256 KB {expected!r}")
        growth = quoll / small
        print(f"{'strloop 32 KB':<16}{shown(small)}{'':>20}{'256 KB/32 KB':>14} {growth:.2f}")
        if growth > HEAP_GROWTH_LIMIT:
            missed.append(f"strloop 256 KB/32 KB {growth:.2f}")
growth = costs["forin4000"] / costs["forin1000"]
print(f"{'for-in 4,000 names / 1,000 names':<40}{growth:>10.2f}")
if growth > FOR_IN_GROWTH_LIMIT:
    missed.append(f"for-in 4,000/1,000 {growth:.2f}")
print("every target met" if not missed else "missed: " + ", ".join(missed))
sys.exit(1 if missed else 0)
