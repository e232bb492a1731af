#!/usr/bin/python3
"""Whole command against whole script: `scorvane run` on a copy of the demo school's
assistant workbook (the built-in template, 12 subjects) beside the openpyxl peers of
bench/peer/ on the same file, each a process of its own, run in alternating pairs; the
median of the repetitions, with the libxlsxwriter floor (bench_reports) for the same cells.

usage: whole_run.py BUILD [--repeat N] [--sizes 60x50,500x99]

Prints one line per figure and the targets beside them; exits 0 whatever the figures."""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SUBJECTS = "语文,数学,英语,物理,化学,生物,政治,历史,地理,信息,体育,美术"

# (what, menu item, answers, peer script)
COMMANDS = [
    ("class report", "分班成绩报表", None, "class_report"),
    ("grade slips", "学生本次考试成绩条", None, "grade_slips"),
    # every switch on (as the demo leaves it); sort and cut, do not save first
    ("one-button analysis", "MOneBtnAnalyse", "yes,no", None),
]


def timed(argv, cwd=None):
    """Wall seconds and peak resident MB of one process."""
    start = time.perf_counter()
    proc = subprocess.Popen(argv, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    seconds = time.perf_counter() - start
    err = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit(f"{' '.join(argv)} failed ({code}): {err.strip()}")
    return seconds, usage.ru_maxrss / 1024.0


def assistant(build, classes, students):
    """The demo school's assistant workbook of that size, made once under bench-data/."""
    folder = os.path.join(build, "bench-data", f"whole_{classes}x{students}")
    made = os.path.join(folder, "assistant.xlsx")
    if os.path.exists(made):
        return made
    shutil.rmtree(folder, ignore_errors=True)
    school = os.path.join(folder, "school")
    subprocess.run([os.path.join(build, "scorvane"), "demo", school, "--classes", str(classes),
                    "--students", str(students), "--subjects", SUBJECTS],
                   check=True, stdout=subprocess.DEVNULL)
    book = next(f for f in os.listdir(school) if f.endswith(".xlsx"))
    shutil.copy(os.path.join(school, book), made)
    shutil.rmtree(school)
    return made


def run_command(build, book, item, answers):
    with tempfile.TemporaryDirectory(prefix="scorvane_whole_") as d:
        copy = os.path.join(d, "助手.xlsx")
        shutil.copy(book, copy)
        argv = [os.path.join(build, "scorvane"), "run", copy, item, "--no-save"]
        if answers:
            argv += ["--answer", answers]
        return timed(argv)


def run_peer(book, peer):
    with tempfile.TemporaryDirectory(prefix="scorvane_peer_") as d:
        return timed(["/usr/bin/python3", os.path.join(HERE, "peer", peer + ".py"), book, d])


def floors(build, classes, students, repeat):
    """Median seconds of libxlsxwriter alone writing each report's cells on all cores."""
    out = subprocess.run(
        [os.path.join(build, "bench_reports"),
         f"--benchmark_filter=BM_Floor(GradeList|GradeSlips)/{classes}/{students}/-1",
         f"--benchmark_repetitions={repeat}", "--benchmark_format=json"],
        cwd=build, check=True, capture_output=True, text=True).stdout
    result = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            kind = "class report" if "GradeList" in b["name"] else "grade slips"
            result[kind] = b["real_time"] / 1000.0  # milliseconds
    return result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--sizes", default="60x50,500x99")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    repeat = max(3, args.repeat)
    figures = {}  # (what, students) -> (ours, ours_mb, script)
    for size in args.sizes.split(","):
        classes, per_class = (int(x) for x in size.split("x"))
        students = classes * per_class
        book = assistant(build, classes, students // classes)
        floor = floors(build, classes, per_class, repeat)
        script_class_report = None
        for what, item, answers, peer in COMMANDS:
            ours, scripts, peaks = [], [], []
            for _ in range(repeat):  # alternating pairs
                seconds, mb = run_command(build, book, item, answers)
                ours.append(seconds)
                peaks.append(mb)
                if peer:
                    scripts.append(run_peer(book, peer)[0])
            mine = statistics.median(ours)
            peak = max(peaks)
            script = statistics.median(scripts) if scripts else script_class_report
            if peer == "class_report":
                script_class_report = script
            figures[(what, students)] = (mine, peak, script)
            line = f"{what}, {students:,} students: scorvane run {mine:.3f} s (peak {peak:.0f} MB)"
            if peer:
                line += f", openpyxl script {script:.3f} s: {script / mine:.1f}× the script"
            else:
                line += f", {mine / script:.3f} of the script's class report ({script:.3f} s)"
            if what in floor:
                line += f"; libxlsxwriter floor {floor[what]:.3f} s ({mine / floor[what]:.1f}×)"
            print(line, flush=True)
    sizes = sorted({s for _, s in figures})
    if len(sizes) >= 2:
        small, large = sizes[0], sizes[-1]
        for what, _, _, _ in COMMANDS:
            a, b = figures[(what, small)][0], figures[(what, large)][0]
            print(f"{what}: {b / a / (large / small):.2f}× linear from {small:,} to {large:,} "
                  "students", flush=True)
    print(f"targets: class report ≥ 20× the script at 3,000, ≥ 25× at 49,500; grade slips "
          f"≥ 10× at 49,500; one-button ≤ 0.25 of the script's class report; ≤ 1.3× linear; "
          f"one-button peak at 49,500 ≤ 1024 MB (medians of {repeat})")


if __name__ == "__main__":
    main()
