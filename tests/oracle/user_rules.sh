#!/bin/bash
# A user's data validation, conditional formats (data bars and icon sets too), window
# settings (frozen heading, zoom, gridlines hidden), hyperlinks, a filter range, defined
# names of both scopes and a column page break, added to the demo school's assistant
# workbook by another program (openpyxl), survive scorvane's set and run saves, and
# nothing is reported as lost when the workbook opens.
# Usage: tests/oracle/user_rules.sh BUILD_DIR
set -u
. "$(dirname "${BASH_SOURCE[0]}")/lib/oracle_work.bash" "$@"

cd "$WORK" || exit 1
"$SCORVANE" demo school > /dev/null
BOOK="school/成绩分析助手（演示）.xlsx"
$PY - "$BOOK" <<'PYEOF'
import sys, openpyxl
from openpyxl.formatting.rule import CellIsRule, FormulaRule
from openpyxl.styles import Font, PatternFill
from openpyxl.worksheet.datavalidation import DataValidation
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb["高一(1)班"]
dv = DataValidation(type="decimal", operator="between", formula1="0", formula2="150",
                    showErrorMessage=True, errorTitle="分数", error="分数应在 0 到 150 之间")
ws.add_data_validation(dv)
dv.add("C2:E100")
ws.conditional_formatting.add("C2:E100", CellIsRule(operator="lessThan", formula=["60"],
                                                    font=Font(color="FF0000")))
ws.conditional_formatting.add("B2:B100", FormulaRule(formula=['$C2>=140'],
                                                     fill=PatternFill("solid", bgColor="FFFF00")))
ws.freeze_panes = "C2"
ws.auto_filter.ref = "A1:E100"
ws.auto_filter.add_filter_column(2, ["90", "95"])
from openpyxl.worksheet.hyperlink import Hyperlink
ws["B2"].hyperlink = Hyperlink(ref="B2", target="https://www.example.edu.cn/?a=1&b=2",
                               tooltip="学校网站")
ws["B3"].hyperlink = Hyperlink(ref="B3", location="'设置'!A1", display="设置")
ws.sheet_view.zoomScale = 120
ws.sheet_view.showGridLines = False
# Names of both scopes, a column break, a data bar and an icon set on another class.
from openpyxl.workbook.defined_name import DefinedName
from openpyxl.worksheet.pagebreak import Break
from openpyxl.formatting.rule import DataBarRule, IconSetRule
other = wb["高一(2)班"]
local = wb.sheetnames.index("高一(2)班")
wb.defined_names.append(DefinedName("满分线", attr_text="'高一(2)班'!$C$2:$C$100", comment="语文"))
wb.defined_names.append(DefinedName("本班", localSheetId=local, hidden=True,
                                    attr_text="'高一(2)班'!$B$2:$B$100"))
other.col_breaks.append(Break(id=4))
other.conditional_formatting.add("D2:D100", DataBarRule(start_type="min", end_type="max",
                                                        color="FF638EC6"))
other.conditional_formatting.add("E2:E100", IconSetRule("3Arrows", "percent", [0, 33, 67]))
wb.save(sys.argv[1])
PYEOF

check_rules() {
  $PY - "$BOOK" <<'PYEOF'
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])["高一(1)班"]
dvs = [(str(d.sqref), d.type, d.formula1, d.formula2, d.error) for d in ws.data_validations.dataValidation]
rules = sorted((str(r.sqref), x.type, x.operator, tuple(x.formula)) for r in ws.conditional_formatting
               for x in r.rules)
view = ws.sheet_view
pane = view.pane
views = (ws.freeze_panes, pane.state if pane else None, view.zoomScale, view.showGridLines)
links = [(c.coordinate, c.hyperlink.target, c.hyperlink.location, c.hyperlink.tooltip)
         for row in ws.iter_rows() for c in row if c.hyperlink]
ok = links == [("B2", "https://www.example.edu.cn/?a=1&b=2", None, "学校网站"),
               ("B3", None, "'设置'!A1", None)] and views == ("C2", "frozen", 120, False) and \
    ws.auto_filter.ref == "A1:E100" and \
    [(c.colId, sorted(c.filters.filter)) for c in ws.auto_filter.filterColumn] == [(2, ["90", "95"])] and dvs == [("C2:E100", "decimal", "0", "150", "分数应在 0 到 150 之间")] and rules == [
    ("B2:B100", "expression", None, ("$C2>=140",)), ("C2:E100", "cellIs", "lessThan", ("60",))]
if not ok:
    print("validation:", dvs, "conditional formats:", rules, "view:", views, "links:", links, "filter:", ws.auto_filter.ref, ws.auto_filter.filterColumn)
sys.exit(0 if ok else 1)
PYEOF
}

check_kept() {
  $PY - "$BOOK" <<'PYEOF'
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb["高一(2)班"]
local = wb.sheetnames.index("高一(2)班")
names = sorted((d.name, d.localSheetId, d.attr_text, d.comment, bool(d.hidden))
               for d in wb.defined_names.definedName if not d.name.startswith("_xlnm"))
rules = sorted((str(r.sqref), x.type) for r in ws.conditional_formatting for x in r.rules)
breaks = [b.id for b in ws.col_breaks.brk]
ok = names == [("本班", local, "'高一(2)班'!$B$2:$B$100", None, True),
               ("满分线", None, "'高一(2)班'!$C$2:$C$100", "语文", False)] and \
    rules == [("D2:D100", "dataBar"), ("E2:E100", "iconSet")] and breaks == [4]
if not ok:
    print("names:", names, "rules:", rules, "column breaks:", breaks)
sys.exit(0 if ok else 1)
PYEOF
}

"$SCORVANE" set "$BOOK" "高一(1)班!C3=abc" > set.out 2> set.err
step "scorvane set saves the workbook" test -s set.out
step "nothing is reported as lost on open" test ! -s set.err
step "validation, conditional formats, panes, links and the filter survive scorvane set" check_rules
step "defined names, a column break, a data bar and an icon set survive scorvane set" check_kept
cp "$BOOK" before-run.xlsx
"$SCORVANE" run "$BOOK" 检查分数是否为数值型 > run.out 2> run.err
step "scorvane run saves the workbook" bash -c "! cmp -s before-run.xlsx \"$BOOK\""
step "validation, conditional formats, panes, links and the filter survive scorvane run" check_rules
step "defined names, a column break, a data bar and an icon set survive scorvane run" check_kept

echo "rule checks: $failures failed"
[ "$failures" -eq 0 ]
