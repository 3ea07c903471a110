#!/usr/bin/python3
"""Runs the ten workloads of bench/js/workloads, written the way a watch app's code is written,
with quoll-run beside Debian's duktape (duk) and mujs in one run, and prints for each the times
(best of the runs, default 5, every engine on one CPU, in turns), the instructions of one run
under valgrind's callgrind (which repeat exactly on a loaded machine) and quoll's speed-up on the
better of the two by both measures. Then it counts what one Map lookup costs at 16, 1,024 and
4,096 entries, and with --heap it finds the smallest heap each workload completes in.

    bench/js/bench_workloads.py [--heap] build/tests/tools/quoll-run [runs] [workload names...]

Every engine must print the same output; all run in one time zone without daylight saving
(Asia/Kolkata, UTC+05:30), so that local dates agree. Engines without Map run the cache
workload on a plain object keyed the same way, and engines without typed arrays pack bytes into
a plain array. Targets: quoll at least 1.25x the better of the two on every workload, by time
and by instructions, and a lookup at 4,096 entries within 1.25x of one at 16; the exit status
is 1 when one is missed.
"""
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile

import engine_timing

SPEED_TARGET = 1.25
LOOKUP_GROWTH_LIMIT = 1.25
WORKLOADS = ("regexp_short", "geometry", "date_format", "try_catch", "sort_objects",
             "json_state", "string_build", "closures_events", "typed_pack", "map_cache")
LOOKUP_SIZES = (16, 1024, 4096)
LOOKUP_GETS = 200000
# The smallest heap is searched to this step, between the engine's least and an app's heap.
HEAP_STEP = 256
HEAP_LEAST = 1024
HEAP_MOST = 262144

args = sys.argv[1:]
find_heap = "--heap" in args
if find_heap:
    args.remove("--heap")
if not args:
    sys.exit(__doc__)
if shutil.which("valgrind") is None:
    sys.exit("valgrind is missing")
quoll_run = os.path.abspath(args[0])
runs = int(args[1]) if len(args) > 1 else 5
chosen = [w for w in WORKLOADS if len(args) <= 2 or w in args[2:]]
folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "workloads")
os.environ["TZ"] = "Asia/Kolkata"
commands = engine_timing.engines_beside(quoll_run)


def script_of(workload):
    return os.path.join(folder, workload + ".js")


def output_in(heap, script):
    done = subprocess.run([quoll_run, "--heap", str(heap), script], capture_output=True,
                          text=True, check=False)
    return done.stdout if done.returncode == 0 else None


def smallest_heap(script):
    """The smallest heap, to HEAP_STEP bytes, in which the script prints what it prints in an
    app's heap; None when it does not complete even there."""
    expected = output_in(HEAP_MOST, script)
    if expected is None:
        return None
    low, high = HEAP_LEAST // HEAP_STEP - 1, HEAP_MOST // HEAP_STEP
    while high - low > 1:
        middle = (low + high) // 2
        if output_in(middle * HEAP_STEP, script) == expected:
            high = middle
        else:
            low = middle
    return high * HEAP_STEP


tmp = tempfile.TemporaryDirectory()


def lookup_scripts(size, gets):
    """The lookup script with its size and count of gets set by a script run before it."""
    setting = os.path.join(tmp.name, f"lookup_{size}_{gets}.js")
    with open(setting, "w") as out:
        out.write(f"var SIZE = {size}, GETS = {gets};\n")
    return [setting, os.path.join(folder, "map_lookup.js")]


def count_lookups(size, gets):
    setting, script = lookup_scripts(size, gets)
    return engine_timing.instruction_count([quoll_run, setting], script)[0]


# Callgrind runs are slow and their counts do not suffer from running side by side, nor does
# the search for the smallest heaps: both run first, side by side, and the times are taken
# after them, every engine on one CPU (which the processes started from then on inherit).
pool = concurrent.futures.ThreadPoolExecutor(min(6, os.cpu_count() or 1))
counted = {(w, n): pool.submit(engine_timing.instruction_count, c, script_of(w))
           for w in chosen for n, c in commands}
lookups = {(s, g): pool.submit(count_lookups, s, g) for s in LOOKUP_SIZES for g in (0, LOOKUP_GETS)}
heaps = {w: pool.submit(smallest_heap, script_of(w)) for w in chosen} if find_heap else {}
pool.shutdown(wait=True)

cpu = engine_timing.pin_to_one_cpu()
print(f"times: every engine on CPU {cpu}, in turns, best of {runs}; instructions: one run each")
print(f"{'workload':<16}{'quoll':>9}{'duk':>9}{'mujs':>9}{'speed-up':>9}"
      f"{'quoll':>10}{'duk':>10}{'mujs':>10}{'speed-up':>9}")
missed = []
for workload in chosen:
    times, outputs = engine_timing.best_times([c for _, c in commands], script_of(workload), runs)
    counts = [counted[(workload, n)].result()[0] for n, _ in commands]
    for (name, _), output in zip(commands[1:], outputs[1:]):
        if output != outputs[0]:
            sys.exit(f"{workload}: {name} printed {output!r}, quoll {outputs[0]!r}")
    time_speedup = min(times[1:]) / times[0]
    count_speedup = min(counts[1:]) / counts[0]
    print(f"{workload:<16}" + "".join(f"{t * 1000:>7.0f}ms" for t in times) +
          f"{time_speedup:>8.2f}x" + "".join(f"{c / 1e6:>9.0f}M" for c in counts) +
          f"{count_speedup:>8.2f}x")
    if time_speedup < SPEED_TARGET:
        missed.append(f"{workload} time {time_speedup:.2f}x")
    if count_speedup < SPEED_TARGET:
        missed.append(f"{workload} instructions {count_speedup:.2f}x")

print(f"one Map lookup (instructions, set-up taken off), {LOOKUP_GETS:,} gets:")
per_lookup = {}
for size in LOOKUP_SIZES:
    cost = lookups[(size, LOOKUP_GETS)].result() - lookups[(size, 0)].result()
    per_lookup[size] = cost / LOOKUP_GETS
    seconds, _ = engine_timing.best_time([quoll_run] + lookup_scripts(size, LOOKUP_GETS)[:1],
                                         lookup_scripts(size, LOOKUP_GETS)[1], runs)
    print(f"  {size:>5} entries {per_lookup[size]:>9.0f} per lookup, the whole run "
          f"{seconds * 1000:.0f}ms")
growth = per_lookup[LOOKUP_SIZES[-1]] / per_lookup[LOOKUP_SIZES[0]]
print(f"  {LOOKUP_SIZES[-1]:,} entries / {LOOKUP_SIZES[0]} entries {growth:.2f}")
if growth > LOOKUP_GROWTH_LIMIT:
    missed.append(f"Map lookup {LOOKUP_SIZES[-1]}/{LOOKUP_SIZES[0]} {growth:.2f}")

if find_heap:
    print(f"smallest heap each workload completes in (to {HEAP_STEP} bytes):")
    for workload in chosen:
        heap = heaps[workload].result()
        print(f"  {workload:<16}" + (f"{heap:>8}" if heap is not None else "    none"))
print("every target met" if not missed else "missed: " + ", ".join(missed))
sys.exit(1 if missed else 0)
