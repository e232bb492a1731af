#!/usr/bin/env python3
"""The class grade report for 3,000 students (60 classes of 50, 12 subjects) inside a
headless LibreOffice with the extension (on the workbook as opened, with an edit not saved
yet, which makes the extension export the document first, and with the edit saved), side
by side with the openpyxl peer (bench/peer/class_report.py) and the embedded engine's
whole `scorvane run`, on the same template workbook, in alternating repetitions; prints
the medians and the ratios.

usage: lo_class_report_bench.py BUILD_DIR [REPETITIONS]
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "lo_host"))
from lo_session import LoSession  # noqa: E402

SUBJECTS = "语文,数学,英语,物理,化学,生物,政治,历史,地理,音乐,美术,体育"


def fresh_copy(source, folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    shutil.copy(source, os.path.join(folder, "book.xlsx"))
    return os.path.join(folder, "book.xlsx")


def main():
    build = os.path.abspath(sys.argv[1])
    repetitions = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    work = tempfile.mkdtemp(prefix="scorvane_lo_bench_")
    try:
        run(build, repetitions, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def run(build, repetitions, work):
    os.chmod(work, 0o755)
    demo = os.path.join(work, "demo")
    subprocess.run([os.path.join(build, "scorvane"), "demo", demo, "--classes", "60",
                    "--students", "50", "--subjects", SUBJECTS],
                   check=True, stdout=subprocess.DEVNULL, timeout=1800)
    source = next(os.path.join(demo, f) for f in os.listdir(demo) if f.endswith(".xlsx"))

    session = LoSession(os.path.join(work, "lo"))
    os.makedirs(session.work_dir)
    session.install(os.path.join(build, "scorvane.oxt"))
    session.start()
    times = {"LibreOffice": [], "LibreOffice, edited": [], "LibreOffice, saved": [],
             "openpyxl": [], "engine": []}
    files = 0
    try:
        for _ in range(repetitions):
            # As opened, with an edit not saved yet (the document is then exported), and
            # with an edit the user saved.
            for key in ("LibreOffice", "LibreOffice, edited", "LibreOffice, saved"):
                book = fresh_copy(source, os.path.join(work, "lo_run"))
                doc = session.open(book)
                if key != "LibreOffice":
                    doc.getSheets().getByName("设置").getCellRangeByName("C5").setString(
                        "青山县第二中学")
                if key.endswith("saved"):
                    doc.store()
                t = time.perf_counter()
                session.dispatch(doc, "toclass")
                times[key].append(time.perf_counter() - t)
                doc.close(True)
                files = sum(len(f) for _, _, f in os.walk(os.path.dirname(book))) - 1

            out = os.path.join(work, "peer_out")
            shutil.rmtree(out, ignore_errors=True)
            t = time.perf_counter()
            subprocess.run(["/usr/bin/python3", os.path.join(HERE, "peer", "class_report.py"),
                            source, out], check=True, stdout=subprocess.DEVNULL, timeout=1800)
            times["openpyxl"].append(time.perf_counter() - t)

            book = fresh_copy(source, os.path.join(work, "engine_run"))
            t = time.perf_counter()
            subprocess.run([os.path.join(build, "scorvane"), "run", book, "toclass", "--no-save"],
                           check=True, stdout=subprocess.DEVNULL, timeout=1800)
            times["engine"].append(time.perf_counter() - t)
    finally:
        session.stop()
    median = {k: statistics.median(v) for k, v in times.items()}
    print(f"class grade report, 3,000 students in 60 classes, 12 subjects ({files} files), "
          f"median of {repetitions}:")
    print(f"  inside LibreOffice (the command, the workbook open): {median['LibreOffice']:.2f} s "
          f"{[round(x, 2) for x in times['LibreOffice']]}")
    print(f"    the same with an unsaved edit:                    "
          f"{median['LibreOffice, edited']:.2f} s "
          f"{[round(x, 2) for x in times['LibreOffice, edited']]}")
    print(f"    the same with the edit saved:                     "
          f"{median['LibreOffice, saved']:.2f} s "
          f"{[round(x, 2) for x in times['LibreOffice, saved']]}")
    print(f"  openpyxl peer (whole script):                        {median['openpyxl']:.2f} s "
          f"{[round(x, 2) for x in times['openpyxl']]}")
    print(f"  embedded engine (whole scorvane run):                {median['engine']:.2f} s "
          f"{[round(x, 2) for x in times['engine']]}")
    print(f"  LibreOffice / openpyxl: {median['LibreOffice'] / median['openpyxl']:.2f}, "
          f"with an unsaved edit {median['LibreOffice, edited'] / median['openpyxl']:.2f}")


if __name__ == "__main__":
    main()
