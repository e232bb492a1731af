#!/bin/bash
# A table slicer on a class sheet of the demo school's assistant workbook survives
# scorvane's set saves and a class rename: its part, its cache naming the table by the
# id the table is written with, the sheet's and the workbook's lists of them, its name
# and its box in the sheet's drawing; nothing is reported lost, and LibreOffice opens
# the result. openpyxl makes the table; it cannot make slicers, so they are added to the
# package as a spreadsheet program writes them.
# Usage: tests/oracle/slicers_roundtrip.sh BUILD_DIR
set -u
. "$(dirname "${BASH_SOURCE[0]}")/lib/oracle_work.bash" "$@"

cd "$WORK" || exit 1
"$SCORVANE" demo school > /dev/null
BOOK="school/成绩分析助手（演示）.xlsx"
$PY - "$BOOK" <<'PYEOF'
import sys, re, zipfile, openpyxl
from openpyxl.worksheet.table import Table
book = sys.argv[1]
wb = openpyxl.load_workbook(book)
wb["高一(1)班"].add_table(Table(displayName="一班成绩", ref="A1:H11"))
wb.save(book)

X14 = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main"
X15 = "http://schemas.microsoft.com/office/spreadsheetml/2010/11/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
z = zipfile.ZipFile(book)
parts = {n: z.read(n).decode() for n in z.namelist()}
z.close()
wbx = parts["xl/workbook.xml"]
def targets(rels):
    return {a["Id"]: a["Target"] for a in (dict(re.findall(r'(\w+)="([^"]*)"', m))
                                           for m in re.findall(r"<Relationship ([^>]*)/>", rels))}
sheet_rid = re.search(r'<sheet [^>]*name="高一\(1\)班"[^>]*r:id="([^"]+)"', wbx).group(1)
target = targets(parts["xl/_rels/workbook.xml.rels"])[sheet_rid]
sheet = "xl/" + target.lstrip("/").replace("xl/", "", 1)
rels = sheet.replace("worksheets/", "worksheets/_rels/") + ".rels"
table_part = "xl/tables/" + next(t for t in targets(parts[rels]).values()
                                 if "tables/" in t).rsplit("/", 1)[1]
table_id = re.search(r'<table [^>]*id="(\d+)"', parts[table_part]).group(1)
parts["xl/slicers/slicer1.xml"] = (
    f'<slicers xmlns="{X14}" xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" '
    f'mc:Ignorable="x" xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
    f'<slicer name="姓名" cache="Slicer_姓名" caption="姓名" rowHeight="241300"/></slicers>')
parts["xl/slicerCaches/slicerCache1.xml"] = (
    f'<slicerCacheDefinition xmlns="{X14}" xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/'
    f'2006/main" name="Slicer_姓名" sourceName="姓名"><extLst><x:ext uri="{{2F2917AC-EB37-4324-AD4E-'
    f'5DD8C200BD13}}" xmlns:x15="{X15}"><x15:tableSlicerCache tableId="{table_id}" column="2"/>'
    f'</x:ext></extLst></slicerCacheDefinition>')
corners = ("<xdr:from><xdr:col>9</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1</xdr:row><xdr:rowOff>0"
           "</xdr:rowOff></xdr:from><xdr:to><xdr:col>12</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>12"
           "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>")
parts["xl/drawings/drawing90.xml"] = (
    '<xdr:wsDr xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing" '
    'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><mc:AlternateContent '
    'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"><mc:Choice '
    'xmlns:sle15="http://schemas.microsoft.com/office/drawing/2012/slicer" Requires="sle15">'
    '<xdr:twoCellAnchor editAs="oneCell">' + corners + '<xdr:graphicFrame macro=""><xdr:nvGraphicFramePr>'
    '<xdr:cNvPr id="2" name="姓名"/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr><xdr:xfrm>'
    '<a:off x="0" y="0"/><a:ext cx="0" cy="0"/></xdr:xfrm><a:graphic><a:graphicData '
    'uri="http://schemas.microsoft.com/office/drawing/2010/slicer"><sle:slicer '
    'xmlns:sle="http://schemas.microsoft.com/office/drawing/2010/slicer" name="姓名"/></a:graphicData>'
    '</a:graphic></xdr:graphicFrame><xdr:clientData/></xdr:twoCellAnchor></mc:Choice><mc:Fallback>'
    '<xdr:twoCellAnchor editAs="oneCell">' + corners + '<xdr:sp macro="" textlink=""><xdr:nvSpPr>'
    '<xdr:cNvPr id="0" name=""/><xdr:cNvSpPr><a:spLocks noTextEdit="1"/></xdr:cNvSpPr></xdr:nvSpPr>'
    '<xdr:spPr><a:xfrm><a:off x="5000000" y="200000"/><a:ext cx="1828800" cy="2524125"/></a:xfrm>'
    '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></xdr:spPr><xdr:txBody><a:bodyPr/><a:lstStyle/>'
    '<a:p><a:r><a:t>此形状代表表格切片器。</a:t></a:r></a:p></xdr:txBody></xdr:sp><xdr:clientData/>'
    '</xdr:twoCellAnchor></mc:Fallback></mc:AlternateContent></xdr:wsDr>')
