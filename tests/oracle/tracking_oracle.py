#!/usr/bin/python3
"""Two exams of a demo school through the scorvane command line, as a user runs them:
the snapshot after the first, scores keyed anew (a student changed class, one joined,
one left), then the tracking report. Every figure of every class report, read back with
openpyxl, is checked against figures worked out here from the class sheets alone.

Usage: tracking_oracle.py SCORVANE WORKDIR
"""
import os
import subprocess
import sys
from decimal import ROUND_HALF_UP, Decimal

import openpyxl

SCORVANE, WORK = sys.argv[1], sys.argv[2]
BOOK = os.path.join(WORK, "school", "成绩分析助手（演示）.xlsx")
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def run(*args):
    subprocess.run([SCORVANE, *args], check=True, stdout=subprocess.DEVNULL)


def round1(x):
    return float(Decimal(repr(x)).quantize(Decimal("0.1"), rounding=ROUND_HALF_UP))


def is_number(v):
    return isinstance(v, (int, float)) and not isinstance(v, bool)


def read_exam(path):
    """The school as its class sheets hold it: settings, and per class the students."""
    wb = openpyxl.load_workbook(path, data_only=True)
    s = wb["设置"]
    u = int(s["C9"].value)
    subjects = [s.cell(20, 6 + k).value for k in range(u)]
    classes = []
    r = 21
    while s.cell(r, 1).value not in (None, 0, ""):
        name, count = s.cell(r, 1).value, int(s.cell(r, 3).value or 0)
        sheet = wb[name]
        students = []
        for row in range(2, count + 2):
            student = sheet.cell(row, 2).value
            if student in (None, 0, ""):
                continue
            students.append((str(student), [sheet.cell(row, 3 + k).value for k in range(u)]))
        classes.append((name, students))
        r += 1
    return {"unit": s["C5"].value, "exam": s["G5"].value, "subjects": subjects,
            "classes": classes, "book": wb}


def figures(exam):
    """(class, name) -> figures of its students, highest total first."""
    everyone = []
    for cls, students in exam["classes"]:
        for name, scores in students:
            present = [v for v in scores if is_number(v)]
            total = float(sum(present))
            average = round1(total / len(present)) if present else None
            everyone.append(((cls, name), scores, total, average))
    out = {}
    for key, scores, total, average in everyone:
        rank = 1 + sum(1 for other in everyone if other[2] > total)
        out.setdefault(key, []).append({"values": [*scores, total, average, rank]})
    for rows in out.values():
        rows.sort(key=lambda f: -f["values"][-3])  # stable: equal totals keep their order
    return out


def expected_row(now, then):
    row = []
    for k, v in enumerate(now["values"]):
        before = then["values"][k] if then else None
        rank = k == len(now["values"]) - 1
        row.append(v if is_number(v) else None)
        if then and is_number(v) and is_number(before):
            row.append(before - v if rank else v - before)
        else:
            row.append(None)
    return row


def same(a, b):
    if a is None or b is None:
        return a is None and not is_number(b)
    return is_number(b) and abs(a - b) < 1e-9


# The first exam, its snapshot, then the second exam keyed over it.
run("demo", os.path.join(WORK, "school"), "--classes", "3", "--students", "20", "--seed", "7")
run("run", BOOK, "保存为上次成绩表", "--answer", "yes")  # the demo stored one already
first = read_exam(BOOK)
u = len(first["subjects"])
(c1, s1), (c2, s2), (c3, s3) = first["classes"]
moved, left = s1[4][0], s3[1][0]
cells = ["设置!G5=期末"]
for ci, (cls, students) in enumerate(first["classes"]):
    for i, (name, scores) in enumerate(students):
        row = i + 2
        if name in (moved, left) and cls in (c1, c3):
            cells += [f"{cls}!B{row}="] + [f"{cls}!{chr(67 + k)}{row}=" for k in range(u)]
            continue
        for k, v in enumerate(scores):
            if is_number(v):
                cells.append(f"{cls}!{chr(67 + k)}{row}={max(0, v + (i * 7 + k * 3 + ci) % 11 - 5)}")
# The moved student at the end of the second class, a new one at the end of the third.
cells += [f"{c2}!B{len(s2) + 2}={moved}", f"设置!C22={len(s2) + 1}"]
cells += [f"{c2}!{chr(67 + k)}{len(s2) + 2}={60 + k}" for k in range(u)]
cells += [f"{c3}!B{len(s3) + 2}=新来的同学", f"设置!C23={len(s3) + 1}"]
cells += [f"{c3}!{chr(67 + k)}{len(s3) + 2}={70 + k}" for k in range(u)]
run("set", BOOK, *cells)
run("run", BOOK, "成绩跟踪报表")
second = read_exam(BOOK)

check(second["book"]["lastgrade"].sheet_state == "veryHidden", "lastgrade is very hidden")
then, now = figures(first), figures(second)
folder = os.path.join(WORK, "school", "期末")
seen = set()
for cls, students in second["classes"]:
    path = os.path.join(folder, f"{second['unit']}期末（{cls}）成绩跟踪报表.xlsx")
    ws = openpyxl.load_workbook(path, data_only=True).active
    s = len(students)
    check(ws.cell(1, 1).value == f"{second['unit']}期末（{cls}）成绩跟踪报表", f"title of {cls}")
    taken, rows = {}, []
    for r in range(3, 3 + s):
        name = str(ws.cell(r, 3).value)
        seen.add(name)
        key = (cls, name)
        i = taken.get(key, 0)
        taken[key] = i + 1
        before = then.get(key, [])
        expected = expected_row(now[key][i], before[i] if i < len(before) else None)
        rows.append(expected)
        for c, e in enumerate(expected, start=4):
            check(same(e, ws.cell(r, c).value), f"{cls} {name} column {c}: {e} vs {ws.cell(r, c).value}")
    for c in range(4, 4 + 2 * (u + 3), 2):
        values = [e[c - 4] for e in rows if e[c - 4] is not None]
        changes = [e[c - 3] for e in rows if e[c - 3] is not None]
        check(same(round1(sum(values) / len(values)), ws.cell(s + 3, c).value), f"{cls} average {c}")
        check(ws.cell(s + 3, c + 1).value == sum(1 for d in changes if d > 0), f"{cls} up {c}")
        check(ws.cell(s + 4, c + 1).value == sum(1 for d in changes if d < 0), f"{cls} down {c}")
        if changes:
            check(same(round1(sum(changes) / len(changes)), ws.cell(s + 4, c).value),
                  f"{cls} average change {c}")
check(left not in seen, "the student who left is in no report")
check(moved in seen and "新来的同学" in seen, "the moved and the new student are reported")
# The moved student has no change in the new class: the class is part of the key.
ws = openpyxl.load_workbook(os.path.join(folder, f"{second['unit']}期末（{c2}）成绩跟踪报表.xlsx"),
                            data_only=True).active
for r in range(3, ws.max_row + 1):
    if ws.cell(r, 3).value == moved:
        check(all(ws.cell(r, c).value is None for c in range(5, 2 * u + 10, 2)), "moved: no change")

if failures:
    for f in failures[:20]:
        print("FAIL", f)
    sys.exit(1)
print(f"ok: {sum(len(s) for _, s in second['classes'])} students tracked as computed apart")
