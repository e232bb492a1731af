#!/bin/bash
# The function library computed by another program: a generated workbook of formula
# cases (tests/oracle/function_cases.py) is computed by scorvane and by LibreOffice,
# which recalculates every formula on load, and the results must agree cell by cell.
# Usage: tests/oracle/function_recalc.sh BUILD_DIR
set -eu
# (each comparison prints what differs and fails the script)
BUILD=$(cd "${1:?usage: function_recalc.sh BUILD_DIR}" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
PY=/usr/bin/python3
WORK=$(mktemp -d /tmp/scorvane-functions-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
PROFILE="$WORK/lo-profile"
mkdir -p "$PROFILE/user"
cat > "$PROFILE/user/registrymodifications.xcu" <<'XCU'
<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" oor:op="fuse"><value>0</value></prop></item>
</oor:items>
XCU

$PY "$HERE/function_cases.py" make "$WORK/cases.xlsx"
rows=$($PY -c "import sys; sys.path.insert(0, '$HERE'); import function_cases; print(len(function_cases.CASES))")
"$BUILD/scorvane" calc "$WORK/cases.xlsx" "'公式'!A1:C$rows" > "$WORK/ours.tsv"
# scorvane's own save of the cases (formulas, array formulas and results written back)
# must compute the same in LibreOffice.
"$BUILD/scorvane" convert "$WORK/cases.xlsx" "$WORK/saved.xlsx"
mkdir -p "$WORK/lo"
for book in cases saved; do
  timeout 180 soffice "-env:UserInstallation=file://$PROFILE" --headless --norestore \
    --convert-to xlsx --outdir "$WORK/lo" "$WORK/$book.xlsx" > "$WORK/lo.log" 2>&1
  [ -s "$WORK/lo/$book.xlsx" ] || { echo "LibreOffice wrote no workbook" >&2; cat "$WORK/lo.log" >&2; exit 1; }
  echo "$book.xlsx:"
  $PY "$HERE/function_cases.py" compare "$WORK/lo/$book.xlsx" "$WORK/ours.tsv"
done