parts[rels] = parts[rels].replace("</Relationships>",
    '<Relationship Id="rIdS1" Type="http://schemas.microsoft.com/office/2007/relationships/slicer" '
    'Target="../slicers/slicer1.xml"/><Relationship Id="rIdD90" Type="' + REL + '/drawing" '
    'Target="../drawings/drawing90.xml"/></Relationships>')
xml = parts[sheet]
at = xml.index("<tableParts")
xml = xml[:at] + f'<drawing xmlns:r="{REL}" r:id="rIdD90"/>' + xml[at:]
ext = (f'<ext uri="{{3A4CF648-6AED-40f4-86FF-DC5316D8AED3}}" xmlns:x15="{X15}" xmlns:r="{REL}"><x14:slicerList '
       f'xmlns:x14="{X14}"><x14:slicer r:id="rIdS1"/></x14:slicerList></ext>')
xml = xml.replace("</extLst>", ext + "</extLst>") if "</extLst>" in xml else \
      xml.replace("</worksheet>", "<extLst>" + ext + "</extLst></worksheet>")
parts[sheet] = xml
parts["xl/_rels/workbook.xml.rels"] = parts["xl/_rels/workbook.xml.rels"].replace("</Relationships>",
    '<Relationship Id="rIdSC1" Type="http://schemas.microsoft.com/office/2007/relationships/'
    'slicerCache" Target="slicerCaches/slicerCache1.xml"/></Relationships>')
name = '<definedName name="Slicer_姓名">#N/A</definedName>'
wbx = wbx.replace("</definedNames>", name + "</definedNames>") if "</definedNames>" in wbx else \
      wbx.replace("</sheets>", "</sheets><definedNames>" + name + "</definedNames>")
wbx = wbx.replace("</workbook>", f'<extLst><ext uri="{{46BE6895-7355-4a93-B00E-2C351335B9C9}}" '
    f'xmlns:x15="{X15}" xmlns:r="{REL}"><x15:slicerCaches xmlns:x14="{X14}"><x14:slicerCache r:id="rIdSC1"/>'
    '</x15:slicerCaches></ext></extLst></workbook>')
parts["xl/workbook.xml"] = wbx
types = parts["[Content_Types].xml"]
for part, kind in (("/xl/slicers/slicer1.xml", "slicer"), ("/xl/slicerCaches/slicerCache1.xml", "slicerCache"),
                   ("/xl/drawings/drawing90.xml", None)):
    ct = f"application/vnd.ms-excel.{kind}+xml" if kind else \
         "application/vnd.openxmlformats-officedocument.drawing+xml"
    types = types.replace("</Types>", f'<Override PartName="{part}" ContentType="{ct}"/></Types>')
parts["[Content_Types].xml"] = types
with zipfile.ZipFile(book, "w", zipfile.ZIP_DEFLATED) as out:
    for n, data in parts.items():
        out.writestr(n, data)
PYEOF

