#!/bin/bash
# Every file scorvane writes keeps the rules of the file format that readers rely on
# (lib/ooxml_shape.py: content types, relationships, the order of a part's children,
# references between parts): the demo school's reports and desk labels, and a
# decorated assistant workbook (a picture, charts, a chart sheet, a table, validation,
# conditional formats, links, a note, frozen panes, names, page breaks) after
# scorvane's set, a report run, a class rename, and again after LibreOffice wrote it.
# Usage: tests/oracle/package_shape.sh BUILD_DIR
set -u
. "$(dirname "${BASH_SOURCE[0]}")/lib/oracle_work.bash" "$@"
SHAPE="$(dirname "${BASH_SOURCE[0]}")/lib/ooxml_shape.py"
SHAPE=$(cd "$(dirname "$SHAPE")" && pwd)/ooxml_shape.py

shape_ok() {  # files...: prints the faults found
  $PY "$SHAPE" "$@"
}

cd "$WORK" || exit 1
"$SCORVANE" demo school > /dev/null
mapfile -d '' REPORTS < <(find school -name '*.xlsx' -newer "$SCORVANE" -print0)
mapfile -d '' LABELS < <(find school -name '*.docx' -print0)
step "the demo made reports and desk labels" test "${#REPORTS[@]}" -gt 20 -a "${#LABELS[@]}" -ge 1
step "every report file and the desk labels keep the format's rules" \
  shape_ok "${REPORTS[@]}" "${LABELS[@]}"

BOOK="school/成绩分析助手（演示）.xlsx"
$PY - "$BOOK" <<'PYEOF'
import sys, openpyxl
from openpyxl.chart import BarChart, Reference
from openpyxl.comments import Comment
from openpyxl.drawing.image import Image
from openpyxl.formatting.rule import CellIsRule, DataBarRule, IconSetRule
from openpyxl.styles import Font
from openpyxl.workbook.defined_name import DefinedName
from openpyxl.worksheet.datavalidation import DataValidation
from openpyxl.worksheet.hyperlink import Hyperlink
from openpyxl.worksheet.pagebreak import Break
from openpyxl.worksheet.table import Table, TableStyleInfo
from PIL import Image as PImage
PImage.new("RGB", (60, 40), (20, 90, 160)).save("logo.png")
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb["高一(1)班"]
ws.add_image(Image("logo.png"), "M2")
chart = BarChart()
chart.add_data(Reference(ws, min_col=3, min_row=1, max_row=11), titles_from_data=True)
chart.set_categories(Reference(ws, min_col=2, min_row=2, max_row=11))
ws.add_chart(chart, "M8")
ws.freeze_panes = "C2"
ws["B2"].hyperlink = Hyperlink(ref="B2", target="https://www.example.edu.cn/", tooltip="学校网站")
ws["C2"].comment = Comment("补考成绩", "班主任")
dv = DataValidation(type="decimal", operator="between", formula1="0", formula2="150")
ws.add_data_validation(dv)
dv.add("C2:E100")
ws.conditional_formatting.add("C2:E100", CellIsRule(operator="lessThan", formula=["60"],
                                                    font=Font(color="FF0000")))
other = wb["高一(2)班"]
other.conditional_formatting.add("D2:D100", DataBarRule(start_type="min", end_type="max",
                                                        color="FF638EC6"))
other.conditional_formatting.add("E2:E100", IconSetRule("3Arrows", "percent", [0, 33, 67]))
other.col_breaks.append(Break(id=4))
other.row_breaks.append(Break(id=20))
wb.defined_names.append(DefinedName("满分线", attr_text="'高一(2)班'!$C$2:$C$100"))
notes = wb.create_sheet("班级备注")
notes.append(["班级", "人数", "班主任"])
for i in range(1, 6):
    notes.append([f"高一({i})班", 40 + i, f"老师{i}"])
t = Table(displayName="班级表", ref="A1:C6")
t.tableStyleInfo = TableStyleInfo(name="TableStyleMedium9", showRowStripes=True)
notes.add_table(t)
sheet = wb.create_chartsheet("语文图表")
bars = BarChart()
bars.add_data(Reference(ws, min_col=4, min_row=1, max_row=11), titles_from_data=True)
sheet.add_chart(bars)
wb.save(sys.argv[1])
PYEOF
step "openpyxl's decorated workbook keeps the rules (the check agrees with another writer)" \
  shape_ok "$BOOK"

"$SCORVANE" set "$BOOK" "高一(1)班!A30=x" > set.out 2> set.err
step "scorvane set saves the decorated workbook, nothing reported lost" test -s set.out -a ! -s set.err
step "the saved workbook keeps the rules" shape_ok "$BOOK"

rm -rf "school/2024年春季期末考试"
"$SCORVANE" run "$BOOK" 分班成绩报表 --no-save > report.out 2>&1
mapfile -d '' CLASS_REPORTS < <(find school -name '*成绩表.xlsx' -newer set.out -print0)
step "the class report of the decorated workbook was made" test "${#CLASS_REPORTS[@]}" -gt 0
step "its files keep the rules" shape_ok "${CLASS_REPORTS[@]}"

"$SCORVANE" run "$BOOK" changeBJ > rename.out 2>&1
"$SCORVANE" set "$BOOK" "设置!A21=高一(9)班" >> rename.out 2>&1
"$SCORVANE" run "$BOOK" changeBJok >> rename.out 2>&1
step "after renaming a class the workbook keeps the rules" shape_ok "$BOOK"

mkdir -p lo
soffice -env:UserInstallation=file:///tmp/lo-profile-$$ --headless --convert-to xlsx \
  --outdir lo "$BOOK" > lo.out 2>&1
rm -rf /tmp/lo-profile-$$
LO_BOOK=$(ls lo/*.xlsx 2> /dev/null | head -1)
step "LibreOffice wrote the workbook" test -n "$LO_BOOK"
if [ -n "$LO_BOOK" ]; then
  step "LibreOffice's own file keeps the rules (the check agrees with another writer)" \
    shape_ok "$LO_BOOK"
  "$SCORVANE" set "$LO_BOOK" "高一(9)班!A31=y" > lo-set.out 2> lo-set.err
  step "scorvane saves LibreOffice's file" test -s lo-set.out
  step "and the result keeps the rules" shape_ok "$LO_BOOK"
fi

echo "package shape checks: $failures failed"
[ "$failures" -eq 0 ]
