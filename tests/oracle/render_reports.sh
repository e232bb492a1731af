#!/bin/sh
# Renders one class grade report of the demo school with headless LibreOffice and
# checks that the PDF shows the title and the first student's name, both read back
# from the saved report.
# Usage: tests/oracle/render_reports.sh BUILD_DIR [OUT_DIR]
set -eu
build=${1:?usage: render_reports.sh BUILD_DIR [OUT_DIR]}
out=${2:-$(mktemp -d /tmp/scorvane_render.XXXXXX)}
mkdir -p "$out"
profile=$(mktemp -d /tmp/scorvane_lo_profile.XXXXXX)
trap 'rm -rf "$profile"' EXIT

"$build/scorvane" demo "$out/school" --classes 3 --students 30 >/dev/null
report=$(ls "$out"/school/*/*'（高一(1)班）成绩表.xlsx')
soffice -env:UserInstallation=file://"$profile" --headless --convert-to pdf --outdir "$out" \
  "$report" >/dev/null 2>&1
pdf="$out/$(basename "$report" .xlsx).pdf"
[ -s "$pdf" ] || { echo "no PDF made from $report" >&2; exit 1; }
text=$(pdftotext -layout "$pdf" -)

title=$("$build/scorvane" calc "$report" A1)
name=$("$build/scorvane" calc "$report" C3)
[ -n "$title" ] && [ -n "$name" ] || { echo "no title or name in $report" >&2; exit 1; }
# pdftotext may space out wide text; compare without blanks.
squeezed=$(printf '%s' "$text" | tr -d ' \n')
case "$squeezed" in *"$title"*) ;; *) echo "title “$title” missing from $pdf" >&2; exit 1 ;; esac
case "$squeezed" in *"$name"*) ;; *) echo "student “$name” missing from $pdf" >&2; exit 1 ;; esac
echo "ok: $pdf shows “$title” and $name"
