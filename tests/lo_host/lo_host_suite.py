#!/usr/bin/env python3
"""The commands on the LibreOffice host against the same commands on the embedded engine.

Builds the demo school, then for every item of the two menus (as `scorvane menu`
shows them, which a window of the workbook in LibreOffice must show too) runs the item on a fresh copy of the workbook twice: with `scorvane run`
and in a headless LibreOffice with scorvane.oxt installed, dispatching through the
extension's protocol handler. Both runs must show the same message boxes and write
the same report files with the same cells. A host error must reach the user as a
message box and leave the workbook as it was.

usage: lo_host_suite.py BUILD_DIR [MACRO ...]
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lo_session import LoSession, prop  # noqa: E402
import openpyxl  # noqa: E402
import uno  # noqa: E402

BOOK = "学生成绩.xlsx"
ERRORS = {"#DIV/0!", "#N/A", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#NULL!"}
# Items whose reports are not yet equal on LibreOffice: run, their differences
# printed, but not failing the suite until they are mended.
KNOWN_DIFFERENT = set()
# The reports the extension runs on the engine. Each runs on its document marked as
# changed, so that it reads LibreOffice's export of the document (one unchanged since it
# was opened is read from its file, as `scorvane run` reads it).
EXPORTED_REPORTS = {"toclass", "best", "toreport", "toreports", "Mtoreportclass",
                    "MDynamicTrack", "MBtrContrast", "MStuScoreBar", "xlStuHistory"}
# Answers for the questions of an item, the same on both hosts.
ANSWERS = ["yes", "yes", "yes", "yes"]


def menu_lines(build, source):
    """The menus as `scorvane menu` prints them."""
    return subprocess.run([os.path.join(build, "scorvane"), "menu", source], check=True,
                          capture_output=True, text=True, timeout=120).stdout.splitlines()


def menu_items(build, source):
    """(macro, caption) of every menu item."""
    items = []
    for line in menu_lines(build, source):
        if "  → " in line:
            caption, macro = line.strip().removeprefix("〔分隔线〕").split("  → ")
            items.append((macro, caption))
    return items


def cells(path):
    """Sheet names in order and every non-blank cell of an .xlsx file."""
    wb = openpyxl.load_workbook(path)
    out = {}
    for ws in wb.worksheets:
        for row in ws.iter_rows():
            for c in row:
                v = c.value
                if v is None or v == "":
                    continue
                if isinstance(v, float) and v.is_integer():
                    v = int(v)
                # An error value: stored as an error cell, or as a formula of the
                # error constant, which LibreOffice writes.
                if isinstance(v, str) and v[:1] == "=" and v[1:] in ERRORS:
                    v = v[1:]
                out[(ws.title, c.coordinate)] = v
    return [ws.title for ws in wb.worksheets], out


def page_layout(path):
    """Each sheet's page set-up as it prints: orientation, scale, margins (in inches,
    to the hundredth), print titles and the header and footer texts."""
    wb = openpyxl.load_workbook(path)
    out = {}
    for ws in wb.worksheets:
        m, ps = ws.page_margins, ws.page_setup
        parts = []
        for hf in (ws.oddHeader, ws.oddFooter):
            parts.append(tuple((p.text or "") for p in (hf.left, hf.center, hf.right)))
        out[ws.title] = {
            "orientation": ps.orientation or "portrait",
            "scale": int(ps.scale or 100),
            "margins": tuple(round(float(v or 0), 2) for v in (m.left, m.right)),
            "titles": ws.print_title_rows,
            "header": parts[0],
            "footer": parts[1],
        }
    return out


def charts_of(path):
    """Each chart's texts (title, axis titles, point labels) and the cells its series
    read, categories and values, as the file holds them."""
    out = []
    with zipfile.ZipFile(path) as z:
        for part in sorted(n for n in z.namelist() if re.match(r"xl/charts/chart\d+\.xml$", n)):
            xml = z.read(part).decode("utf-8")
            refs = [f.replace("'", "") for f in
                    re.findall(r"<c:(?:cat|val)>.*?<c:f>(.*?)</c:f>", xml, re.S)]
            out.append((sorted(re.findall(r"<a:t>([^<]*)</a:t>", xml)), refs))
    return sorted(out)


def look_differences(engine_file, lo_file):
    """What a reader would see differ: a title centred across the table on the engine
    must stand centred over the same cells on LibreOffice (which merges them, as it
    reads such a title itself), and rows must be about as tall (a quarter either way:
    the two measure text with different fonts)."""
    out = []
    we, wl = openpyxl.load_workbook(engine_file), openpyxl.load_workbook(lo_file)
    for se, sl in zip(we.worksheets, wl.worksheets):
        merged = {str(r).split(":")[0]: r for r in sl.merged_cells.ranges}
        for row in se.iter_rows(max_row=min(se.max_row, 5)):
            for c in row:
                if c.alignment.horizontal != "centerContinuous" or c.value in (None, ""):
                    continue
                lc = sl[c.coordinate]
                if lc.alignment.horizontal not in ("center", "centerContinuous") or (
                        lc.alignment.horizontal == "center" and c.coordinate not in merged):
                    out.append(f"{se.title}!{c.coordinate} is not centred across the table")
        for r, dim in se.row_dimensions.items():
            he, hl = dim.height, sl.row_dimensions[r].height
            if he and hl and not (0.75 * he <= hl <= 1.25 * he):
                out.append(f"{se.title} row {r}: {hl} pt tall, on the engine {he} pt")
                break
    return out


def reports(folder):
    out = {}
    for root, _, files in os.walk(folder):
        for f in files:
            if f.endswith((".xlsx", ".docx")) and not f.startswith(".~lock") and f != BOOK:
                if os.path.samefile(root, folder) and f.endswith(".bak"):
                    continue
                out[os.path.relpath(os.path.join(root, f), folder)] = os.path.join(root, f)
    return out


def compare_files(name, a, b, failures):
    if name.endswith(".docx"):
        return
    ta, ca = cells(a)
    tb, cb = cells(b)
    if ta != tb:
        failures.append(f"{name}: sheets {ta} != {tb}")
    diffs = [(k, ca.get(k), cb.get(k)) for k in sorted(set(ca) | set(cb))
             if not same_value(ca.get(k), cb.get(k))]
    if diffs:
        failures.append(f"{name}: {len(diffs)} cells differ, first {diffs[:5]}")
    la, lb = page_layout(a), page_layout(b)
    if not same_layout(la, lb):
        failures.append(f"{name}: page set-up differs\n  engine {la}\n  lo     {lb}")
    failures += [f"{name}: {d}" for d in look_differences(a, b)]
    ca, cb = charts_of(a), charts_of(b)
    if ca != cb:
        failures.append(f"{name}: charts differ\n  engine {ca}\n  lo     {cb}")


def same_layout(a, b):
    """The same page set-up; the scale that fits a table one page wide may differ by a
    point or two, as LibreOffice fits columns to their text with its own fonts."""
    if a.keys() != b.keys():
        return False
    for sheet in a:
        pa, pb = dict(a[sheet]), dict(b[sheet])
        if abs(pa.pop("scale") - pb.pop("scale")) > 2 or pa != pb:
            return False
    return True


def same_value(a, b):
    """LibreOffice writes numbers to .xlsx with 15 significant digits."""
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        return a == b or abs(a - b) <= 1e-13 * max(abs(a), abs(b))
    return a == b


def engine_run(build, folder, macro):
    transcript = os.path.join(folder, "transcript.jsonl")
    subprocess.run([os.path.join(build, "scorvane"), "run", os.path.join(folder, BOOK), macro,
                    "--no-save", "--seed", "7", "--answer", ",".join(ANSWERS),
                    "--transcript", transcript],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
    boxes = []
    if os.path.exists(transcript):
        for line in open(transcript, encoding="utf-8"):
            r = json.loads(line)
            boxes.append((r["kind"], r["title"], r["text"], r["answer"]))
    return boxes


def main():
    build = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="scorvane_lo_")
    try:
        return run_suite(build, sys.argv[2:], work)
    finally:
        # Pass or fail: the profile and the runs' copies are hundreds of megabytes.
        shutil.rmtree(work, ignore_errors=True)


def run_suite(build, only, work):
    os.chmod(work, 0o755)  # unopkg may run as nobody (see LoSession.install)
    demo = os.path.join(work, "demo")
    subprocess.run([os.path.join(build, "scorvane"), "demo", demo, "--seed", "7"],
                   check=True, stdout=subprocess.DEVNULL, timeout=600)
    source = next(os.path.join(demo, f) for f in os.listdir(demo) if f.endswith(".xlsx"))

    session = LoSession(os.path.join(work, "lo"))
    os.makedirs(session.work_dir)
    session.install(os.path.join(build, "scorvane.oxt"))
    session.use_chinese_ui()
    # Installation settings reach both hosts; the start-up writes the scope word.
    os.environ["SCORVANE_SEED"] = "7"
    os.environ["SCORVANE_SCOPE"] = "县"
    session.start()
    failures = []
    known = []
    checked = 0
    try:
        items = menu_items(build, source)
        if len(items) < 20:
            failures.append(f"the menus hold {len(items)} items")
        for macro, caption in items:
            if only and macro not in only:
                continue
            item_failures = failures if macro not in KNOWN_DIFFERENT else known
            eng = os.path.join(work, "engine", macro)
            lo = os.path.join(work, "lo_runs", macro)
            for d in (eng, lo):
                os.makedirs(d)
                shutil.copy(source, os.path.join(d, BOOK))
            # The run's own folder appears in some texts.
            engine_boxes = [(k, t, x.replace(eng, "<DIR>"), a)
                            for k, t, x, a in engine_run(build, eng, macro)]

            session.clear_boxes()
            doc = session.open(os.path.join(lo, BOOK))
            scope = doc.getSheets().getByName("设置").getCellRangeByName("E2").getString()
            if scope != "县":
                failures.append(f"{caption}: the start-up did not run on opening (E2 {scope!r})")
            if macro in EXPORTED_REPORTS:
                doc.setModified(True)
            session.dispatch(doc, macro, ANSWERS)
            shown = session.boxes()
            lo_boxes = [(k, t, x.replace(lo, "<DIR>"), a) for k, t, x, _, a, _ in shown]
            item_failures += hidden_behind_boxes(caption, doc, shown)
            doc.close(True)

            if engine_boxes != lo_boxes:
                item_failures.append(f"{caption} ({macro}): boxes differ\n  engine {engine_boxes}\n"
                                f"  lo     {lo_boxes}")
            er, lr = reports(eng), reports(lo)
            if sorted(er) != sorted(lr):
                item_failures.append(f"{caption} ({macro}): files {sorted(er)} != {sorted(lr)}")
            for name in sorted(set(er) & set(lr)):
                compare_files(f"{caption}: {name}", er[name], lr[name], item_failures)
                checked += 1
            print(f"{caption} ({macro}): {len(lr)} files, {len(lo_boxes)} boxes", flush=True)

        if not only:
            failures += menus_as_shown(build, source, session, work)
            failures += host_error_reaches_user(session, source, work)
            failures += windowless_load_is_only_read(session, source, work)
            failures += reports_read_the_window(session, source, work)
    finally:
        session.stop()
    print(f"{checked} report files compared")
    if known:
        print("known differences (not failing):\n" + "\n".join(k[:300] for k in known))
    if failures:
        print("FAILED:\n" + "\n".join(failures))
        return 1
    print("all reports equal")
    return 0


def hidden_behind_boxes(caption, doc, boxes):
    """A box stands over the sheet the window showed: never a working sheet or a hidden
    one (the window switches sheets only when the command lets the screen update)."""
    sheets = doc.getSheets()
    out = []
    for kind, title, _, _, _, sheet in boxes:
        if sheet and not (sheets.hasByName(sheet) and sheets.getByName(sheet).IsVisible):
            out.append(f"{caption}: the {kind} box {title} stood over the sheet {sheet}, "
                       "hidden or gone when the command ended")
    return out


def menu_bar(doc):
    bar = doc.getCurrentController().getFrame().LayoutManager.getElement(
        "private:resource/menubar/menubar")
    return bar.getSettings(False) if bar is not None else None


def lo_menu_lines(session, source, work):
    """The menus as a window of the workbook shows them, in the form `scorvane menu`
    prints (a menu bar has no separators between its menus)."""
    folder = os.path.join(work, "menus")
    os.makedirs(folder)
    shutil.copy(source, os.path.join(folder, BOOK))
    doc = session.open(os.path.join(folder, BOOK), shown=True)
    try:
        menus = menu_bar(doc)
        if menus is None:
            return ["(the window has no menu bar)"]
        lines = []

        def walk(container, depth):
            group = False
            for i in range(container.Count):
                e = {p.Name: p.Value for p in container.getByIndex(i)}
                if e.get("Type", 0) != 0:
                    group = True
                    continue
                url = e.get("CommandURL", "")
                caption = e.get("Label", "").replace("~", "")  # "(~B)": the accelerator
                head = "  " * depth + ("〔分隔线〕" if group and depth else "") + caption
                group = False
                sub = e.get("ItemDescriptorContainer")
                if sub is not None:
                    lines.append(f"{head}  ▸")
                    walk(sub, depth + 1)
                else:
                    lines.append(f"{head}  → {url.removeprefix('vnd.scorvane:')}")

        for i in range(menus.Count):
            e = {p.Name: p.Value for p in menus.getByIndex(i)}
            if e.get("CommandURL", "").startswith("vnd.scorvane:"):
                lines.append(e["Label"].replace("~", "") + "  ▸")
                walk(e["ItemDescriptorContainer"], 1)
        return lines
    finally:
        doc.close(True)


def menus_as_shown(build, source, session, work):
    # The menu lines, without the note on the scope word in use that precedes them.
    shown = [line.removeprefix("〔分隔线〕") if not line.startswith(" ") else line
             for line in menu_lines(build, source) if line.endswith("▸") or "  → " in line]
    lo = lo_menu_lines(session, source, work)
    if lo != shown:
        return [f"menus differ:\n  scorvane menu {shown}\n  LibreOffice   {lo}"]
    # Another spreadsheet keeps LibreOffice's own menus, and so does the user's menu
    # configuration.
    other = session.desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0,
                                                 (prop("Hidden", False),))
    try:
        menus = menu_bar(other)
        labels = [{p.Name: p.Value for p in menus.getByIndex(i)}.get("Label", "")
                  for i in range(menus.Count)] if menus is not None else []
    finally:
        other.close(True)
    if not labels or any("分析报表" in label or "岚舟工具" in label for label in labels):
        return [f"another spreadsheet's menu bar: {labels}"]
    print(f"menus: {len(lo)} lines as `scorvane menu` shows them")
    return []


SAME_SHEET_END = re.compile(r"(\$?'[^']*'\.|\$?[^\W\d][\w]*\.)(\$?[A-Z]+\$?\d+):\1")


def sheet_contents(doc):
    """Every sheet's used cells (values and formulas). A range whose end names its
    sheet again ("$'A'.C2:$'A'.C9", as LibreOffice may rewrite a reference when
    sheets come and go) is the same range as "$'A'.C2:C9"."""
    out = {}
    sheets = doc.getSheets()
    for name in sheets.getElementNames():
        sheet = sheets.getByName(name)
        cursor = sheet.createCursor()
        cursor.gotoEndOfUsedArea(False)
        end = cursor.getRangeAddress()
        cells = sheet.getCellRangeByPosition(0, 0, end.EndColumn, end.EndRow).getFormulaArray()
        out[name] = [[SAME_SHEET_END.sub(r"\1\2:", c) for c in row] for row in cells]
    return out


def host_error_reaches_user(session, source, work):
    """A file where the report folder must go: the class grade report fails with a
    host error, which is told in a message box, and the workbook is as it was."""
    failures = []
    folder = os.path.join(work, "host_error")
    os.makedirs(folder)
    shutil.copy(source, os.path.join(folder, BOOK))
    doc = session.open(os.path.join(folder, BOOK))
    exam = doc.getSheets().getByName("设置").getCellRangeByName("G5").getString()
    open(os.path.join(folder, exam), "w").close()
    before = doc.getSheets().getElementNames()
    contents = sheet_contents(doc)
    session.clear_boxes()
    session.dispatch(doc, "toclass", ANSWERS)
    boxes = session.boxes()
    after = doc.getSheets().getElementNames()
    if after != before:
        failures.append(f"host error: sheets {after} != {before}")
    else:
        now = sheet_contents(doc)
        for name in before:
            if now[name] != contents[name]:
                a, b = contents[name], now[name]
                cells = [(r, c, a[r][c] if r < len(a) and c < len(a[r]) else None,
                          b[r][c] if r < len(b) and c < len(b[r]) else None)
                         for r in range(max(len(a), len(b)))
                         for c in range(max(len(a[0]) if a else 0, len(b[0]) if b else 0))
                         if (a[r][c] if r < len(a) and c < len(a[r]) else None)
                         != (b[r][c] if r < len(b) and c < len(b[r]) else None)]
                failures.append(f"host error: cells of {name} changed: {cells[:5]}")
    if not boxes or boxes[-1][3] != "16" or "路径/文件访问错误" not in boxes[-1][2]:
        failures.append(f"host error: no critical message box, boxes {boxes}")
    if not doc.getSheets().getByName("设置").isProtected():
        failures.append("host error: the settings sheet was left unprotected")
    doc.close(True)
    return failures


def windowless_load_is_only_read(session, source, work):
    """A workbook loaded without a window, as a conversion loads it: the start-up does
    not run (it would write the settings sheet), and LibreOffice lives on."""
    folder = os.path.join(work, "windowless")
    os.makedirs(folder)
    shutil.copy(source, os.path.join(folder, BOOK))
    doc = session.ctx.ServiceManager.createInstanceWithContext(
        "com.sun.star.sheet.SpreadsheetDocument", session.ctx)
    doc.load((prop("URL", uno.systemPathToFileUrl(os.path.join(folder, BOOK))),
              prop("FilterName", "Calc Office Open XML"), prop("Hidden", True)))
    try:
        scope = doc.getSheets().getByName("设置").getCellRangeByName("E2").getString()
        if scope == "县":
            return ["a workbook loaded without a window ran the start-up"]
        return []
    finally:
        doc.close(True)
        session.desktop.getComponents()  # still answering


def report_cells(folder, class_name):
    """The values of the class grade report of `class_name` in `folder`, or None."""
    for f in os.listdir(folder) if os.path.isdir(folder) else []:
        if f"（{class_name}）成绩表" in f:
            return set(cells(os.path.join(folder, f))[1].values())
    return None


def reports_read_the_window(session, source, work):
    """A report reads the document as the window holds it: an edit not saved yet is in
    the report, and the document stays as it was (its file, its place, its unsaved
    mark; an unchanged one stays unchanged). A workbook never saved gets its reports
    too, in LibreOffice's working folder."""
    failures = []
    folder = os.path.join(work, "unsaved_edit")
    os.makedirs(folder)
    book = os.path.join(folder, BOOK)
    shutil.copy(source, book)
    stored = open(book, "rb").read()
    for edited in (True, False):
        doc = session.open(book)
        settings = doc.getSheets().getByName("设置")
        exam = settings.getCellRangeByName("G5").getString()
        cls = doc.getSheets().getByName("高一(1)班")
        name = "改过未存" if edited else cls.getCellRangeByName("B2").getString()
        if edited:
            cls.getCellRangeByName("B2").setString(name)
        url = doc.getURL()
        session.dispatch(doc, "toclass", ANSWERS)
        values = report_cells(os.path.join(folder, exam), "高一(1)班")
        if values is None or name not in values:
            failures.append(f"unsaved edit: the report does not hold {name!r}")
        if doc.isModified() != edited:
            failures.append(f"unsaved edit: the document's unsaved mark is {doc.isModified()}")
        if doc.getURL() != url or cls.getCellRangeByName("B2").getString() != name:
            failures.append("unsaved edit: the document changed its place or its cells")
        doc.close(True)
    if open(book, "rb").read() != stored:
        failures.append("unsaved edit: the workbook's file was written")

    # Edited and saved by the user, then edited again without saving: each report holds
    # the window's name.
    doc = session.open(book)
    cls = doc.getSheets().getByName("高一(1)班")
    for name, save in (("改后已存", True), ("存后又改", False)):
        cls.getCellRangeByName("B2").setString(name)
        if save:
            doc.store()
        session.dispatch(doc, "toclass", ANSWERS)
        values = report_cells(os.path.join(folder, exam), "高一(1)班")
        if values is None or name not in values:
            failures.append(f"saved edit: the report does not hold {name!r}")
    doc.close(True)
    shutil.copy(source, book)

    # Another program rewrites the file after LibreOffice loaded it: the window's
    # document is what the report reads, not the file.
    doc = session.open(book)
    shown = doc.getSheets().getByName("高一(1)班").getCellRangeByName("B2").getString()
    rewritten = openpyxl.load_workbook(book)
    rewritten["高一(1)班"]["B2"] = "盘上另改"
    rewritten.save(book)
    session.dispatch(doc, "toclass", ANSWERS)
    doc.close(True)
    values = report_cells(os.path.join(folder, exam), "高一(1)班")
    if values is None or shown not in values or "盘上另改" in values:
        failures.append("file rewritten: the report did not read the window's document")

    doc = session.desktop.loadComponentFromURL(
        uno.systemPathToFileUrl(book), "_blank", 0, (prop("Hidden", True), prop("AsTemplate", True)))
    try:
        exam = doc.getSheets().getByName("设置").getCellRangeByName("G5").getString()
        doc.getSheets().getByName("高一(1)班").getCellRangeByName("B2").setString("从未保存")
        session.dispatch(doc, "toclass", ANSWERS)
        values = report_cells(os.path.join(session.work_dir, exam), "高一(1)班")
        if values is None or "从未保存" not in values:
            failures.append("never saved: no class grade report in LibreOffice's working folder")
        if doc.getURL():
            failures.append(f"never saved: the document now has the file {doc.getURL()}")
    finally:
        doc.close(True)
    return failures


if __name__ == "__main__":
    sys.exit(main())
