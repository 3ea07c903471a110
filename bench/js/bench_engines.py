#!/usr/bin/python3
"""Times the scripts of bench/js/scripts with quoll-run and with Debian's duktape (duk) and mujs
command-line engines, in the same run, and prints each time and the ratio to quoll-run's.

    bench/js/bench_engines.py build/tests/tools/quoll-run [runs]

Each time is the best of the runs (default 5). Every engine must print the same output.
"""
import glob
import os
import shutil
import subprocess
import sys
import time

quoll_run = os.path.abspath(sys.argv[1])
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
scripts = sorted(glob.glob(os.path.join(os.path.dirname(os.path.abspath(__file__)), "scripts", "*.js")))
engines = [("quoll", [quoll_run])]
for name, command in (("duktape", "duk"), ("mujs", "mujs")):
    path = shutil.which(command)
    if path is None:
        sys.exit(f"{command} is missing: scripts/install-deps installs duktape and mujs")
    engines.append((name, [path]))


def best_time(command, script):
    best, output = None, None
    for _ in range(runs):
        started = time.perf_counter()
        done = subprocess.run(command + [script], capture_output=True, text=True, check=False)
        elapsed = time.perf_counter() - started
        if done.returncode != 0:
            sys.exit(f"{' '.join(command)} {script} failed: {done.stderr.strip()}")
        best = elapsed if best is None else min(best, elapsed)
        output = done.stdout
    return best, output


print(f"{'script':<16}" + "".join(f"{name:>12}" for name, _ in engines) +
      "".join(f"{name + '/quoll':>16}" for name, _ in engines[1:]))
slower = 0
for script in scripts:
    times, outputs = [], []
    for _, command in engines:
        elapsed, output = best_time(command, script)
        times.append(elapsed)
        outputs.append(output)
    if any(o != outputs[0] for o in outputs):
        sys.exit(f"{os.path.basename(script)}: the engines printed different output: {outputs}")
    ratios = [t / times[0] for t in times[1:]]
    slower += sum(1 for r in ratios if r < 1.0)
    print(f"{os.path.basename(script):<16}" + "".join(f"{t * 1000:>10.1f}ms" for t in times) +
          "".join(f"{r:>15.2f}x" for r in ratios))
print("quoll is faster than both on every script" if slower == 0 else
      f"quoll is slower in {slower} comparison(s)")
