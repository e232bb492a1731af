"""What a school sees on paper, from the PDFs headless LibreOffice printed of its reports
(and the report files they came from). Usage:

  render_scale_check.py REPORT_FOLDER PDF_FOLDER SUBJECTS LONG_CLASS_NAME_OR_-

Checks, for every PDF of the folder: no "###" where a number should be; no two words of
one line drawn over each other (a name cut off by the next cell, labels run together).
Then, by report kind: the top-student roster prints at 60% or more; no slip is split
over two pages and no page begins with two heading rows; the unit chart has a series per
subject and a legend; a subject chart names the unit's bar, turns its labels upright at
many classes and stands on the table's pages; each statistic has one number format down
its column; every desk label's exam number is on one line; the grade entry form prints
its heading row and page numbers on every page; a long class name prints whole.
"""
import glob
import os
import re
import subprocess
import sys
import zipfile

import openpyxl

folder, pdfs, subjects, long_name = sys.argv[1], sys.argv[2], sys.argv[3].split(","), sys.argv[4]
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def pdf_of(xlsx):
    return os.path.join(pdfs, os.path.splitext(os.path.basename(xlsx))[0] + ".pdf")


def one(pattern):
    found = sorted(glob.glob(os.path.join(folder, pattern)))
    check(len(found) >= 1, f"a report {pattern}")
    return found[0] if found else None


def text_pages(pdf):
    out = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True)
    return out.stdout.split("\f")[:-1]


