#!/usr/bin/python3
"""The grade slips with openpyxl: one workbook, a heading line above every student, by
class then total, fonts, print titles and gridlines.

usage: grade_slips.py ASSISTANT.xlsx OUT_DIR   (prints the seconds it took: in all,
reading the workbook, making the report files)"""

import os
import sys

from openpyxl import Workbook
from openpyxl.cell import WriteOnlyCell
from openpyxl.styles import Alignment, Font

from school import load, report_times, set_page


def main(source, out_dir):
    school, folder, start, loaded = load(source, out_dir)

    order = {name: i for i, name in enumerate(school.classes)}
    students = sorted(school.students, key=lambda s: (order[s[0]], -s[-3]))
    headings = school.headings()
    font = Font(name="宋体", size=10)
    centred = Alignment(horizontal="center", vertical="center", shrink_to_fit=True)

    wb = Workbook(write_only=True)
    ws = wb.create_sheet()
    set_page(ws, [headings, *students], "1:1")
    ws.print_options.gridLines = True

    def cells(values):
        out = []
        for v in values:
            cell = WriteOnlyCell(ws, value=v)
            cell.font = font
            cell.alignment = centred
            out.append(cell)
        return out

    for s in students:
        ws.append(cells(headings))
        ws.append(cells(s))
    wb.save(os.path.join(folder, f"{school.unit}{school.exam}学生成绩条.xlsx"))
    report_times(start, loaded)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
