#!/usr/bin/env python3
"""Times whole processes from outside, in pairs, as the figures of docs/PERFORMANCE.md are taken.

  bench/pairs.py [-n RUNS] [--settle SECONDS] [--vs 'COMMAND B'] -- COMMAND A [ARG ...]

A and B run in turn (A B A B ...), RUNS times each after one warm-up run of each that is not
counted. A run's wall time is read around it; its user and system time and its peak resident
memory are the kernel's accounting of the finished child (wait4). Prints the min, median and
max of each, and the median of the ratios A / B taken pair by pair: pairing keeps the ratio
fair when the machine's speed drifts. Without --vs, A alone. The peak cannot read below this
script's own (about 15 MiB: a child starts with the pages of the process that forked it); for a
smaller program use /usr/bin/time -f %M.

Commands run without a shell and their output is discarded; write sh -c '...' for a redirection
or a folder of its own per run (sh -c 'exec CMD --dest out/$$'). --settle runs sync and waits
that long before each pair, so that the pages the previous pair wrote are on disk.
"""
import argparse
import os
import shlex
import statistics
import subprocess
import sys
import time


def run(cmd):
    start = time.perf_counter()
    child = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    code = child.returncode = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit("%s: exit status %d" % (shlex.join(cmd), code))
    return {"wall s": wall, "cpu s": usage.ru_utime + usage.ru_stime,
            "peak MiB": usage.ru_maxrss / 1024}


def spread(values):
    return "%.4g / %.4g / %.4g" % (min(values), statistics.median(values), max(values))


def main():
    ap = argparse.ArgumentParser(usage=__doc__.splitlines()[2].strip())
    ap.add_argument("-n", "--runs", type=int, default=5)
    ap.add_argument("--settle", type=float, default=0)
    ap.add_argument("--vs", help="the command B, one string split as a shell splits words")
    ap.add_argument("command", nargs=argparse.REMAINDER)
    args = ap.parse_args()
    a = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not a or args.runs < 1:
        ap.error("a command and at least one run are needed")
    commands = {"A": a}
    if args.vs:
        commands["B"] = shlex.split(args.vs)
    results = {name: [] for name in commands}
    for i in range(args.runs + 1):
        if args.settle:
            os.sync()
            time.sleep(args.settle)
        for name, cmd in commands.items():
            figures = run(cmd)
            if i > 0:
                results[name].append(figures)
    print("%-3s %-10s %s" % ("", "", "min / median / max"))
    for name, runs in results.items():
        for key in runs[0]:
            print("%-3s %-10s %s" % (name, key, spread([r[key] for r in runs])))
    if "B" in results:
        for key in ("wall s", "cpu s"):
            ratios = [a[key] / b[key] for a, b in zip(results["A"], results["B"]) if b[key] > 0]
            if ratios:
                print("A/B %-10s %s" % (key, spread(ratios)))


if __name__ == "__main__":
    main()
