#!/usr/bin/python3
"""Checks the rules of the Office Open XML formats that a reader relies on and that a
patched or carried part can break: the packaging rules (every part has a content type,
every relationship id is unique and every internal target exists) and, for the
SpreadsheetML parts, the order and number of the children the schemas fix, the
references between parts (styles, shared texts, sheets, names, tables) and the order of
rows and cells.

usage: ooxml_shape.py FILE.xlsx|FILE.docx ...
Prints one line per fault and exits 1 if there was any."""

import posixpath
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG_REL = "http://schemas.openxmlformats.org/package/2006/relationships"
CT = "http://schemas.openxmlformats.org/package/2006/content-types"
MC = "http://schemas.openxmlformats.org/markup-compatibility/2006"

# (child, at most once) in the order the schemas give them; "*" repeats.
ONCE, MANY = False, True
ORDER = {
    "worksheet": [("sheetPr", ONCE), ("dimension", ONCE), ("sheetViews", ONCE),
                  ("sheetFormatPr", ONCE), ("cols", MANY), ("sheetData", ONCE),
                  ("sheetCalcPr", ONCE), ("sheetProtection", ONCE), ("protectedRanges", ONCE),
                  ("scenarios", ONCE), ("autoFilter", ONCE), ("sortState", ONCE),
                  ("dataConsolidate", ONCE), ("customSheetViews", ONCE), ("mergeCells", ONCE),
                  ("phoneticPr", ONCE), ("conditionalFormatting", MANY),
                  ("dataValidations", ONCE), ("hyperlinks", ONCE), ("printOptions", ONCE),
                  ("pageMargins", ONCE), ("pageSetup", ONCE), ("headerFooter", ONCE),
                  ("rowBreaks", ONCE), ("colBreaks", ONCE), ("customProperties", ONCE),
                  ("cellWatches", ONCE), ("ignoredErrors", ONCE), ("smartTags", ONCE),
                  ("drawing", ONCE), ("legacyDrawing", ONCE), ("legacyDrawingHF", ONCE),
                  ("drawingHF", ONCE), ("picture", ONCE), ("oleObjects", ONCE),
                  ("controls", ONCE), ("webPublishItems", ONCE), ("tableParts", ONCE),
                  ("extLst", ONCE)],
    "chartsheet": [("sheetPr", ONCE), ("sheetViews", ONCE), ("sheetProtection", ONCE),
                   ("customSheetViews", ONCE), ("pageMargins", ONCE), ("pageSetup", ONCE),
                   ("headerFooter", ONCE), ("drawing", ONCE), ("legacyDrawing", ONCE),
                   ("legacyDrawingHF", ONCE), ("drawingHF", ONCE), ("picture", ONCE),
                   ("webPublishItems", ONCE), ("extLst", ONCE)],
    "workbook": [("fileVersion", ONCE), ("fileSharing", ONCE), ("workbookPr", ONCE),
                 ("workbookProtection", ONCE), ("bookViews", ONCE), ("sheets", ONCE),
                 ("functionGroups", ONCE), ("externalReferences", ONCE),
                 ("definedNames", ONCE), ("calcPr", ONCE), ("oleSize", ONCE),
                 ("customWorkbookViews", ONCE), ("pivotCaches", ONCE), ("smartTagPr", ONCE),
                 ("smartTagTypes", ONCE), ("webPublishing", ONCE), ("fileRecoveryPr", MANY),
                 ("webPublishObjects", ONCE), ("extLst", ONCE)],
    "styleSheet": [("numFmts", ONCE), ("fonts", ONCE), ("fills", ONCE), ("borders", ONCE),
                   ("cellStyleXfs", ONCE), ("cellXfs", ONCE), ("cellStyles", ONCE),
                   ("dxfs", ONCE), ("tableStyles", ONCE), ("colors", ONCE), ("extLst", ONCE)],
    "table": [("autoFilter", ONCE), ("sortState", ONCE), ("tableColumns", ONCE),
              ("tableStyleInfo", ONCE), ("extLst", ONCE)],
    "comments": [("authors", ONCE), ("commentList", ONCE), ("extLst", ONCE)],
    "sst": [("si", MANY), ("extLst", ONCE)],
}
REQUIRED = {"worksheet": ["sheetData"], "workbook": ["sheets"], "table": ["tableColumns"],
            "comments": ["authors", "commentList"], "chartsheet": ["sheetViews", "drawing"]}
