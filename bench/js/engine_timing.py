"""Timing of engines on one script from outside their processes, shared by the engine benches."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time


def best_time(command, script, runs):
    """The best wall time of the runs, and the script's output; a failed run ends the bench."""
    best, output = None, None
    for _ in range(runs):
        started = time.perf_counter()
        done = subprocess.run(command + [script], capture_output=True, text=True, check=False)
        elapsed = time.perf_counter() - started
        if done.returncode != 0:
            sys.exit(f"{' '.join(command)} {script} failed: {done.stderr.strip()[-400:]}")
        best = elapsed if best is None else min(best, elapsed)
        output = done.stdout
    return best, output


def pin_to_one_cpu():
    """Runs this bench and every engine it starts on one CPU (OV_BENCH_CPU, else the last one
    allowed): on a shared machine the CPUs' speeds differ from moment to moment, by up to twice,
    and engines timed on different CPUs would be compared with that difference in their times."""
    allowed = sorted(os.sched_getaffinity(0))
    cpu = int(os.environ.get("OV_BENCH_CPU", allowed[-1]))
    os.sched_setaffinity(0, {cpu})
    return cpu


def best_times(commands, script, runs):
    """The best wall time of each command over the runs, taken in turns (one run of each, then
    the next round), so that a slow stretch of the machine falls on every engine alike; with the
    output of each."""
    best = [None] * len(commands)
    outputs = [None] * len(commands)
    for _ in range(runs):
        for index, command in enumerate(commands):
            elapsed, outputs[index] = best_time(command, script, 1)
            best[index] = elapsed if best[index] is None else min(best[index], elapsed)
    return best, outputs


def instruction_count(command, script):
    """The instructions one run executes under valgrind's callgrind, and the script's output:
    unlike times, counts repeat exactly on a loaded machine."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "callgrind.out")
        done = subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"] +
                              command + [script], capture_output=True, text=True, check=False)
        if done.returncode != 0:
            sys.exit(f"{' '.join(command)} {script} failed: {done.stderr.strip()[-400:]}")
        return int(re.search(r"Collected : (\d+)", done.stderr).group(1)), done.stdout


def engines_beside(quoll_run):
    """[(name, command)] of quoll-run and the two peer engines, or the exit with what to install."""
    commands = [("quoll", [quoll_run])]
    for name in ("duk", "mujs"):
        path = shutil.which(name)
        if path is None:
            sys.exit(f"{name} is missing: scripts/install-deps installs duktape and mujs")
        commands.append((name, [path]))
    return commands