# Prints the slicer as the package holds it: the class sheet, whether its list names
# the slicer part, the part's slicer, the table id the cache names against the id of
# the sheet's table, the defined name, and the frame's cell.
slicer() {
  $PY - "$1" "$2" <<'PYEOF'
import sys, re, zipfile, posixpath
z = zipfile.ZipFile(sys.argv[1])
parts = {n: z.read(n).decode("utf-8", "replace") for n in z.namelist()}
def rels_of(part):
    r = posixpath.join(posixpath.dirname(part), "_rels", posixpath.basename(part) + ".rels")
    out = {}
    for m in re.finditer(r'<Relationship ([^>]*)/>', parts.get(r, "")):
        a = dict(re.findall(r'(\w+)="([^"]*)"', m.group(1)))
        t = a["Target"]
        t = t.lstrip("/") if t.startswith("/") else posixpath.normpath(posixpath.join(posixpath.dirname(part), t))
        out[a["Id"]] = (a["Type"].rsplit("/", 1)[1], t)
    return out
wbx = parts["xl/workbook.xml"]
wrels = rels_of("xl/workbook.xml")
rid = re.search(r'<sheet [^>]*name="%s"[^>]*r:id="([^"]+)"' % re.escape(sys.argv[2]), wbx).group(1)
sheet = wrels[rid][1]
srels = rels_of(sheet)
xml = parts[sheet]
listed = re.findall(r'<x14:slicer r:id="([^"]+)"/>', xml)
slicer_parts = [srels[r][1] for r in listed if r in srels and srels[r][0] == "slicer"]
print("listed", len(listed), len(slicer_parts))
for p in slicer_parts:
    print("slicer", *re.findall(r'<slicer name="([^"]*)" cache="([^"]*)"', parts[p])[0])
tables = [t for k, t in srels.values() if k == "table"]
print("table ids", *[re.search(r' id="(\d+)"', parts[t]).group(1) for t in tables])
caches = [t for k, t in wrels.values() if k == "slicerCache"]
for c in caches:
    print("cache", re.search(r'tableId="(\d+)" column="(\d+)"', parts[c]).groups(),
          ("/" + c) in parts["[Content_Types].xml"])
print("listed caches", len(re.findall(r'<x14:slicerCache r:id="([^"]+)"/>', wbx)))
print("names", *re.findall(r'<definedName name="(Slicer_[^"]*)"', wbx))
drawing = [t for k, t in srels.values() if k == "drawing"]
for d in drawing:
    frame = re.search(r'<mc:AlternateContent.*?</mc:AlternateContent>', parts[d], re.S).group(0)
    print("frame", re.search(r'sle:slicer [^>]*name="([^"]*)"', frame).group(1),
          re.findall(r'<xdr:row>(\d+)</xdr:row>', frame))
PYEOF
}

slicer "$BOOK" "高一(1)班" > before.txt
step "the slicer is in the package made" grep -q "^slicer 姓名 Slicer_姓名$" before.txt
"$SCORVANE" set "$BOOK" "高一(1)班!A30=x" > set.out 2> set.err
step "scorvane set saves the workbook" test -s set.out
step "nothing is reported as lost on open" test ! -s set.err
slicer "$BOOK" "高一(1)班" > after-set.txt
step "the slicer, its cache, lists, name and frame are as they were" diff before.txt after-set.txt
grep -q "^table ids \([0-9]*\)$" after-set.txt && \
  [ "$(sed -n 's/^table ids //p' after-set.txt)" = "$(sed -n "s/^cache ('\([0-9]*\)'.*/\1/p" after-set.txt)" ]
step "the cache names the table by its id as written" test $? -eq 0
step "the cache is listed and named" grep -q "^names Slicer_姓名$" after-set.txt
"$SCORVANE" set "$BOOK" "高一(1)班!A31=y" > set2.out 2> set2.err
slicer "$BOOK" "高一(1)班" > after-set2.txt
step "a second save is the same" diff after-set.txt after-set2.txt

# Renaming the class through the tool's own command changes nothing in the slicer.
"$SCORVANE" run "$BOOK" changeBJ > rename.out 2>&1
"$SCORVANE" set "$BOOK" "设置!A21=高一(9)班" >> rename.out 2>&1
"$SCORVANE" run "$BOOK" changeBJok >> rename.out 2>&1
slicer "$BOOK" "高一(9)班" > after-rename.txt 2>&1
step "the renamed class sheet keeps its slicer" diff after-set.txt after-rename.txt

$PY -c "import openpyxl, sys; openpyxl.load_workbook(sys.argv[1])" "$BOOK" > openpyxl.err 2>&1
step "openpyxl opens the saved workbook" test $? -eq 0
mkdir -p lo
soffice -env:UserInstallation=file:///tmp/lo-profile-$$ --headless --convert-to csv \
  --outdir lo "$BOOK" > lo.out 2>&1
rm -rf /tmp/lo-profile-$$
step "LibreOffice opens the saved workbook" test -s lo/*.csv

echo "slicer checks: $failures failed"
[ "$failures" -eq 0 ]