BAD_SHEET_NAME = re.compile(r"[\[\]:*?/\\]")


def local(tag):
    return tag.rsplit("}", 1)[-1]


def ns(tag):
    return tag[1:].split("}", 1)[0] if tag.startswith("{") else ""


def cell_ref(ref):
    m = re.fullmatch(r"\$?([A-Z]{1,3})\$?(\d+)", ref)
    if not m:
        return None
    col = 0
    for ch in m.group(1):
        col = col * 26 + ord(ch) - 64
    return int(m.group(2)), col


def rect(ref):
    ends = [cell_ref(p) for p in ref.split(":")]
    if None in ends or not 1 <= len(ends) <= 2:
        return None
    (r1, c1), (r2, c2) = ends[0], ends[-1]
    return min(r1, r2), min(c1, c2), max(r1, r2), max(c1, c2)


class Package:
    def __init__(self, path):
        self.path = path
        self.faults = []
        self.zip = zipfile.ZipFile(path)
        names = [i.filename for i in self.zip.infolist()]
        self.names = set(names)
        for n in {n for n in names if names.count(n) > 1}:
            self.fault(n, "the zip holds this entry more than once")
        self.lower = {n.lower(): n for n in names}
        self.xml = {}

    def fault(self, part, what):
        self.faults.append(f"{self.path}: {part}: {what}")

    def parse(self, part):
        if part not in self.xml:
            try:
                self.xml[part] = ET.fromstring(self.zip.read(part))
            except ET.ParseError as e:
                self.fault(part, f"not well-formed XML ({e})")
                self.xml[part] = None
        return self.xml[part]

    def rels(self, part):
        """{id: (type, target part or None if external)} of a part's relationships."""
        folder, base = posixpath.split(part)
        rels_part = posixpath.join(folder, "_rels", base + ".rels")
        out = {}
        if rels_part not in self.names:
            return out
        root = self.parse(rels_part)
        if root is None:
            return out
        for r in root:
            rid, target = r.get("Id"), r.get("Target", "")
            if rid in out:
                self.fault(rels_part, f"relationship id {rid} is used twice")
            if r.get("TargetMode") == "External":
                out[rid] = (r.get("Type", ""), None)
                continue
            name = target.lstrip("/") if target.startswith("/") else \
                posixpath.normpath(posixpath.join(folder, target))
            if name.lower() not in self.lower:
                self.fault(rels_part, f"relationship {rid} names a missing part {target}")
            out[rid] = (r.get("Type", ""), self.lower.get(name.lower(), name))
        return out

    def check_content_types(self):
        root = self.parse("[Content_Types].xml") if "[Content_Types].xml" in self.names else None
        if root is None:
            self.fault("[Content_Types].xml", "missing")
            return
        defaults, overrides = {}, {}
        for e in root:
            if local(e.tag) == "Default":
                ext = e.get("Extension", "").lower()
                if ext in defaults:
                    self.fault("[Content_Types].xml", f"extension {ext} is given twice")
                defaults[ext] = e.get("ContentType")
            elif local(e.tag) == "Override":
                name = e.get("PartName", "").lstrip("/").lower()
                if name in overrides:
                    self.fault("[Content_Types].xml", f"part /{name} is given twice")
                overrides[name] = e.get("ContentType")
                if name not in self.lower:
                    self.fault("[Content_Types].xml", f"names a missing part /{name}")
        for n in self.names:
            if n == "[Content_Types].xml" or n.endswith("/"):
                continue
            ext = n.rsplit(".", 1)[-1].lower() if "." in posixpath.basename(n) else ""
            if n.lower() not in overrides and ext not in defaults:
                self.fault(n, "has no content type")

    def check_order(self, part, root):
        kind = local(root.tag)
        order = ORDER.get(kind)
        if not order:
            return
        ignorable = set((root.get(f"{{{MC}}}Ignorable") or "").split())
        prefixes = {}
        if ignorable:  # the namespaces of the ignorable prefixes, as declared in the part
            text = self.zip.read(part)[:4096].decode("utf-8", "replace")
            for p, uri in re.findall(r'xmlns:([A-Za-z0-9_]+)="([^"]+)"', text):
                prefixes[p] = uri
        ignorable_ns = {prefixes.get(p) for p in ignorable}
        index = {name: i for i, (name, _) in enumerate(order)}
        last, seen = -1, {}
        for child in root:
            space = ns(child.tag)
            if space != ns(root.tag):
                if space == MC or space in ignorable_ns:
                    continue
                self.fault(part, f"<{local(child.tag)}> of namespace {space} is not allowed here")
                continue
            name = local(child.tag)
            if name not in index:
                self.fault(part, f"<{name}> is not a child of <{kind}>")
                continue
            i = index[name]
            if i < last:
                self.fault(part, f"<{name}> comes after <{order[last][0]}>")
            seen[name] = seen.get(name, 0) + 1
            if seen[name] == 2 and not order[i][1]:
                self.fault(part, f"<{name}> appears more than once")
            last = max(last, i)
        for name in REQUIRED.get(kind, []):
            if name not in seen:
                self.fault(part, f"<{kind}> has no <{name}>")

    def check_sheet_data(self, part, root, xf_count, sst_count):
        data = root.find(f"{{{MAIN}}}sheetData")
        if data is None:
            return
        last_row = 0
        for row in data.findall(f"{{{MAIN}}}row"):
            r = int(row.get("r", last_row + 1))
            if r <= last_row or r > 1048576:
                self.fault(part, f"row {r} comes after row {last_row}")
            last_row = r
            last_col = 0
            for c in row.findall(f"{{{MAIN}}}c"):
                at = cell_ref(c.get("r", "")) if c.get("r") else (r, last_col + 1)
                if at is None or at[0] != r or at[1] <= last_col or at[1] > 16384:
                    self.fault(part, f"cell {c.get('r')} is out of place in row {r}")
                    break
                last_col = at[1]
                if int(c.get("s", "0")) >= xf_count:
                    self.fault(part, f"cell {c.get('r')} names format {c.get('s')} of {xf_count}")
                v = c.find(f"{{{MAIN}}}v")
                if c.get("t") == "s" and v is not None and int(v.text or "0") >= sst_count:
                    self.fault(part, f"cell {c.get('r')} names text {v.text} of {sst_count}")

    def check_workbook(self):
        office = [t for t, p in self.rels("").values() if t.endswith("/officeDocument")]
        if not office:
            self.fault("_rels/.rels", "no officeDocument relationship")
            return
        wb_part = next(p for t, p in self.rels("").values() if t.endswith("/officeDocument"))
        wb = self.parse(wb_part)
        if wb is None:
            return
        if local(wb.tag) != "workbook":
            return  # a word-processing document: its packaging is checked above
        self.check_order(wb_part, wb)
        rels = self.rels(wb_part)
        by_type = {}
        for t, p in rels.values():
            by_type.setdefault(t.rsplit("/", 1)[-1], []).append(p)
        styles = by_type.get("styles", [None])[0]
        xf_count, dxf_count = 0, 0
        if styles:
            st = self.parse(styles)
            if st is not None:
                self.check_order(styles, st)
                xfs = st.find(f"{{{MAIN}}}cellXfs")
                xf_count = len(xfs) if xfs is not None else 0
                counts = {}
                for group in ("fonts", "fills", "borders", "numFmts", "dxfs", "cellStyleXfs",
                              "cellXfs", "cellStyles"):
                    g = st.find(f"{{{MAIN}}}{group}")
                    counts[group] = len(g) if g is not None else 0
                    if g is not None and g.get("count") and int(g.get("count")) != len(g):
                        self.fault(styles, f"<{group} count=\"{g.get('count')}\"> holds {len(g)}")
                dxf_count = counts["dxfs"]
                formats = {int(n.get("numFmtId")) for n in st.iter(f"{{{MAIN}}}numFmt")}
                for x in (xfs if xfs is not None else []):
                    for attr, group in (("fontId", "fonts"), ("fillId", "fills"),
                                        ("borderId", "borders")):
                        if int(x.get(attr, "0")) >= max(counts[group], 1):
                            self.fault(styles, f"a cell format names {attr} {x.get(attr)}")
                    n = int(x.get("numFmtId", "0"))
                    if n >= 164 and n not in formats:
                        self.fault(styles, f"a cell format names number format {n}")
        sst_count = 0
        for p in by_type.get("sharedStrings", []):
            sst = self.parse(p)
            if sst is not None:
                self.check_order(p, sst)
                sst_count = len(sst.findall(f"{{{MAIN}}}si"))
        sheets = wb.find(f"{{{MAIN}}}sheets")
        names, ids = set(), set()
        count = 0
        table_ids, table_names = set(), set()
        for s in (sheets if sheets is not None else []):
            count += 1
            name, sid = s.get("name", ""), s.get("sheetId")
            if not name or len(name) > 31 or BAD_SHEET_NAME.search(name) or \
                    name.startswith("'") or name.endswith("'"):
                self.fault(wb_part, f"sheet name {name!r} is not allowed")
            if name.lower() in names:
                self.fault(wb_part, f"sheet name {name!r} is used twice")
            if sid in ids:
                self.fault(wb_part, f"sheetId {sid} is used twice")
            names.add(name.lower())
            ids.add(sid)
            rid = s.get(f"{{{REL}}}id")
            if rid not in rels or rels[rid][1] is None:
                self.fault(wb_part, f"sheet {name!r} names no part ({rid})")
                continue
            part = rels[rid][1]
            root = self.parse(part) if part in self.names else None
            if root is None:
                continue
            self.check_order(part, root)
            if local(root.tag) == "worksheet":
                self.check_sheet_data(part, root, max(xf_count, 1), sst_count)
                for cf in root.iter(f"{{{MAIN}}}cfRule"):
                    if cf.get("dxfId") and int(cf.get("dxfId")) >= dxf_count:
                        self.fault(part, f"a conditional format names dxf {cf.get('dxfId')}")
                self.check_tables(part, root, table_ids, table_names)
            for t, p in self.rels(part).values():
                if t.endswith("/comments") and p in self.names:
                    c = self.parse(p)
                    if c is not None:
                        self.check_order(p, c)
        dn = wb.find(f"{{{MAIN}}}definedNames")
        scoped = set()
        for d in (dn if dn is not None else []):
            key = (d.get("name", "").lower(), d.get("localSheetId"))
            if key in scoped:
                self.fault(wb_part, f"name {d.get('name')} is defined twice in one scope")
            scoped.add(key)
            if d.get("localSheetId") and int(d.get("localSheetId")) >= count:
                self.fault(wb_part, f"name {d.get('name')} is scoped to sheet "
                                    f"{d.get('localSheetId')} of {count}")

    def check_tables(self, sheet_part, sheet, ids, names):
        rels = self.rels(sheet_part)
        parts = sheet.find(f"{{{MAIN}}}tableParts")
        listed = [] if parts is None else [p.get(f"{{{REL}}}id") for p in parts]
        if parts is not None and parts.get("count") and int(parts.get("count")) != len(listed):
            self.fault(sheet_part, "<tableParts> count differs from its entries")
        areas = []
        for rid in listed:
            if rid not in rels or rels[rid][1] not in self.names:
                self.fault(sheet_part, f"table {rid} names no part")
                continue
            part = rels[rid][1]
            t = self.parse(part)
            if t is None:
                continue
            self.check_order(part, t)
            if t.get("id") in ids:
                self.fault(part, f"table id {t.get('id')} is used twice in the workbook")
            ids.add(t.get("id"))
            name = (t.get("displayName") or t.get("name") or "").lower()
            if name in names:
                self.fault(part, f"table name {name} is used twice in the workbook")
            names.add(name)
            area = rect(t.get("ref", ""))
            if area is None:
                self.fault(part, f"table range {t.get('ref')} is no range")
                continue
            for other in areas:
                if not (area[2] < other[0] or other[2] < area[0] or
                        area[3] < other[1] or other[3] < area[1]):
                    self.fault(part, "table ranges overlap")
            areas.append(area)
            cols = t.find(f"{{{MAIN}}}tableColumns")
            if cols is not None:
                heads = [c.get("name", "").lower() for c in cols]
                if len(heads) != area[3] - area[1] + 1:
                    self.fault(part, f"{len(heads)} columns for range {t.get('ref')}")
                if len(set(heads)) != len(heads):
                    self.fault(part, "a column name is used twice")

    def check(self):
        self.check_content_types()
        for n in sorted(self.names):
            if n.endswith(".rels"):
                folder = posixpath.dirname(posixpath.dirname(n))
                source = posixpath.join(folder, posixpath.basename(n)[:-5])
                if n != "_rels/.rels" and source not in self.names:
                    self.fault(n, "relationships of a missing part")
                self.rels(source if n != "_rels/.rels" else "")
            elif n.endswith(".xml") or n.endswith(".vml"):
                if n.endswith(".xml"):
                    self.parse(n)
        self.check_workbook()
        return self.faults


def main():
    faults = []
    for path in sys.argv[1:]:
        try:
            faults += Package(path).check()
        except zipfile.BadZipFile:
            faults.append(f"{path}: not a zip package")
    for f in faults:
        print(f)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
