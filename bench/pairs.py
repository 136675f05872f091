#!/usr/bin/env python3
"""Times two shell commands in turn, A B A B ..., as whole processes.

    pairs.py RUNS 'COMMAND A' 'COMMAND B' [RSS_FILE]

Each command runs through /bin/sh -c in a new session (no controlling
terminal) with standard input from /dev/null; the wait for it blocks
(os.wait4), so no polling interval rounds the figures. One warm-up pair is
run first and not counted. Prints one line:

    A_MEDIAN_S B_MEDIAN_S RATIO_MEDIAN A_PEAK_RSS_KB A_MIN_S B_MIN_S

where RATIO_MEDIAN is the median of the pair-by-pair ratios A/B, so a
machine whose speed drifts during the loop still compares like with like.
The peak RSS that wait4 gives includes the image of this interpreter that
the forked child holds until it execs the shell; with RSS_FILE, command A
writes its own program's peak (in kB, e.g. by /usr/bin/time -f %M -a -o)
there instead, and the largest figure written is printed.
Exits 2 when a command fails (its exit status and standard error shown).
"""
import os
import statistics
import sys
import time


def run(command):
    start = time.perf_counter()
    pid = os.fork()
    if pid == 0:
        try:
            os.setsid()
            fd = os.open(os.devnull, os.O_RDONLY)
            os.dup2(fd, 0)
            os.execv("/bin/sh", ["sh", "-c", command])
        finally:
            os._exit(127)
    _, status, usage = os.wait4(pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.stderr.write(f"pairs.py: exit {os.waitstatus_to_exitcode(status)}: {command}\n")
        sys.exit(2)
    return elapsed, usage.ru_maxrss


def main():
    if len(sys.argv) not in (4, 5):
        sys.stderr.write(__doc__)
        sys.exit(2)
    runs = max(1, int(sys.argv[1]))
    a_cmd, b_cmd = sys.argv[2], sys.argv[3]
    rss_file = sys.argv[4] if len(sys.argv) == 5 else None
    if rss_file:
        open(rss_file, "w").close()
    run(a_cmd)
    run(b_cmd)
    a_times, b_times, ratios = [], [], []
    peak = 0
    for _ in range(runs):
        a, rss = run(a_cmd)
        b, _ = run(b_cmd)
        a_times.append(a)
        b_times.append(b)
        ratios.append(a / b if b > 0 else float("inf"))
        peak = max(peak, rss)
    if rss_file:
        with open(rss_file) as f:
            figures = [int(word) for word in f.read().split() if word.isdigit()]
        if not figures:
            sys.stderr.write(f"pairs.py: no peak RSS written to {rss_file}\n")
            sys.exit(2)
        peak = max(figures)
    print(f"{statistics.median(a_times):.4f} {statistics.median(b_times):.4f} "
          f"{statistics.median(ratios):.3f} {peak} {min(a_times):.4f} {min(b_times):.4f}")


if __name__ == "__main__":
    main()
