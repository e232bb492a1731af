#!/bin/sh
# Renders every class grade report of a demo school with headless LibreOffice and
# checks what the printed page shows: each report, not only the first of the series,
# is one page (a table wider than the page spills its columns onto further pages) for
# a class of 45 students, and that page shows the whole title and the first student's
# name, both read back from the saved report.
# Usage: tests/oracle/render_reports.sh BUILD_DIR [OUT_DIR]
set -eu
build=${1:?usage: render_reports.sh BUILD_DIR [OUT_DIR]}
[ -n "${2:-}" ] || own_out=$(mktemp -d /tmp/scorvane_render.XXXXXX)
out=${2:-$own_out}
. "$(dirname "$0")/lib/render.sh"

"$build/scorvane" demo "$out/school" --classes 3 --students 45 >/dev/null
count=0
for report in "$out"/school/*/*'成绩表.xlsx'; do
  [ -f "$report" ] || { echo "no class grade report in $out/school" >&2; exit 1; }
  count=$((count + 1))
  to_pdf "$report"
  pdf="$out/$(basename "$report" .xlsx).pdf"
  [ -s "$pdf" ] || { echo "no PDF made from $report" >&2; exit 1; }
  pages=$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')
  [ "$pages" = 1 ] || { echo "$pdf: $pages pages for 45 students, expected one" >&2; exit 1; }

  title=$("$build/scorvane" calc "$report" A1)
  name=$("$build/scorvane" calc "$report" C3)
  [ -n "$title" ] && [ -n "$name" ] || { echo "no title or name in $report" >&2; exit 1; }
  # pdftotext may space out wide text; compare without blanks.
  squeezed=$(pdftotext -f 1 -l 1 -layout "$pdf" - | tr -d ' \n')
  case "$squeezed" in *"$title"*) ;; *) echo "title “$title” missing from $pdf" >&2; exit 1 ;; esac
  case "$squeezed" in *"$name"*) ;; *) echo "student “$name” missing from $pdf" >&2; exit 1 ;; esac
  echo "ok: $pdf is one page showing “$title” and $name"
done
[ "$count" = 3 ] || { echo "expected 3 class reports, found $count" >&2; exit 1; }
