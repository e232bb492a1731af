#!/bin/bash
# The assistant workbook's command buttons through other programs' re-saves.
# LibreOffice keeps form buttons with their captions and hidden state, but not their
# macros nor, in some versions, their names: scorvane restores both on open. openpyxl
# drops form controls altogether, which this script only reports.
# Usage: tests/oracle/buttons_roundtrip.sh BUILD_DIR
set -u
. "$(dirname "${BASH_SOURCE[0]}")/lib/oracle_work.bash" "$@"

# The buttons of a saved workbook as "name|macro|hidden|caption" lines, from its parts.
buttons_of() {
  $PY - "$1" <<'PYEOF'
import re, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
sheet = z.read("xl/worksheets/sheet1.xml").decode()
try:
    rels = z.read("xl/worksheets/_rels/sheet1.xml.rels").decode()
except KeyError:
    rels = ""
names = re.findall(r'<control [^>]*name="([^"]*)"', sheet)
vml_target = re.search(r'Target="\.\./drawings/([^"]*\.vml)"', rels)
shapes = []
if vml_target:
    vml = z.read("xl/drawings/" + vml_target.group(1)).decode()
    for shape in re.findall(r"<v:shape .*?</v:shape>", vml, re.S):
        if 'ObjectType="Button"' not in shape:
            continue
        macro = re.search(r"<x:FmlaMacro>(?:\[0\]!)?([^<]*)</x:FmlaMacro>", shape)
        caption = "".join(re.findall(r">([^<>]+)<", shape.split("<v:textbox", 1)[1].split("</v:textbox>")[0]))
        shapes.append((macro.group(1) if macro else "", "visibility:hidden" in shape, caption.strip()))
for i, (macro, hidden, caption) in enumerate(shapes):
    name = names[i] if i < len(names) else "?"
    print("%s|%s|%s|%s" % (name, macro, "hidden" if hidden else "shown", caption))
PYEOF
}

EXPECTED="CmdBtnchangeBJ|changeBJok|hidden|确定修改班级名称
CmdBtnchangeXK|changeXKok|hidden|确定修改学科名称
CmdBtnOneBtn|MOneBtnAnalyse|shown|一键分析"

cd "$WORK" || exit 1
"$SCORVANE" new a.xlsx > /dev/null
step "scorvane writes the three buttons as named form buttons" \
  test "$(buttons_of a.xlsx)" = "$EXPECTED"

mkdir -p lo
timeout 180 soffice "-env:UserInstallation=file://$WORK/lo-profile" --headless --norestore \
  --convert-to xlsx --outdir lo a.xlsx > lo.log 2>&1
if [ -f lo/a.xlsx ]; then
  printf 'b\nq\n' | "$SCORVANE" shell lo/a.xlsx > shell.txt 2> shell.err
  step "LibreOffice's re-save opens without a warning" test ! -s shell.err
  step "the one-button analysis is there by its name after LibreOffice" \
    grep -q "CmdBtnOneBtn  一键分析" shell.txt
  step "the confirm buttons stay hidden after LibreOffice" \
    bash -c "! grep -q CmdBtnchange shell.txt"
  step "scorvane saves LibreOffice's file" "$SCORVANE" set lo/a.xlsx "设置!C5=第二中学"
  step "and the buttons have their names and macros again" \
    test "$(buttons_of lo/a.xlsx)" = "$EXPECTED"
else
  fail "LibreOffice produced no xlsx"
fi

$PY -c "import openpyxl; openpyxl.load_workbook('a.xlsx').save('op.xlsx')"
if [ -z "$(buttons_of op.xlsx)" ]; then
  echo "note openpyxl drops form buttons when it re-saves (it keeps no form controls)"
else
  echo "note openpyxl kept: $(buttons_of op.xlsx | tr '\n' ' ')"
fi

echo "button checks: $failures failed"
[ "$failures" -eq 0 ]
