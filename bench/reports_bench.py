#!/usr/bin/env python3
"""Times veko5000-report on a 66,000-line verbose report against enscript | ps2pdf on the same lines.

Each tool runs as a child process; wall time, CPU time (user + system) and peak resident memory come from
wait4(). Exits non-zero when ours is not faster or needs 200 MB or more.
"""
import os
import random
import subprocess
import sys
import tempfile
import time

PROGRAM_FOLDER = "@VEKO_PROGRAM_FOLDER@"
LINES = 66000
RUNS = int(os.environ.get("VEKO_BENCH_RUNS", "3"))
MEMORY_LIMIT_MB = 200


def report_lines(count):
    """Lines shaped like a verbose report: a header, then laps of tester result lines."""
    rng = random.Random(5000)
    lines = [
        "ZAD Cabinet Monitor Unit (CMU) Certification Test Report", " ", "CMU INFORMATION",
        "Model         : CMU2212-LV", "Serial Number : 123456789", " ",
    ]
    lap = 0
    while len(lines) < count - 3:
        lap += 1
        lines += ["Lap %d of 500" % lap, " "]
        for check in range(1, 23):
            result = "Fail**" if rng.random() < 0.02 else "Pass"
            lines.append("Check %02d Channel %2d  %6.2f Vrms  %5d ms  -Test Result = %s"
                         % (check, rng.randint(1, 16), rng.uniform(0, 130), rng.randint(10, 2000), result))
    lines = lines[:count - 3] + ["", "Testing Completed: 05/15/2018 14:07", "No failures"]
    return lines


def run(command, env=None):
    start = time.monotonic()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.monotonic() - start
    errors = process.stderr.read().decode(errors="replace")
    process.stderr.close()
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit("%s failed (%d): %s" % (command[0], process.returncode, errors))
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0


def pages(pdf):
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, check=True).stdout
    return next(int(line.split()[1]) for line in info.splitlines() if line.startswith("Pages:"))


def measure(name, command, pdf, env=None):
    results = [run(command, env) for _ in range(RUNS)]
    wall = sorted(r[0] for r in results)[len(results) // 2]
    cpu = sorted(r[1] for r in results)[len(results) // 2]
    peak = max(r[2] for r in results)
    print("%-22s wall %6.2f s  cpu %6.2f s  peak %6.1f MB  %5d pages  (median of %d)"
          % (name, wall, cpu, peak, pages(pdf), RUNS))
    return wall, cpu, peak


def main():
    with tempfile.TemporaryDirectory() as folder:
        lines_path = os.path.join(folder, "lines.txt")
        with open(lines_path, "w") as out:
            out.write("\n".join(report_lines(LINES)) + "\n")
        ours_pdf = os.path.join(folder, "ours.pdf")
        theirs_pdf = os.path.join(folder, "enscript.pdf")
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        print("%d lines, %d runs each" % (LINES, RUNS))
        ours = measure("veko5000-report", [os.path.join(PROGRAM_FOLDER, "veko5000-report"),
                                           os.path.join(PROGRAM_FOLDER, "verbose_report_template.fr3"),
                                           lines_path, ours_pdf], ours_pdf, env)
        theirs = measure("enscript | ps2pdf", ["sh", "-c", 'enscript -q -B -f Courier9.75 -o - "$1" | ps2pdf - "$2"',
                                               "sh", lines_path, theirs_pdf], theirs_pdf)
    faster = ours[0] < theirs[0] and ours[1] < theirs[1]
    small = ours[2] < MEMORY_LIMIT_MB
    print("ours is %.1fx faster (wall), %.1fx (cpu); peak %s %d MB"
          % (theirs[0] / ours[0], theirs[1] / ours[1], "under" if small else "NOT under", MEMORY_LIMIT_MB))
    return 0 if faster and small else 1


if __name__ == "__main__":
    sys.exit(main())
