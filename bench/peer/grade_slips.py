#!/usr/bin/python3
"""The grade slips with openpyxl: one workbook, a heading line above every student, by
class then total, fonts, print titles and gridlines.

usage: grade_slips.py ASSISTANT.xlsx OUT_DIR   (prints the seconds it took: in all,
reading the workbook, making the report files)"""

import os
import sys
import time

from openpyxl import Workbook
from openpyxl.cell import WriteOnlyCell
from openpyxl.styles import Alignment, Font
from openpyxl.utils import get_column_letter

from school import School, column_widths


def main(source, out_dir):
    start = time.perf_counter()
    school = School(source)
    loaded = time.perf_counter()
    folder = os.path.join(out_dir, school.exam)
    os.makedirs(folder, exist_ok=True)

    order = {name: i for i, name in enumerate(school.classes)}
    students = sorted(school.students, key=lambda s: (order[s[0]], -s[-3]))
    headings = school.headings()
    font = Font(name="宋体", size=10)
    centred = Alignment(horizontal="center", vertical="center", shrink_to_fit=True)

    wb = Workbook(write_only=True)
    ws = wb.create_sheet()
    for i, w in column_widths([headings, *students]).items():
        ws.column_dimensions[get_column_letter(i + 1)].width = w
    ws.print_title_rows = "1:1"
    ws.page_setup.orientation = "portrait"
    ws.page_setup.paperSize = 9
    ws.print_options.gridLines = True
    ws.print_options.horizontalCentered = True
    ws.page_margins.left = ws.page_margins.right = 0.39
    ws.page_margins.top = ws.page_margins.bottom = 0.78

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
    end = time.perf_counter()
    print(f"{end - start:.3f} s in all, {loaded - start:.3f} s reading, {end - loaded:.3f} s the report")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
