#!/bin/sh
# Makes exam numbers for 250 examinees from the command line, renders the desk labels
# with LibreOffice Writer and checks the PDF as a user would see it: every label
# there, four columns of labels on a full page, the Chinese code part drawn with a
# CJK font.
# Usage: tests/oracle/render_labels.sh BUILD_DIR [OUT_DIR]
set -eu
build=${1:?usage: render_labels.sh BUILD_DIR [OUT_DIR]}
[ -n "${2:-}" ] || own_out=$(mktemp -d /tmp/scorvane_labels.XXXXXX)
out=${2:-$own_out}
. "$(dirname "$0")/lib/render.sh"
sv="$build/scorvane"
book="$out/学生成绩.xlsx"
rm -f "$book"

"$sv" new "$book" --unit 实验中学 --exam 期中考试 --classes 1班,2班,3班,4班,5班 \
  --subjects 语文,数学 >/dev/null
# Examinees: code part 1 "初" (a Chinese glyph in every exam number), class in turn.
set --
i=2
while [ $i -le 251 ]; do
  set -- "$@" "考号!A$i=$(( (i % 5) + 1 ))班" "考号!B$i=初" "考号!E$i=考生$i"
  i=$((i + 1))
done
"$sv" set "$book" "$@" 考室!A2=第一考室 考室!B2=1 考室!C2=125 考室!A3=第二考室 考室!B3=2 \
  考室!C3=125 >/dev/null
"$sv" run "$book" 考号生成 --seed 7 >/dev/null
labels="$out/期中考试/实验中学期中考试考号座签.docx"
[ -s "$labels" ] || { echo "no desk labels written" >&2; exit 1; }

to_pdf "$labels"
pdf="$out/实验中学期中考试考号座签.pdf"
[ -s "$pdf" ] || { echo "no PDF made from $labels" >&2; exit 1; }

first=$("$sv" calc "$book" 成绩表!B2)
last=$("$sv" calc "$book" 成绩表!B251)
pdftotext -bbox "$pdf" "$out/labels.html"
fonts=$(pdffonts "$pdf")
/usr/bin/python3 - "$out/labels.html" "$first" "$last" <<'PYEOF'
import re, sys
html, first, last = sys.argv[1], sys.argv[2], sys.argv[3]
pages = re.split(r"<page ", open(html, encoding="utf-8").read())[1:]
words = [re.findall(r'<word xMin="([\d.]+)"[^>]*>([^<]*)</word>', p) for p in pages]
labels = sum(w.count("初") for p in words for _, w in p)
def fail(why):
    print(why, file=sys.stderr)
    sys.exit(1)
# A label may wrap inside its cell; every label starts with its Chinese code part.
starts = [[float(x) for x, w in p if w.startswith("初")] for p in words]
if labels != 250 and sum(len(s) for s in starts) != 250:
    fail("expected 250 labels, found %d" % sum(len(s) for s in starts))
columns = sorted({round(x / 10) for x in starts[0]})
if len(columns) != 4:
    fail("page 1 has %d columns of labels, not 4" % len(columns))
if len(pages) < 2:
    fail("250 labels fit on one page")
text = "".join(w for p in words for _, w in p)
for n in (first, last):
    if n.replace(" ", "") not in text:
        fail("exam number %s missing from the PDF" % n)
print("ok: %d labels on %d pages, 4 columns on page 1" % (sum(len(s) for s in starts), len(pages)))
PYEOF
case "$fonts" in
  *WenQuanYi* | *ZenHei* | *Zen*Hei* | *Noto*CJK* | *Droid*Fallback*) ;;
  *) echo "no CJK font in $pdf:" >&2; echo "$fonts" >&2; exit 1 ;;
esac
echo "ok: $pdf"
