"""Timing of one engine on one script from outside its process, shared by the engine benches."""
import subprocess
import sys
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
