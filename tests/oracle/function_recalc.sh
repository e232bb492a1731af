#!/bin/bash
# The function library computed by another program: a generated workbook of formula
# cases (tests/oracle/function_cases.py) is computed by scorvane and by LibreOffice,
# which recalculates every formula on load, and the results must agree cell by cell;
# each comparison prints what differs.
# Usage: tests/oracle/function_recalc.sh BUILD_DIR
set -eu
BUILD=$(cd "${1:?usage: function_recalc.sh BUILD_DIR}" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
PY=/usr/bin/python3
WORK=$(mktemp -d /tmp/scorvane-functions-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
PROFILE="$WORK/lo-profile"
. "$HERE/lib/lo_recalc.bash"
recalc_profile "$PROFILE"

$PY "$HERE/function_cases.py" make "$WORK/cases.xlsx"
rows=$($PY -c "import sys; sys.path.insert(0, '$HERE'); import function_cases; print(len(function_cases.CASES))")
"$BUILD/scorvane" calc "$WORK/cases.xlsx" "'公式'!A1:C$rows" > "$WORK/ours.tsv"
# scorvane's own save of the cases (formulas, array formulas and results written back)
# must compute the same in LibreOffice.
"$BUILD/scorvane" convert "$WORK/cases.xlsx" "$WORK/saved.xlsx"
mkdir -p "$WORK/lo"
for book in cases saved; do
  lo_recalc "$PROFILE" "$WORK/lo" "$WORK/$book.xlsx"
  echo "$book.xlsx:"
  $PY "$HERE/function_cases.py" compare "$WORK/lo/$book.xlsx" "$WORK/ours.tsv"
done
