"""Reading an assistant workbook the way a capable openpyxl user would: read-only,
values only, every student with total, average and unit-wide rank."""

import bisect
import os
import time

from openpyxl import load_workbook
from openpyxl.utils import get_column_letter


class School:
    def __init__(self, path):
        wb = load_workbook(path, read_only=True, data_only=True)
        settings = wb["设置"]
        cell = lambda ref: settings[ref].value
        self.unit = cell("C5") or ""
        self.exam = cell("G5") or ""
        self.scope = cell("E2") or "镇"
        classes = int(cell("B9"))
        count = int(cell("C9"))
        header = next(settings.iter_rows(min_row=20, max_row=20, values_only=True))
        self.subjects = [s for s in header[5:5 + count]]
        self.classes = [
            row[0]
            for row in settings.iter_rows(min_row=21, max_row=20 + classes, max_col=1, values_only=True)
        ]
        # [class, name, scores..., total, average]
        self.students = []
        for name in self.classes:
            for row in wb[name].iter_rows(min_row=2, max_col=2 + count, values_only=True):
                if not row[1]:
                    continue
                scores = list(row[2:2 + count])
                scores += [None] * (count - len(scores))
                marked = [s for s in scores if isinstance(s, (int, float))]
                total = sum(marked)
                average = round(total / len(marked), 1) if marked else None
                self.students.append([name, row[1], *scores, total, average])
        wb.close()
        totals = sorted(-s[-2] for s in self.students)
        for s in self.students:  # same total, same rank; the next rank skips
            s.append(bisect.bisect_left(totals, -s[-2]) + 1)

    def headings(self):
        return ["班级", "姓名", *self.subjects, "总分", "平均分", self.scope + "名次"]


def column_widths(rows):
    """Widths that fit the longest text of each column (CJK characters count double)."""
    widths = {}
    for row in rows:
        for i, v in enumerate(row):
            if v is None:
                continue
            text = str(v)
            w = sum(2 if ord(ch) > 0x2E80 else 1 for ch in text)
            widths[i] = max(widths.get(i, 0), w)
    return {i: w * 1.1 + 1.5 for i, w in widths.items()}


def load(source, out_dir):
    """The school of the workbook `source`, and the report folder for its exam made under
    out_dir; also the clock before and after reading, for report_times()."""
    start = time.perf_counter()
    school = School(source)
    loaded = time.perf_counter()
    folder = os.path.join(out_dir, school.exam)
    os.makedirs(folder, exist_ok=True)
    return school, folder, start, loaded


def set_page(ws, rows, title_rows):
    """Column widths fitting `rows`, and a portrait A4 page centred across with the
    report's margins and `title_rows` repeated."""
    for i, w in column_widths(rows).items():
        ws.column_dimensions[get_column_letter(i + 1)].width = w
    ws.print_title_rows = title_rows
    ws.page_setup.orientation = "portrait"
    ws.page_setup.paperSize = 9
    ws.print_options.horizontalCentered = True
    ws.page_margins.left = ws.page_margins.right = 0.39
    ws.page_margins.top = ws.page_margins.bottom = 0.78


def report_times(start, loaded):
    end = time.perf_counter()
    print(f"{end - start:.3f} s in all, {loaded - start:.3f} s reading, {end - loaded:.3f} s the report")
