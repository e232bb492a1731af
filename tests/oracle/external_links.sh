#!/bin/bash
# A workbook whose formulas name another workbook, with the external link part laid out
# as spreadsheet programs write it (openpyxl makes the workbook, the link is added to its
# package): scorvane computes the formulas from the link's cached cells, `set` saves
# without reporting anything lost, openpyxl then finds the formulas as written and the
# link, and LibreOffice opens the saved file.
# Usage: tests/oracle/external_links.sh BUILD_DIR
set -u
. "$(dirname "${BASH_SOURCE[0]}")/lib/oracle_work.bash" "$@"
. "$(dirname "${BASH_SOURCE[0]}")/lib/lo_recalc.bash"

cd "$WORK" || exit 1
BOOK="$WORK/汇总.xlsx"
$PY - "$BOOK" <<'PYEOF'
import sys, zipfile, openpyxl
path = sys.argv[1]
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "甲"
ws["A1"] = "=[1]成绩!B2*2"
ws["B1"] = "=SUM('[1]高一(1)班'!$A$1:$A$3)+C1"
ws["C1"] = 1
ws["A2"] = 9
wb.save(path)

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
link = (f'<externalLink xmlns="{MAIN}" xmlns:r="{REL}"><externalBook r:id="rId1">'
        '<sheetNames><sheetName val="成绩"/><sheetName val="高一(1)班"/></sheetNames>'
        '<sheetDataSet><sheetData sheetId="0"><row r="2"><cell r="B2"><v>80</v></cell></row>'
        '</sheetData><sheetData sheetId="1"><row r="1"><cell r="A1"><v>7</v></cell></row>'
        '<row r="3"><cell r="A3"><v>8</v></cell></row></sheetData></sheetDataSet>'
        '</externalBook></externalLink>')
link_rels = ('<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
             f'<Relationship Id="rId1" Type="{REL}/externalLinkPath" Target="上次.xlsx" '
             'TargetMode="External"/></Relationships>')
with zipfile.ZipFile(path) as z:
    entries = [(i.filename, z.read(i.filename)) for i in z.infolist()]
out = zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED)
for name, data in entries:
    text = data.decode("utf-8") if name.endswith((".xml", ".rels")) else None
    if name == "xl/workbook.xml":
        text = text.replace("</sheets>", '</sheets><externalReferences>'
                            '<externalReference r:id="rIdLink1"/></externalReferences>')
        if 'xmlns:r=' not in text:
            text = text.replace("<workbook ", f'<workbook xmlns:r="{REL}" ', 1)
    elif name == "xl/_rels/workbook.xml.rels":
        text = text.replace("</Relationships>", f'<Relationship Id="rIdLink1" Type="{REL}/'
                            'externalLink" Target="externalLinks/externalLink1.xml"/>'
                            "</Relationships>")
    elif name == "[Content_Types].xml":
        text = text.replace("</Types>", '<Override PartName="/xl/externalLinks/externalLink1.xml" '
                            'ContentType="application/vnd.openxmlformats-officedocument.'
                            'spreadsheetml.externalLink+xml"/></Types>')
    out.writestr(name, text.encode("utf-8") if text is not None else data)
out.writestr("xl/externalLinks/externalLink1.xml", link)
out.writestr("xl/externalLinks/_rels/externalLink1.xml.rels", link_rels)
out.close()
PYEOF

expect "scorvane computes from the link's cached cells" "$(printf '160\t16')" \
  "$("$SCORVANE" calc "$BOOK" "甲!A1:B1" 2>/dev/null)"

"$SCORVANE" set "$BOOK" "甲!C1=5" > set.out 2> set.err
step "scorvane set saves the workbook" test -s set.out
step "nothing is reported as lost" test ! -s set.err
[ -s set.err ] && cat set.err
expect "the set value flows into the formula" "$(printf '160\t20')" \
  "$("$SCORVANE" calc "$BOOK" "甲!A1:B1" 2>/dev/null)"

check_formulas() {
  $PY - "$BOOK" <<'PYEOF'
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb["甲"]
got = ([ws["A1"].value, ws["B1"].value], len(wb._external_links))
want = (["=[1]成绩!B2*2", "=SUM('[1]高一(1)班'!$A$1:$A$3)+C1"], 1)
if got != want:
    print("got ", got)
    print("want", want)
sys.exit(0 if got == want else 1)
PYEOF
}
step "openpyxl finds the formulas as written and the link" check_formulas

# LibreOffice opens the saved file and shows the stored results.
PROFILE="$WORK/lo-profile"
mkdir -p lo
cp "$BOOK" lo/in.xlsx
if lo_csv "$PROFILE" lo lo/in.xlsx; then
  expect "LibreOffice opens the saved file with the results" "160,20,5" \
    "$(head -1 lo/in.csv | tr -d '\r')"
else
  fail "LibreOffice opens the saved file"
fi

echo "external link checks: $failures failed"
[ "$failures" -eq 0 ]
