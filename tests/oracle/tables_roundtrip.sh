#!/bin/bash
# A table made by another program (openpyxl), with a calculated column and formulas
# that name its parts elsewhere, and a formula scorvane cannot read (a reference into
# another workbook): scorvane computes the references, `set` saves without reporting
# anything lost, openpyxl then finds the table and every formula as written, and
# LibreOffice opens the saved file and computes the same values.
# Usage: tests/oracle/tables_roundtrip.sh BUILD_DIR
set -u
. "$(dirname "${BASH_SOURCE[0]}")/lib/oracle_work.bash" "$@"
. "$(dirname "${BASH_SOURCE[0]}")/lib/lo_recalc.bash"

cd "$WORK" || exit 1
BOOK="$WORK/表格.xlsx"
$PY - "$BOOK" <<'PYEOF'
import sys, openpyxl
from openpyxl.worksheet.table import Table, TableStyleInfo, TableFormula
wb = openpyxl.Workbook()
stats = wb.active
stats.title = "统计"
ws = wb.create_sheet("成绩")
ws.append(["姓名", "语文", "数学", "总分"])
for i, (yu, shu) in enumerate([(80, 90), (75, 60), (92, 88), (66, 71), (58, 99)]):
    r = i + 2
    ws.append([f"学生{i + 1}", yu, shu, "=成绩表[[#This Row],[语文]]+成绩表[[#This Row],[数学]]"])
t = Table(displayName="成绩表", ref="A1:D6")
t.tableStyleInfo = TableStyleInfo(name="TableStyleMedium9", showRowStripes=True)
t._initialise_columns()
t.tableColumns[3].calculatedColumnFormula = TableFormula(
    attr_text="成绩表[[#This Row],[语文]]+成绩表[[#This Row],[数学]]")
ws.add_table(t)
stats["A1"] = "=SUM(成绩表[总分])"
stats["A2"] = "=AVERAGE(成绩表[[语文]:[数学]])"
stats["A3"] = "=COUNTA(成绩表[#All])"
stats["A4"] = "=[1]Sheet1!A1"
wb.save(sys.argv[1])
PYEOF

expect "scorvane computes the table references" "$(printf '779\n77.9\n24')" \
  "$("$SCORVANE" calc "$BOOK" "统计!A1:A3" 2>/dev/null)"

"$SCORVANE" set "$BOOK" "成绩!B2=100" > set.out 2> set.err
step "scorvane set saves the workbook" test -s set.out
step "nothing is reported as lost on open" test ! -s set.err
[ -s set.err ] && cat set.err
expect "the set value flows through the table references" "$(printf '799\n79.9\n24')" \
  "$("$SCORVANE" calc "$BOOK" "统计!A1:A3" 2>/dev/null)"

check_table() {
  $PY - "$BOOK" <<'PYEOF'
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb["成绩"]
t = ws.tables.get("成绩表")
got = None
if t is not None:
    got = (t.ref, [c.name for c in t.tableColumns], t.tableColumns[3].calculatedColumnFormula.attr_text
           if hasattr(t.tableColumns[3].calculatedColumnFormula, "attr_text")
           else str(t.tableColumns[3].calculatedColumnFormula), t.tableStyleInfo.name,
           ws["D3"].value, [wb["统计"][f"A{r}"].value for r in range(1, 5)])
want = ("A1:D6", ["姓名", "语文", "数学", "总分"],
        "成绩表[[#This Row],[语文]]+成绩表[[#This Row],[数学]]", "TableStyleMedium9",
        "=成绩表[[#This Row],[语文]]+成绩表[[#This Row],[数学]]",
        ["=SUM(成绩表[总分])", "=AVERAGE(成绩表[[语文]:[数学]])", "=COUNTA(成绩表[#All])",
         "=[1]Sheet1!A1"])
if got != want:
    print("got ", got)
    print("want", want)
sys.exit(0 if got == want else 1)
PYEOF
}
step "openpyxl finds the table, its columns and every formula as written" check_table

# LibreOffice opens the saved file and computes the same (the sum and the average: it
# counts 成绩表[#All] as one cell even in openpyxl's own file).
PROFILE="$WORK/lo-profile"
recalc_profile "$PROFILE"
mkdir -p lo
cp "$BOOK" lo/in.xlsx
if lo_csv "$PROFILE" lo lo/in.xlsx; then
  expect "LibreOffice opens the saved file and computes the same" "$(printf '799\n79.9')" \
    "$(head -2 lo/in.csv | cut -d, -f1 | tr -d '\r')"
else
  fail "LibreOffice opens the saved file"
fi

echo "table checks: $failures failed"
[ "$failures" -eq 0 ]
