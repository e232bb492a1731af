#!/bin/sh
# Two exams of the demo school through the command line: the tracking report's figures
# are checked with openpyxl against figures worked out from the class sheets, and one
# class report and the slips are rendered with headless LibreOffice and must show their
# title and a student read back from the file.
# Usage: tests/oracle/tracking_check.sh BUILD_DIR [OUT_DIR]
set -eu
build=$(cd "${1:?usage: tracking_check.sh BUILD_DIR [OUT_DIR]}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
own_out=""  # a folder made here goes afterwards; one given is left to look at
[ -n "${2:-}" ] || own_out=$(mktemp -d /tmp/scorvane_tracking.XXXXXX)
out=${2:-$own_out}
mkdir -p "$out"
profile=$(mktemp -d /tmp/scorvane_lo_profile.XXXXXX)
trap 'rm -rf "$profile" $own_out' EXIT

/usr/bin/python3 "$here/tracking_oracle.py" "$build/scorvane" "$out"

for report in "$out"/school/期末/*'（高一(2)班）成绩跟踪报表.xlsx' "$out"/school/期末/*学生成绩跟踪对比条.xlsx; do
  timeout 180 soffice -env:UserInstallation=file://"$profile" --headless --convert-to pdf \
    --outdir "$out" "$report" >/dev/null 2>&1
  pdf="$out/$(basename "$report" .xlsx).pdf"
  [ -s "$pdf" ] || { echo "no PDF made from $report" >&2; exit 1; }
  squeezed=$(pdftotext -layout "$pdf" - | tr -d ' \n')
  case "$report" in
    *对比条.xlsx) expect=$("$build/scorvane" calc "$report" A1) name=$("$build/scorvane" calc "$report" B2) ;;
    *) expect=$("$build/scorvane" calc "$report" A1) name=$("$build/scorvane" calc "$report" C3) ;;
  esac
  case "$squeezed" in *"$expect"*) ;; *) echo "“$expect” missing from $pdf" >&2; exit 1 ;; esac
  case "$squeezed" in *"$name"*) ;; *) echo "“$name” missing from $pdf" >&2; exit 1 ;; esac
  echo "ok: $pdf shows “$expect” and $name"
done
