#!/usr/bin/python3
"""The class grade report with openpyxl: one workbook per class, students by total with
a running number, class rank and unit-wide rank, title, fonts, lines and page set-up.

usage: class_report.py ASSISTANT.xlsx OUT_DIR   (prints the seconds it took: in all,
reading the workbook, making the report files)"""

import os
import sys

from openpyxl import Workbook
from openpyxl.cell import WriteOnlyCell
from openpyxl.styles import Alignment, Border, Font, Side
from openpyxl.worksheet.properties import PageSetupProperties

from school import load, report_times, set_page


def main(source, out_dir):
    school, folder, start, loaded = load(source, out_dir)

    title_font = Font(name="华文中宋", size=16, bold=True)
    body_font = Font(name="宋体", size=10)
    centred = Alignment(horizontal="center", vertical="center", shrink_to_fit=True)
    across = Alignment(horizontal="centerContinuous", vertical="center", shrink_to_fit=True)
    thin, hair = Side(style="thin"), Side(style="hair")

    by_class = {}
    for s in sorted(school.students, key=lambda s: -s[-3]):
        by_class.setdefault(s[0], []).append(s)
    headings = ["序号", "班级", "姓名", *school.subjects, "总分", "平均分", "班名次",
                school.scope + "名次"]
    width = len(headings)
    borders = {}

    def border(row, col, last_row):
        key = (row == 2, row == last_row, col == 0, col == width - 1)
        if key not in borders:
            borders[key] = Border(top=thin if key[0] else hair, bottom=thin if key[1] else hair,
                                  left=thin if key[2] else hair, right=thin if key[3] else hair)
        return borders[key]

    for name in school.classes:
        students = by_class.get(name)
        if not students:
            continue
        totals = sorted(-s[-3] for s in students)
        rows = []
        for i, s in enumerate(students, 1):
            class_rank = totals.index(-s[-3]) + 1
            rows.append([i, *s[:-1], class_rank, s[-1]])
        title = f"{school.unit}{school.exam}（{name}）成绩表"

        wb = Workbook(write_only=True)
        ws = wb.create_sheet()
        set_page(ws, [headings, *rows], "1:2")
        ws.page_margins.header = ws.page_margins.footer = 0.39
        ws.sheet_properties.pageSetUpPr = PageSetupProperties(fitToPage=False)

        def cells(values, r, last_row, font=body_font):
            out = []
            for c, v in enumerate(values):
                cell = WriteOnlyCell(ws, value=v)
                cell.font = font
                cell.alignment = centred
                cell.border = border(r, c, last_row)
                out.append(cell)
            return out

        last_row = len(rows) + 2
        head = []
        for c in range(width):
            cell = WriteOnlyCell(ws, value=title if c == 0 else None)
            cell.font = title_font
            cell.alignment = across
            head.append(cell)
        ws.row_dimensions[1].height = 20.75
        ws.append(head)
        ws.append(cells(headings, 2, last_row))
        for r, row in enumerate(rows, 3):
            ws.append(cells(row, r, last_row))
        wb.save(os.path.join(folder, title.replace("/", "") + ".xlsx"))
    report_times(start, loaded)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
