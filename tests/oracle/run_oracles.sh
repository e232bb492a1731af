#!/bin/bash
# Independent checks of what scorvane reads and writes: openpyxl and LibreOffice
# (headless, own profile) read scorvane's files, and scorvane reads theirs.
# Usage: tests/oracle/run_oracles.sh BUILD_DIR
set -u
BUILD=$(cd "${1:?usage: run_oracles.sh BUILD_DIR}" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
SCORVANE="$BUILD/scorvane"
PY=/usr/bin/python3
ORACLE="$PY $HERE/oracle.py"
WORK=$(mktemp -d /tmp/scorvane-oracle-XXXXXX)
PROFILE="$WORK/lo-profile"
. "$HERE/lib/steps.bash"

# Each conversion runs LibreOffice in the foreground until it exits (or timeout
# ends it), so nothing of it outlives the script.
cleanup() {
  rm -rf "$WORK"
}
trap cleanup EXIT

# Recalculate OOXML files on load, always, in our private profile.
mkdir -p "$PROFILE/user"
cat > "$PROFILE/user/registrymodifications.xcu" <<'XCU'
<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" oor:op="fuse"><value>0</value></prop></item>
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="ODFRecalcMode" oor:op="fuse"><value>0</value></prop></item>
</oor:items>
XCU

lo() {  # lo FORMAT OUTDIR FILE
  timeout 180 soffice "-env:UserInstallation=file://$PROFILE" --headless --norestore \
    --convert-to "$1" --outdir "$2" "$3" > "$WORK/lo.log" 2>&1
}

cd "$WORK" || exit 1
RANGES=("设置!A1:C8" "成绩!A1" "隐藏!A1" "内部!A1")
$ORACLE expected-calc > expected.txt

# 1. A workbook written by openpyxl: scorvane reads and computes it.
step "openpyxl writes the feature workbook" $ORACLE make-input in.xlsx
"$SCORVANE" calc in.xlsx "${RANGES[@]}" > calc_in.txt
step "scorvane calc reads an openpyxl workbook" diff expected.txt calc_in.txt

# 2. scorvane writes it; openpyxl sees values, styles, states, protection, comments,
#    print titles and footers.
step "scorvane convert" "$SCORVANE" convert in.xlsx out.xlsx
step "openpyxl reads what scorvane wrote" $ORACLE check-output out.xlsx
step "scorvane keeps data validation and conditional formats" $ORACLE check-rules out.xlsx

# 3. openpyxl re-saves scorvane's file; scorvane still reads the same values.
step "openpyxl re-saves scorvane's workbook" $ORACLE resave out.xlsx resaved.xlsx
"$SCORVANE" calc resaved.xlsx "${RANGES[@]}" > calc_resaved.txt
step "scorvane reads the openpyxl re-save" diff expected.txt calc_resaved.txt

# 4. LibreOffice recalculates scorvane's formulas (a planted wrong stored result
#    proves it did) to the same values, and scorvane reads LibreOffice's file.
step "plant a stale stored result" $ORACLE stale-cache out.xlsx stale.xlsx
mkdir -p lo_xlsx
step "LibreOffice converts xlsx to xlsx" lo xlsx lo_xlsx stale.xlsx
if [ -f lo_xlsx/stale.xlsx ]; then
  "$SCORVANE" calc lo_xlsx/stale.xlsx "${RANGES[@]}" > calc_lo.txt
  step "LibreOffice's recalculated workbook has scorvane's values" diff expected.txt calc_lo.txt
  stored=$($PY - lo_xlsx/stale.xlsx <<'PYEOF'
import sys, openpyxl
print(openpyxl.load_workbook(sys.argv[1], data_only=True)["设置"]["B1"].value)
PYEOF
)
  step "LibreOffice recalculated on load (B1 = 7, not the planted 999)" test "$stored" = "7"
  step "LibreOffice keeps scorvane's validation and conditional formats" \
    $ORACLE check-rules lo_xlsx/stale.xlsx
  step "scorvane re-saves LibreOffice's workbook" "$SCORVANE" convert lo_xlsx/stale.xlsx lo_back.xlsx
  step "and keeps LibreOffice's validation and conditional formats" $ORACLE check-rules lo_back.xlsx
else
  fail "LibreOffice produced no xlsx"
fi

# 5. LibreOffice prints scorvane's workbook to PDF with its Chinese text.
mkdir -p pdf
step "LibreOffice converts scorvane's xlsx to PDF" lo pdf pdf out.xlsx
if [ -f pdf/out.pdf ]; then
  pdftotext pdf/out.pdf pdf/out.txt
  step "PDF shows the Chinese cell text" grep -q "高一(1)班第4名" pdf/out.txt
  step "PDF shows the merged title" grep -q "合并标题" pdf/out.txt
else
  fail "no PDF from LibreOffice"
fi

# 6. The desk labels .docx opens in Writer with four text columns.
step "scorvane writes the sample labels docx" "$SCORVANE" debug-docx labels.docx
mkdir -p odt
step "LibreOffice converts the docx to odt" lo odt odt labels.docx
if [ -f odt/labels.odt ]; then
  $PY - odt/labels.odt > odt/columns.txt <<'PYEOF'
import re, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
xml = z.read("styles.xml").decode() + z.read("content.xml").decode()
print(" ".join(re.findall(r'fo:column-count="(\d+)"', xml)))
print("TEXT" if "考生7" in z.read("content.xml").decode() else "NOTEXT")
PYEOF
  step "the section has 4 columns" grep -qw 4 <(head -1 odt/columns.txt)
  step "the label text is there" grep -q TEXT <(tail -1 odt/columns.txt)
else
  fail "no odt from LibreOffice"
fi
mkdir -p docpdf
step "LibreOffice converts the docx to PDF" lo pdf docpdf labels.docx
if [ -f docpdf/labels.pdf ]; then
  pdftotext docpdf/labels.pdf docpdf/labels.txt
  step "the label PDF shows the first and last labels" grep -q "考生 *1\b" docpdf/labels.txt
  step "the last label is there too" grep -q "考生 *80" docpdf/labels.txt
fi

echo "oracle checks: $failures failed"
[ "$failures" -eq 0 ]
