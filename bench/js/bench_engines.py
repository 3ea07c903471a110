#!/usr/bin/python3
"""Times the scripts of bench/js/scripts with quoll-run and with Debian's duktape (duk) and mujs
command-line engines, in the same run, and prints each time and the ratio to quoll-run's.

    bench/js/bench_engines.py [--instructions] build/tests/tools/quoll-run [runs] [script names...]

Each time is the best of the runs (default 5); named scripts (without .js) limit the run to
them. Every engine must print the same output. With --instructions each engine runs once under
valgrind's callgrind and the counts of instructions are compared instead: unlike times, they
repeat exactly on a loaded machine.
"""
import concurrent.futures
import glob
import os
import shutil
import subprocess
import sys

import engine_timing

args = sys.argv[1:]
instructions = "--instructions" in args
if instructions:
    args.remove("--instructions")
    if shutil.which("valgrind") is None:
        sys.exit("valgrind is missing")
quoll_run = os.path.abspath(args[0])
runs = int(args[1]) if len(args) > 1 else 5
scripts = sorted(glob.glob(os.path.join(os.path.dirname(os.path.abspath(__file__)), "scripts", "*.js")))
if len(args) > 2:
    scripts = [s for s in scripts if os.path.basename(s)[:-3] in args[2:]]
engines = [("quoll", [quoll_run])]
for name, command in (("duktape", "duk"), ("mujs", "mujs")):
    path = shutil.which(command)
    if path is None:
        sys.exit(f"{command} is missing: scripts/install-deps installs duktape and mujs")
    engines.append((name, [path]))


def best_time(command, script):
    return engine_timing.best_time(command, script, runs)


measure = engine_timing.instruction_count if instructions else best_time
# Callgrind runs are slow and their counts do not suffer from running side by side.
pool = concurrent.futures.ThreadPoolExecutor(min(6, os.cpu_count() or 1) if instructions else 1)
pending = {(s, n): pool.submit(measure, c, s) for s in scripts for n, c in engines}

print(f"{'script':<20}" + "".join(f"{name:>12}" for name, _ in engines) +
      "".join(f"{name + '/quoll':>16}" for name, _ in engines[1:]))
slower = 0
for script in scripts:
    results = [pending[(script, name)].result() for name, _ in engines]
    amounts = [r[0] for r in results]
    outputs = [r[1] for r in results]
    if any(o != outputs[0] for o in outputs):
        sys.exit(f"{os.path.basename(script)}: the engines printed different output: {outputs}")
    ratios = [a / amounts[0] for a in amounts[1:]]
    slower += sum(1 for r in ratios if r < 1.0)
    shown = (f"{a / 1e6:>11.0f}M" if instructions else f"{a * 1000:>10.1f}ms" for a in amounts)
    print(f"{os.path.basename(script):<20}" + "".join(shown) +
          "".join(f"{r:>15.2f}x" for r in ratios))
what = "runs fewer instructions" if instructions else "is faster"
print(f"quoll {what} than both on every script" if slower == 0 else
      f"quoll is behind in {slower} comparison(s)")
