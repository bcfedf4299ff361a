#!/usr/bin/env python3
"""Times veko5000-report on a 66,000-line verbose report against enscript and ps2pdf on the same lines.

The peer runs in its fair form: enscript writes a PostScript file, then ps2pdf reads that file (ps2pdf
reading a pipe does one read() per byte, which would handicap it). Each tool runs as a child process;
wall time, CPU time (user + system) and peak resident memory come from wait4(). The aims (at most 0.35 of
the peer's CPU time, a peak under 60 MB) are shown as met or missed in the table rows; the exit status is
non-zero only when a tool fails.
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
MEMORY_LIMIT_MB = 60
CPU_RATIO_LIMIT = 0.35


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


def run_all(commands, env=None):
    """Runs commands one after another: total wall and CPU time, the largest peak."""
    results = [run(command, env) for command in commands]
    return sum(r[0] for r in results), sum(r[1] for r in results), max(r[2] for r in results)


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


def measure(name, commands, pdf, env=None):
    results = [run_all(commands, env) for _ in range(RUNS)]
    wall = sorted(r[0] for r in results)[len(results) // 2]
    cpu = sorted(r[1] for r in results)[len(results) // 2]
    peak = max(r[2] for r in results)
    print("%-22s wall %6.2f s  cpu %6.2f s  peak %6.1f MB  %5d pages  (median of %d)"
          % (name, wall, cpu, peak, pages(pdf), RUNS))
    return wall, cpu, peak


def verdict(met):
    return "met" if met else "missed"


def main():
    with tempfile.TemporaryDirectory() as folder:
        lines_path = os.path.join(folder, "lines.txt")
        with open(lines_path, "w") as out:
            out.write("\n".join(report_lines(LINES)) + "\n")
        ours_pdf = os.path.join(folder, "ours.pdf")
        theirs_pdf = os.path.join(folder, "enscript.pdf")
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        print("%d lines, %d runs each" % (LINES, RUNS))
        ours = measure("veko5000-report", [[os.path.join(PROGRAM_FOLDER, "veko5000-report"),
                                            os.path.join(PROGRAM_FOLDER, "verbose_report_template.fr3"),
                                            lines_path, ours_pdf]], ours_pdf, env)
        ps_path = os.path.join(folder, "enscript.ps")
        theirs = measure("enscript -p, ps2pdf", [["enscript", "-q", "-B", "-f", "Courier9.75", "-p", ps_path, lines_path],
                                                 ["ps2pdf", ps_path, theirs_pdf]], theirs_pdf)
    cpu_ratio = ours[1] / theirs[1]
    peer = "enscript -p f.ps + ps2pdf f.ps"
    cpu_met = cpu_ratio <= CPU_RATIO_LIMIT
    memory_met = ours[2] < MEMORY_LIMIT_MB
    print("TABLE|PDF of %d report lines, CPU|%.2f s|%s|%.2f s|%.2f|at most %.2f of the peer|%s"
          % (LINES, ours[1], peer, theirs[1], cpu_ratio, CPU_RATIO_LIMIT, verdict(cpu_met)))
    print("TABLE|PDF of %d report lines, wall|%.2f s|%s|%.2f s|%.2f" % (LINES, ours[0], peer, theirs[0], ours[0] / theirs[0]))
    print("TABLE|PDF of %d report lines, peak memory|%.1f MB|%s (largest process)|%.1f MB|%.2f|under %d MB|%s"
          % (LINES, ours[2], peer, theirs[2], ours[2] / theirs[2], MEMORY_LIMIT_MB, verdict(memory_met)))
    print("ours takes %.2f of the peer's CPU time (limit %.2f), %.2f of its wall time; peak %.1f MB (limit %d MB)"
          % (cpu_ratio, CPU_RATIO_LIMIT, ours[0] / theirs[0], ours[2], MEMORY_LIMIT_MB))
    return 0


if __name__ == "__main__":
    sys.exit(main())
