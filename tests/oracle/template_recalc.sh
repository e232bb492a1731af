#!/bin/bash
# The built-in analysis template, computed by another program: LibreOffice opens the
# demo school's assistant workbook, recalculates every formula, and its results for
# the comprehensive analysis sheet (every subject's block) must match what scorvane
# computes.
# Usage: tests/oracle/template_recalc.sh BUILD_DIR
set -eu
BUILD=$(cd "${1:?usage: template_recalc.sh BUILD_DIR}" && pwd)
PY=/usr/bin/python3
WORK=$(mktemp -d /tmp/scorvane-template-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
PROFILE="$WORK/lo-profile"
. "$(dirname "$0")/lib/lo_recalc.bash"
recalc_profile "$PROFILE"

"$BUILD/scorvane" demo "$WORK/school" --classes 4 --students 25 > /dev/null
book=$(ls "$WORK"/school/*.xlsx)
cp "$book" "$WORK/assistant.xlsx"
"$BUILD/scorvane" calc "$WORK/assistant.xlsx" "'综合分析'!A1:R34" > "$WORK/ours.tsv"
mkdir -p "$WORK/lo"
lo_recalc "$PROFILE" "$WORK/lo" "$WORK/assistant.xlsx"

$PY - "$WORK/lo/assistant.xlsx" "$WORK/ours.tsv" <<'PYEOF'
import sys, openpyxl
theirs = openpyxl.load_workbook(sys.argv[1], data_only=True)["综合分析"]
ours = [line.rstrip("\n").split("\t") for line in open(sys.argv[2], encoding="utf-8")]
checked = mismatches = 0
for r, row in enumerate(ours, start=1):
    for c, mine in enumerate(row, start=1):
        other = theirs.cell(r, c).value
        if isinstance(other, bool):
            other = "TRUE" if other else "FALSE"
        if other is None:
            other = ""
        same = False
        try:
            a, b = float(mine), float(other)
            same = abs(a - b) <= 1e-9 * max(1.0, abs(a), abs(b))
        except (TypeError, ValueError):
            same = str(other) == mine
        checked += 1
        if not same:
            mismatches += 1
            print(f"row {r} column {c}: scorvane {mine!r}, LibreOffice {other!r}")
print(f"{checked} cells compared, {mismatches} differ")
sys.exit(1 if mismatches or checked < 50 else 0)
PYEOF
