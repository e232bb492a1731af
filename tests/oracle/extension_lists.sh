#!/bin/bash
# A teacher's workbook as a spreadsheet program of 2010 and later saves it: made by
# openpyxl, then given by hand what openpyxl cannot write (a drop-down whose list of
# classes is on another sheet, kept in the sheet's extension list; ignored error checks;
# an extension entry no program here knows; custom document properties). `scorvane set`
# saves it without a question; openpyxl then finds the drop-down, the other content is
# in the saved parts as written, and LibreOffice finds the drop-down too.
# Usage: tests/oracle/extension_lists.sh BUILD_DIR
set -u
. "$(dirname "${BASH_SOURCE[0]}")/lib/oracle_work.bash" "$@"

cd "$WORK" || exit 1
BOOK="$WORK/成绩.xlsx"
$PY - "$BOOK" <<'PYEOF'
import sys, zipfile, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "成绩"
ws.append(["姓名", "班级", "考号"])
for name, number in [("张三", "0101"), ("李四", "0102")]:
    ws.append([name, None, number])
classes = wb.create_sheet("班级表")
for c in ["一班", "二班", "三班", "四班", "五班"]:
    classes.append([c])
wb.save(sys.argv[1])

x14 = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main"
xm = "http://schemas.microsoft.com/office/excel/2006/main"
tail = ('<ignoredErrors><ignoredError sqref="C2:C3" numberStoredAsText="1"/></ignoredErrors>'
        '<extLst><ext uri="{CCE6A557-97BC-4b89-ADB6-D9C93CAAB3DF}" xmlns:x14="' + x14 + '">'
        '<x14:dataValidations count="1" xmlns:xm="' + xm + '"><x14:dataValidation type="list" '
        'allowBlank="1" showErrorMessage="1"><x14:formula1><xm:f>班级表!$A$1:$A$5</xm:f>'
        '</x14:formula1><xm:sqref>B2:B50</xm:sqref></x14:dataValidation></x14:dataValidations>'
        '</ext><ext uri="{D2A8A0E3-1111-4B2C-9E5A-00000000000A}" xmlns:u="urn:example:unknown">'
        '<u:note text="期中">原样保留</u:note></ext></extLst>')
custom = ('<?xml version="1.0" encoding="UTF-8"?><Properties xmlns="http://schemas.openxmlformats.'
          'org/officeDocument/2006/custom-properties" xmlns:vt="http://schemas.openxmlformats.org/'
          'officeDocument/2006/docPropsVTypes"><property fmtid="{D5CDD505-2E9C-101B-9397-'
          '08002B2CF9AE}" pid="2" name="学期"><vt:lpwstr>2024 春</vt:lpwstr></property></Properties>')
with zipfile.ZipFile(sys.argv[1]) as z:
    parts = {n: z.read(n) for n in z.namelist()}
sheet = parts["xl/worksheets/sheet1.xml"].decode()
parts["xl/worksheets/sheet1.xml"] = sheet.replace("</worksheet>", tail + "</worksheet>").encode()
parts["docProps/custom.xml"] = custom.encode()
parts["_rels/.rels"] = parts["_rels/.rels"].decode().replace(
    "</Relationships>",
    '<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
    'relationships/custom-properties" Target="docProps/custom.xml"/></Relationships>').encode()
parts["[Content_Types].xml"] = parts["[Content_Types].xml"].decode().replace(
    "</Types>",
    '<Override PartName="/docProps/custom.xml" ContentType="application/vnd.openxmlformats-'
    'officedocument.custom-properties+xml"/></Types>').encode()
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for n, data in parts.items():
        z.writestr(n, data)
PYEOF

"$SCORVANE" set "$BOOK" "成绩!B2=二班" > set.out 2> set.err
step "scorvane set saves the workbook" test -s set.out
step "nothing is reported as lost on open" test ! -s set.err
[ -s set.err ] && cat set.err

check_saved() {
  $PY - "$BOOK" <<'PYEOF'
import sys, zipfile, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb["成绩"]
got = ([(v.type, str(v.sqref), v.formula1) for v in ws.data_validations.dataValidation],
       ws["B2"].value)
want = ([("list", "B2:B50", "班级表!$A$1:$A$5")], "二班")
ok = got == want
with zipfile.ZipFile(sys.argv[1]) as z:
    sheet = z.read("xl/worksheets/sheet1.xml").decode()
    for piece in ['<ignoredError sqref="C2:C3" numberStoredAsText="1"/>',
                  '<u:note text="期中">原样保留</u:note>']:
        if piece not in sheet:
            print("missing from the sheet:", piece)
            ok = False
    if "<vt:lpwstr>2024 春</vt:lpwstr>" not in z.read("docProps/custom.xml").decode():
        print("custom properties changed")
        ok = False
    if "custom-properties" not in z.read("_rels/.rels").decode():
        print("custom properties not related")
        ok = False
if got != want:
    print("got ", got)
    print("want", want)
sys.exit(0 if ok else 1)
PYEOF
}
step "openpyxl finds the drop-down; the other content is kept as written" check_saved

PROFILE="$WORK/lo-profile"
mkdir -p lo
cp "$BOOK" lo/in.xlsx
if timeout 180 soffice "-env:UserInstallation=file://$PROFILE" --headless --norestore \
  --convert-to xlsx --outdir lo/out lo/in.xlsx > lo/lo.log 2>&1 && [ -s lo/out/in.xlsx ]; then
  step "LibreOffice finds the drop-down with its list on the other sheet" \
    bash -c "unzip -p lo/out/in.xlsx xl/worksheets/sheet1.xml | grep -q 'sqref=\"B2:B50\" type=\"list\"><formula1>班级表!\$A\$1:\$A\$5</formula1>'"
else
  fail "LibreOffice opens the saved file"
  cat lo/lo.log
fi

echo "extension list checks: $failures failed"
[ "$failures" -eq 0 ]
