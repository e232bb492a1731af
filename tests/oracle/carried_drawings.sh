#!/bin/bash
# A school logo, a chart of a class and a chart sheet, added to the demo school's
# assistant workbook by another program (openpyxl), survive scorvane's set and run
# saves where they were, nothing is reported as lost, and LibreOffice opens the
# result and keeps them.
# Usage: tests/oracle/carried_drawings.sh BUILD_DIR
set -u
. "$(dirname "${BASH_SOURCE[0]}")/lib/oracle_work.bash" "$@"

cd "$WORK" || exit 1
"$SCORVANE" demo school > /dev/null
BOOK="school/成绩分析助手（演示）.xlsx"
$PY - "$BOOK" <<'PYEOF'
import sys, openpyxl
from openpyxl.chart import BarChart, Reference
from openpyxl.drawing.image import Image
from PIL import Image as PImage
PImage.new("RGB", (60, 40), (180, 20, 20)).save("logo.png")
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb["高一(1)班"]
ws.add_image(Image("logo.png"), "M2")
chart = BarChart()
chart.title = "语文"
chart.add_data(Reference(ws, min_col=3, min_row=1, max_row=11), titles_from_data=True)
chart.set_categories(Reference(ws, min_col=2, min_row=2, max_row=11))
ws.add_chart(chart, "M8")
wb["设置"].add_image(Image("logo.png"), "H3")
sheet = wb.create_chartsheet("语文图表", 2)
line = BarChart()
line.add_data(Reference(ws, min_col=4, min_row=1, max_row=11), titles_from_data=True)
sheet.add_chart(line)
wb.save(sys.argv[1])
PYEOF

# Prints what openpyxl finds: each sheet's pictures and charts with their cells and ranges.
objects() {
  $PY - "$1" <<'PYEOF'
import sys, openpyxl
from openpyxl.utils import get_column_letter
wb = openpyxl.load_workbook(sys.argv[1])
def cell(anchor):
    f = anchor._from
    return f"{get_column_letter(f.col + 1)}{f.row + 1}"
for name in (wb.sheetnames[wb.sheetnames.index("语文图表") + 1], "设置"):
    ws = wb[name]
    for i in ws._images:
        print(name, "picture", cell(i.anchor), len(i._data()))
    for c in ws._charts:
        refs = [s.val.numRef.f for s in c.series] + [s.cat.numRef.f if s.cat.numRef else s.cat.strRef.f for s in c.series]
        print(name, "chart", cell(c.anchor), *refs)
print("sheets", *wb.sheetnames[:4])
print("chart sheet", *[s.val.numRef.f for c in wb["语文图表"]._charts for s in c.series])
PYEOF
}

objects "$BOOK" > before.txt
"$SCORVANE" set "$BOOK" "高一(1)班!A30=x" > set.out 2> set.err
step "scorvane set saves the workbook" test -s set.out
step "nothing is reported as lost on open" test ! -s set.err
objects "$BOOK" > after-set.txt
step "pictures and the chart are where they were after scorvane set" diff before.txt after-set.txt
step "the pictures, the chart and the chart sheet are all there" test "$(wc -l < after-set.txt)" -eq 5
"$SCORVANE" run "$BOOK" 检查分数是否为数值型 > run.out 2> run.err
objects "$BOOK" > after-run.txt
step "and after scorvane run" diff before.txt after-run.txt

# Renaming the class through the tool's own command: the chart and the chart sheet
# follow the sheet.
"$SCORVANE" run "$BOOK" changeBJ > rename.out 2>&1
"$SCORVANE" set "$BOOK" "设置!A21=高一(9)班" >> rename.out 2>&1
"$SCORVANE" run "$BOOK" changeBJok >> rename.out 2>&1
sed 's/高一(1)班/高一(9)班/g' before.txt > renamed.txt
objects "$BOOK" > after-rename.txt 2>&1
step "the chart and the chart sheet follow the class sheet's new name" diff renamed.txt after-rename.txt

mkdir -p lo
soffice -env:UserInstallation=file:///tmp/lo-profile-$$ --headless --convert-to xlsx \
  --outdir lo "$BOOK" > lo.out 2>&1
rm -rf /tmp/lo-profile-$$
objects lo/*.xlsx > lo.txt 2> lo.err
step "LibreOffice opens the saved workbook and keeps the pictures and the chart" \
  test "$(grep -c " picture " lo.txt) $(grep -c " chart " lo.txt)" = "2 1"
grep -q "chart M8 .高一(9)班.!\$C\$2:\$C\$11" lo.txt
step "LibreOffice reads the chart's range" test $? -eq 0
grep -q "chart sheet .高一(9)班.!\$D\$2:\$D\$11" lo.txt
step "LibreOffice keeps the chart sheet" test $? -eq 0

# And LibreOffice's own file, whose drawings it wrote its way, goes through scorvane.
LO_BOOK=$(ls lo/*.xlsx)
"$SCORVANE" set "$LO_BOOK" "高一(9)班!A30=y" > lo-set.out 2> lo-set.err
step "scorvane saves LibreOffice's file, reporting nothing lost" test -s lo-set.out -a ! -s lo-set.err
objects "$LO_BOOK" > lo-after.txt 2>&1
step "with its pictures, chart and chart sheet as they were" diff lo.txt lo-after.txt

echo "drawing checks: $failures failed"
[ "$failures" -eq 0 ]
