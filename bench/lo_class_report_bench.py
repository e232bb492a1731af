#!/usr/bin/env python3
"""The class grade report for 3,000 students (60 classes of 50, 12 subjects) inside a
headless LibreOffice with the extension, beside the same report on the embedded engine.

usage: lo_class_report_bench.py BUILD_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "lo_host"))
from lo_session import LoSession  # noqa: E402

SUBJECTS = "语文,数学,英语,物理,化学,生物,政治,历史,地理,音乐,美术,体育"


def main():
    build = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="scorvane_lo_bench_")
    os.chmod(work, 0o755)
    demo = os.path.join(work, "demo")
    subprocess.run([os.path.join(build, "scorvane"), "demo", demo, "--classes", "60",
                    "--students", "50", "--subjects", SUBJECTS],
                   check=True, stdout=subprocess.DEVNULL, timeout=1800)
    source = next(os.path.join(demo, f) for f in os.listdir(demo) if f.endswith(".xlsx"))
    eng, lo = os.path.join(work, "engine"), os.path.join(work, "lo_run")
    for d in (eng, lo):
        os.makedirs(d)
        shutil.copy(source, os.path.join(d, "book.xlsx"))

    t = time.perf_counter()
    subprocess.run([os.path.join(build, "scorvane"), "run", os.path.join(eng, "book.xlsx"),
                    "toclass", "--no-save"], check=True, stdout=subprocess.DEVNULL, timeout=1800)
    engine_s = time.perf_counter() - t

    session = LoSession(os.path.join(work, "lo"))
    os.makedirs(session.work_dir)
    session.install(os.path.join(build, "scorvane.oxt"))
    session.start()
    try:
        doc = session.open(os.path.join(lo, "book.xlsx"))
        t = time.perf_counter()
        session.dispatch(doc, "toclass")
        lo_s = time.perf_counter() - t
        doc.close(True)
    finally:
        session.stop()
    files = sum(len(f) for _, _, f in os.walk(lo)) - 1
    print(f"class grade report, 3,000 students in 60 classes, 12 subjects: "
          f"LibreOffice {lo_s:.2f} s ({files} files), embedded engine {engine_s:.2f} s "
          f"(the whole command line run, opening and closing the workbook included)")
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