WORD = re.compile(
    r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>')


def word_pages(pdf):
    html = subprocess.run(["pdftotext", "-bbox", pdf, "-"], capture_output=True,
                          text=True).stdout
    return [[(float(a), float(b), float(c), float(d), w) for a, b, c, d, w in WORD.findall(p)]
            for p in html.split("<page ")[1:]]


def overlapping_words(pages):
    """Words of one line (their boxes' heights mostly shared) drawn over each other."""
    bad = []
    for n, words in enumerate(pages, 1):
        # Upright text (chart labels) has boxes taller than wide; it is laid out apart.
        flat = [w for w in words if w[2] - w[0] >= (w[3] - w[1]) * 0.3]
        flat.sort(key=lambda w: (w[1], w[0]))
        for i, a in enumerate(flat):
            for b in flat[i + 1:]:
                if b[1] > a[3]:
                    break
                height = min(a[3] - a[1], b[3] - b[1])
                shared_y = min(a[3], b[3]) - max(a[1], b[1])
                shared_x = min(a[2], b[2]) - max(a[0], b[0])
                if shared_y > 0.6 * height and shared_x > 1.0:
                    bad.append(f"page {n}: {a[4]!r} over {b[4]!r}")
    return bad


# Every PDF: numbers shown, nothing drawn over anything else.
for pdf in sorted(glob.glob(os.path.join(pdfs, "*.pdf"))):
    name = os.path.basename(pdf)
    pages = text_pages(pdf)
    check(len(pages) > 0, f"{name}: printed")
    check(not any("###" in p for p in pages), f"{name}: no ### in place of a number")
    # A page that prints only its footer holds the edge of something from the page before.
    bare = [n for n, p in enumerate(pages, 1)
            if not re.sub(r"岚舟成绩分析助手|页码：\d+/\d+|\s", "", p)]
    check(not bare, f"{name}: no page blank but for its footer {bare[:3]}")
    clash = overlapping_words(word_pages(pdf))
    check(not clash, f"{name}: no words drawn over each other {clash[:3]}")

# The roster's page scale.
roster = one("*优秀学生名册*.xlsx")
if roster:
    sheet = zipfile.ZipFile(roster).read("xl/worksheets/sheet1.xml").decode()
    scale = re.search(r'<pageSetup[^>]*\bscale="(\d+)"', sheet)
    zoom = int(scale.group(1)) if scale else 100
    check(zoom >= 60, f"the top-student roster prints at {zoom}%")


# Slips: every page begins with one heading and ends on a student.
def slips_whole(pdf, student):
    bad = []
    pages = text_pages(pdf)
    for n, page in enumerate(pages, 1):
        lines = [l for l in page.splitlines() if l.strip() and "岚舟成绩分析助手" not in l]
        first = next((i for i, l in enumerate(lines) if student.search(l)), None)
        if first is None:
            continue
        heads = sum("姓名" in l for l in lines[:first])
        last = [l for l in lines if student.search(l) or "姓名" in l][-1]
        if heads != 1 or "姓名" in last:
            bad.append(f"page {n}: {heads} headings above its first student, "
                       f"ends on {last.strip()[:30]!r}")
    return bad, len(pages)


for kind in ("学生成绩条", "学生成绩跟踪对比条", "优生横向对比成绩条"):
    slips = one(f"*{kind}.xlsx")
    if slips:
        bad, count = slips_whole(pdf_of(slips), re.compile(r"\)班"))
        check(not bad, f"{kind}: {count} pages, no slip split over two {bad[:3]}")

# The unit chart: a series per subject, a legend.
unit = one("*成绩综合分析表.xlsx")
if unit:
    chart = zipfile.ZipFile(unit).read("xl/charts/chart1.xml").decode()
    series = re.findall(r"<c:ser>.*?<c:tx><c:v>([^<]*)</c:v>", chart)
    check(series == subjects, f"the unit chart has a series per subject: {series}")
    check("<c:legend>" in chart, "the unit chart has a legend")

# The subject charts, the first and a later one.
for subject in (subjects[0], subjects[-1]):
    report = one(f"*成绩综合分析表（{subject}）.xlsx")
    if not report:
        continue
    ws = openpyxl.load_workbook(report).active
    classes = sum(1 for r in range(5, ws.max_row + 1) if ws.cell(r, 2).value) - 1
    chart = zipfile.ZipFile(report).read("xl/charts/chart1.xml").decode()
    names = re.findall(r"<c:pt idx=\"\d+\"><c:v>([^<]*)</c:v>", chart.split("<c:val>")[0])
    check(len(names) == classes + 1 and names[-1].endswith("平均"),
          f"{subject} chart: {classes} classes and the unit's bar named ({names[-1:]})")
    if classes > 16:
        check('rot="-5400000"' in chart and "<c:tickLblSkip val=\"1\"/>" in chart,
              f"{subject} chart: {classes} class labels upright, every one shown")
    # Every class named under its bar: below the chart's title, a class name for each
    # class (a name on two lines, or upright, comes out in pieces: each has its 班).
    shown = 0
    for words in word_pages(pdf_of(report)):
        title = [w for w in words if w[4] == f"{subject}各班平均分"]
        if title:
            below = [w for w in words if w[1] > title[0][3]]
            shown = sum(1 for w in below if "班" in w[4] and w[4] != "班级")
    check(shown >= classes, f"{subject} chart: {shown} class names shown for {classes} classes")
    # Under the table: the table's pages and at most one more.
    pages = text_pages(pdf_of(report))
    table_pages = sum(1 for p in pages if re.search(r"\)班\s+\d|平均\s+\d+\s+\d+", p))
    if classes <= 8:
        check(len(pages) == 1, f"{subject}: {classes} classes and their chart on one page")
    check(len(pages) <= table_pages + 1 and "各班平均分" in "".join(pages),
          f"{subject} chart under its table ({len(pages)} pages, {table_pages} of table)")


def shown_form(cell):
    """The number format a number shows in; under General, the decimals it shows."""
    if cell.number_format != "General":
        return cell.number_format
    text = repr(round(float(cell.value), 10))
    return "General " + (str(len(text.split(".")[1].rstrip("0"))) if "." in text else "0")


# One number format down each column of a table: its first run of filled rows.
def formats_per_column(path, first_row):
    ws = openpyxl.load_workbook(path, read_only=True).active
    seen = {}
    for row in ws.iter_rows(min_row=first_row):
        if all(c.value is None for c in row):
            break
        for cell in row:
            if isinstance(cell.value, (int, float)) and not isinstance(cell.value, bool):
                seen.setdefault(cell.column_letter, set()).add(shown_form(cell))
    return [f"{col}: {sorted(forms)}" for col, forms in seen.items() if len(forms) > 1]


for pattern, first in (("*成绩综合分析表.xlsx", 5), (f"*成绩综合分析表（{subjects[0]}）.xlsx", 5),
                       ("*优秀学生名册*.xlsx", 3), ("*学生成绩条.xlsx", 1)):
    for path in sorted(glob.glob(os.path.join(folder, pattern)))[:1]:
        mixed = formats_per_column(path, first)
        check(not mixed, f"{os.path.basename(path)}: one number format per column {mixed[:3]}")
grade_lists = sorted(glob.glob(os.path.join(folder, "*）成绩表.xlsx")))
for path in grade_lists[:1] + grade_lists[-1:]:
    mixed = formats_per_column(path, 3)
    check(not mixed, f"{os.path.basename(path)}: one number format per column {mixed[:3]}")

# Desk labels: each exam number one word on one line.
labels = one("*考号座签.docx")
if labels:
    doc = zipfile.ZipFile(labels).read("word/document.xml").decode()
    numbers = re.findall(r'<w:t xml:space="preserve">([^<]+)</w:t>', doc)
    words = {w[4] for p in word_pages(pdf_of(labels)) for w in p}
    split = [n for n in numbers if n not in words]
    check(numbers and not split,
          f"desk labels: {len(numbers)} exam numbers each on one line {split[:3]}")

# The grade entry form: its heading and page number on every page.
form = one("*成绩登记表.xlsx")
if form:
    pages = text_pages(pdf_of(form))
    bare = [n for n, p in enumerate(pages, 1) if "考号" not in p or "页码" not in p]
    check(pages and not bare, f"grade entry form: heading and page number on all "
          f"{len(pages)} pages {bare[:3]}")

# A long class name prints whole in the class's own reports and the unit's.
if long_name != "-":
    for pattern in (f"*成绩综合分析表（{long_name}）.xlsx", "*成绩综合分析表.xlsx",
                    f"*成绩综合分析表（{subjects[0]}）.xlsx", f"*（{long_name}）成绩表.xlsx"):
        report = one(pattern)
        if not report:
            continue
        chars = set(long_name)
        found = "".join(w[4] for p in word_pages(pdf_of(report)) for w in p
                        if set(w[4]) <= chars and any(ord(ch) > 0x2000 for ch in w[4]))
        check(long_name in found, f"{os.path.basename(report)}: the class name prints whole")

print(f"{len(failures)} failed")
sys.exit(1 if failures else 0)
