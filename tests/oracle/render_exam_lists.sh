#!/bin/sh
# Makes ten-digit exam numbers for 60 examinees from the command line, renders the
# examinee cross-reference and the grade entry form with headless LibreOffice and
# checks that the printed pages show every exam number whole, as a user cutting the
# lists or keying scores would need them (a column too narrow for the font the
# program draws cuts the last digits off).
# Usage: tests/oracle/render_exam_lists.sh BUILD_DIR [OUT_DIR]
set -eu
build=${1:?usage: render_exam_lists.sh BUILD_DIR [OUT_DIR]}
[ -n "${2:-}" ] || own_out=$(mktemp -d /tmp/scorvane_exam_lists.XXXXXX)
out=${2:-$own_out}
. "$(dirname "$0")/lib/render.sh"
sv="$build/scorvane"
book="$out/学生成绩.xlsx"
rm -f "$book"

"$sv" new "$book" --unit 实验中学 --exam 期中考试 --classes 1班,2班,3班 --subjects 语文,数学 \
  >/dev/null
# Code parts "24" and "0k" kept as text, room codes "01" and "02": 24 0k 0r seat.
set --
i=2
while [ $i -le 61 ]; do
  k=$(( (i % 3) + 1 ))
  set -- "$@" "考号!A$i=${k}班" "考号!B$i='24" "考号!C$i='0$k" "考号!E$i=考生$i"
  i=$((i + 1))
done
"$sv" set "$book" "$@" 考室!A2=第一考室 "考室!B2='01" 考室!C2=30 考室!A3=第二考室 \
  "考室!B3='02" 考室!C3=30 >/dev/null
"$sv" run "$book" 考号生成 --seed 7 >/dev/null
numbers=$("$sv" calc "$book" '成绩表!B2:B61')
[ "$(printf '%s\n' "$numbers" | wc -l)" = 60 ] || { echo "expected 60 exam numbers" >&2; exit 1; }

for list in 考生考号考室对照表 成绩登记表; do
  file="$out/期中考试/实验中学期中考试$list.xlsx"
  [ -s "$file" ] || { echo "no $list written" >&2; exit 1; }
  to_pdf "$file"
  pdf="$out/实验中学期中考试$list.pdf"
  [ -s "$pdf" ] || { echo "no PDF made from $file" >&2; exit 1; }
  text=$(pdftotext -layout "$pdf" -)
  for n in $numbers; do
    case "$text" in
      *"$n"*) ;;
      *) echo "$pdf: exam number $n is not shown whole" >&2; exit 1 ;;
    esac
  done
  echo "ok: $pdf shows all 60 exam numbers whole"
done
