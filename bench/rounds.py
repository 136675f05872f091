#!/usr/bin/env python3
"""Runs several commands in turn, round after round, and gives their times.

Usage: rounds.py ROUNDS floor=CMD NAME=CMD ...

Each command runs under /bin/sh -c as a whole process whose end is waited
for (wait4, no polling). One uncounted warm-up round comes first; each round
starts at the next command (A B C, B C A, ...), so no command always follows
the same one. For every command its wall time and its CPU time (user and
system of all its threads and of the children it waited for, from wait4) are
taken, and each is divided by the floor's of the same round. Printed, one
line a command:

    NAME wall_s cpu_s wall_ratio cpu_ratio off_ratio

the medians over the rounds; off_ratio is the median of the round-by-round
wall ratios to the command named "off" (1.0 for it; "-" when there is none).
A command that fails ends the script with exit code 2.
"""
import os
import statistics
import sys
import time


def run(command):
    start = time.monotonic()
    pid = os.fork()
    if pid == 0:
        try:
            os.execv("/bin/sh", ["sh", "-c", command])
        finally:
            os._exit(127)
    _, status, usage = os.wait4(pid, 0)
    wall = time.monotonic() - start
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        sys.stderr.write("failed (status %d): %s\n" % (status, command))
        sys.exit(2)
    return wall, usage.ru_utime + usage.ru_stime


def main():
    rounds = int(sys.argv[1])
    named = [arg.split("=", 1) for arg in sys.argv[2:]]
    names = [n for n, _ in named]
    if not named or names[0] != "floor":
        sys.stderr.write("the first command must be floor=CMD\n")
        sys.exit(2)
    times = {n: [] for n in names}
    for r in range(rounds + 1):
        k = len(named)
        this_round = {}
        for i in range(k):
            name, command = named[(r + i) % k]
            this_round[name] = run(command)
        if r > 0:
            for name in names:
                times[name].append(this_round[name])
    floor = times["floor"]
    off = times.get("off")
    for name in names:
        t = times[name]
        wall = statistics.median(w for w, _ in t)
        cpu = statistics.median(c for _, c in t)
        wall_x = statistics.median(w / max(f[0], 1e-6) for (w, _), f in zip(t, floor))
        cpu_x = statistics.median(c / max(f[1], 1e-6) for (_, c), f in zip(t, floor))
        off_x = "-" if off is None else "%.3f" % statistics.median(w / max(o[0], 1e-6) for (w, _), o in zip(t, off))
        print("%s %.4f %.4f %.3f %.3f %s" % (name, wall, cpu, wall_x, cpu_x, off_x))


if __name__ == "__main__":
    main()
