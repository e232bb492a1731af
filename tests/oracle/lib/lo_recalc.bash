# Sourced by the oracle scripts in which LibreOffice recalculates workbooks.
# recalc_profile DIR: a private LibreOffice profile in DIR that recalculates every
# formula of an OOXML file on load.
recalc_profile() {
  mkdir -p "$1/user"
  cat > "$1/user/registrymodifications.xcu" <<'XCU'
<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" oor:op="fuse"><value>0</value></prop></item>
</oor:items>
XCU
}

# lo_recalc PROFILE OUTDIR FILE: LibreOffice opens FILE (recalculating it) and saves it
# as xlsx into OUTDIR; fails, with LibreOffice's output, when it wrote nothing.
lo_recalc() {
  local out="$2/$(basename "${3%.*}").xlsx"
  timeout 180 soffice "-env:UserInstallation=file://$1" --headless --norestore \
    --convert-to xlsx --outdir "$2" "$3" > "$2/lo.log" 2>&1
  [ -s "$out" ] || { echo "LibreOffice wrote no workbook" >&2; cat "$2/lo.log" >&2; return 1; }
}

# lo_csv PROFILE OUTDIR FILE: LibreOffice opens FILE and saves its first sheet as CSV into
# OUTDIR; fails, with LibreOffice's output, when it wrote nothing.
lo_csv() {
  local out="$2/$(basename "${3%.*}").csv"
  timeout 180 soffice "-env:UserInstallation=file://$1" --headless --norestore \
    --convert-to csv --outdir "$2" "$3" > "$2/lo.log" 2>&1
  [ -s "$out" ] || { echo "LibreOffice wrote no CSV" >&2; cat "$2/lo.log" >&2; return 1; }
}
