#!/bin/bash
# The analysis reports of the demo school seen by other programs: openpyxl finds each
# column chart with its series over the table's own cells, and the PDF that headless
# LibreOffice prints shows the charts (their titles, axis and legend texts) and fits
# a class analysis on one landscape page. The second file of each series is checked,
# not only the first.
# Usage: tests/oracle/render_analysis.sh BUILD_DIR [OUT_DIR]
set -eu
BUILD=$(cd "${1:?usage: render_analysis.sh BUILD_DIR [OUT_DIR]}" && pwd)
PY=/usr/bin/python3
# A folder of its own is removed afterwards; one given is left for the caller to look at.
OWN_OUT=""
if [ -z "${2:-}" ]; then OWN_OUT=$(mktemp -d /tmp/scorvane-analysis-XXXXXX); fi
OUT=${2:-$OWN_OUT}
mkdir -p "$OUT"
PROFILE=$(mktemp -d /tmp/scorvane_lo_profile.XXXXXX)
trap 'rm -rf "$PROFILE" $OWN_OUT' EXIT

"$BUILD/scorvane" demo "$OUT/school" --classes 4 --students 25 > /dev/null
book=$(ls "$OUT"/school/*.xlsx)
for item in 单位分析报表 班级分析报表 学科分析报表; do
  "$BUILD/scorvane" run "$book" "$item" > /dev/null
done
folder=$(dirname "$(ls "$OUT"/school/*/*成绩综合分析表.xlsx)")
unit=$(ls "$folder"/*成绩综合分析表.xlsx)
subject=$(ls "$folder"/*成绩综合分析表（数学）.xlsx)      # the second subject
class=$(ls "$folder"/*成绩综合分析表（高一\(2\)班）.xlsx)  # the second class

$PY - "$unit" "$subject" "$class" <<'PYEOF'
import sys, openpyxl
unit, subject, klass = sys.argv[1:4]
bad = []
def check(cond, what):
    if not cond:
        bad.append(what)
        print("FAIL:", what)

def refs(series):
    return series.cat.strRef.f if series.cat.strRef else series.cat.numRef.f, series.val.numRef.f

ws = openpyxl.load_workbook(subject).active
check(len(ws._charts) == 1, f"subject report: {len(ws._charts)} charts")
if ws._charts:
    ch = ws._charts[0]
    check(ch.tagname == "barChart" and ch.type == "col", "subject chart is no column chart")
    check(len(ch.series) == 1, "subject chart: one series")
    cat, val = refs(ch.series[0])
    last = ws.max_row  # the unit's closing row ends the table
    check(cat == f"Sheet1!$B$5:$B${last}", f"subject categories {cat}")
    check(val == f"Sheet1!$E$5:$E${last}", f"subject values {val}")
    check(ws.cell(5, 1).value == "数学", "subject table starts with its class rows")

ws = openpyxl.load_workbook(unit).active
check(len(ws._charts) == 1, f"unit report: {len(ws._charts)} charts")
if ws._charts:
    series = ws._charts[0].series
    check(len(series) == 6, f"unit chart: {len(series)} series for six subjects")
    check(ws._charts[0].legend is not None, "unit chart without a legend")
    # The chart's own table from T4: classes down, a column of averages per subject.
    for k, s in enumerate(series):
        col = chr(ord("U") + k)
        cat, val = refs(s)
        check(cat == "Sheet1!$T$5:$T$8", f"unit series {k + 1} categories {cat}")
        check(val == f"Sheet1!${col}$5:${col}$8", f"unit series {k + 1} values {val}")
        check(s.tx.v == ws.cell(5 + k * 5, 1).value, f"unit series {k + 1} named {s.tx.v}")
        check(ws[f"{col}4"].value == s.tx.v, f"unit chart table heading {ws[f'{col}4'].value}")
        check(ws[f"{col}6"].value == f"=E{6 + k * 5}", f"unit chart table cell {ws[f'{col}6'].value}")

ws = openpyxl.load_workbook(klass).active
check(len(ws._charts) == 0, "a class report carries no chart")
print("openpyxl:", "ok" if not bad else f"{len(bad)} failures")
sys.exit(1 if bad else 0)
PYEOF

soffice "-env:UserInstallation=file://$PROFILE" --headless --norestore --convert-to pdf \
  --outdir "$OUT" "$unit" "$subject" "$class" > /dev/null 2>&1
fail=0
pdf_of() { echo "$OUT/$(basename "$1" .xlsx).pdf"; }
text_of() { pdftotext -layout "$(pdf_of "$1")" - | tr -d ' \n'; }
expect_text() {  # FILE TEXT WHAT
  case "$(text_of "$1")" in *"$2"*) ;; *) echo "FAIL: $3: “$2” missing from $(pdf_of "$1")" >&2; fail=1 ;; esac
}
for f in "$unit" "$subject" "$class"; do
  [ -s "$(pdf_of "$f")" ] || { echo "no PDF made from $f" >&2; exit 1; }
done
expect_text "$subject" "数学各班平均分" "subject chart title"
expect_text "$subject" "高一(4)班" "subject chart and table"
expect_text "$subject" "平均分" "subject chart axis"
expect_text "$unit" "各班各科平均分" "unit chart title"
expect_text "$unit" "生物" "unit chart legend"
expect_text "$class" "$("$BUILD/scorvane" calc "$class" A1)" "class report title"
pages=$(pdfinfo "$(pdf_of "$class")" | awk '/^Pages:/ {print $2}')
[ "$pages" = 1 ] || { echo "FAIL: the class report prints on $pages pages, not one" >&2; fail=1; }
# The chart stands under its table: four classes print on one page.
pages=$(pdfinfo "$(pdf_of "$subject")" | awk '/^Pages:/ {print $2}')
[ "$pages" = 1 ] || { echo "FAIL: the subject report prints on $pages pages, not one" >&2; fail=1; }
[ $fail = 0 ] && echo "ok: charts in $OUT"
exit $fail
