#!/usr/bin/env python3
"""The extension in the desktop LibreOffice Calc, used as a person would, under Xvfb.

Opens the demo workbook in Calc (with scorvane.oxt installed, the Chinese user interface
and the window manager openbox, so that windows and dialogs have frames and titles) and
works it from the keyboard and the mouse: 分班成绩报表 from the menu 分析报表 (Alt+B),
the button 一键分析 on the settings sheet, 考号生成 and 从历次成绩表中删除某次成绩 from
岚舟工具 (Alt+L), 检查分数是否为数值型 and the about box. Every box a command shows is
answered from the keyboard as `scorvane run` is answered on a copy of the same workbook
taking the same steps; the report files of each step must hold the same cells, and the
history must lose the same records. While a box is up, the window must not show a hidden
sheet. Screenshots of each step are left in OUT_DIR.

A program it needs that is missing makes it fail, naming the Debian package.

usage: lo_gui_check.py BUILD_DIR OUT_DIR
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lo_host_suite import BOOK, compare_files, reports  # noqa: E402
from lo_session import LoSession  # noqa: E402
import uno  # noqa: E402
import openpyxl  # noqa: E402

GUI_PLUGIN = "/usr/lib/libreoffice/program/libvclplug_genlo.so"
# The programs used here and the packages that bring them.
TOOLS = {"Xvfb": "xvfb", "xdotool": "xdotool", "xprop": "x11-utils", "import": "imagemagick",
         "openbox": "openbox", "soffice": "libreoffice-calc"}
SEED = "7"


def missing_packages():
    missing = [pkg for tool, pkg in TOOLS.items() if shutil.which(tool) is None]
    if not os.path.exists(GUI_PLUGIN) and "libreoffice-calc" not in missing:
        missing.append("libreoffice-calc")
    return missing


class Screen:
    """Xvfb with openbox on it."""

    def __init__(self, out_dir):
        self.out_dir = out_dir
        read, write = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0",
                                      "1920x1080x24", "-nolisten", "tcp"], pass_fds=(write,),
                                     stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            self.display = ":" + f.readline().strip()
        self.env = dict(os.environ, DISPLAY=self.display)
        self.wm = subprocess.Popen(["openbox"], env=self.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self.shots = 0

    def windows(self):
        """LibreOffice's visible windows and their titles (xprop reads the Chinese ones)."""
        ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "libreoffice"],
                             env=self.env, capture_output=True, text=True).stdout.split()
        titles = {}
        for w in ids:
            out = subprocess.run(["xprop", "-id", w, "_NET_WM_NAME", "WM_NAME"], env=self.env,
                                 capture_output=True, text=True).stdout
            for line in out.splitlines():
                if "=" in line:
                    titles[w] = line.split("=", 1)[1].strip().strip('"')
                    break
        return titles

    def wait_for(self, words, timeout):
        end = time.time() + timeout
        while time.time() < end:
            for window, title in self.windows().items():
                if all(w in title for w in words):
                    return window
            time.sleep(0.3)
        return None

    def keys(self, *keys, window=None):
        focus = ["windowactivate", "--sync", window] if window else []
        subprocess.run(["xdotool", *focus, "key", "--delay", "150", *keys], env=self.env,
                       check=True)
        time.sleep(0.7)

    def type_text(self, text, window):
        subprocess.run(["xdotool", "windowactivate", "--sync", window, "type", "--delay", "50",
                        text], env=self.env, check=True)
        time.sleep(0.5)

    def shown_windows(self):
        """How many top-level windows are mapped (an open menu or submenu is one)."""
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--maxdepth", "1", ""],
                             env=self.env, capture_output=True, text=True).stdout
        return len(out.split())

    def menu_keys(self, *keys, window):
        """Types a path through the menus; after a key that opens a menu or submenu, waits
        until it is there (a busy machine draws it later than the next key would come)."""
        for key in keys:
            before = self.shown_windows()
            self.keys(key, window=window if key.startswith("alt+") else None)
            if key.startswith("alt+") or key == "Right":
                end = time.time() + 20
                while self.shown_windows() <= before and time.time() < end:
                    time.sleep(0.2)

    def click(self, x, y):
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"],
                       env=self.env, check=True)

    def maximize(self, window):
        subprocess.run(["xdotool", "windowactivate", "--sync", window, "windowmove", window, "0",
                        "0", "windowsize", "--sync", window, "100%", "100%"], env=self.env)
        time.sleep(1)

    def shot(self, name):
        self.shots += 1
        path = os.path.join(self.out_dir, f"{self.shots:02d}_{name}.png")
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True)
        return path

    def close(self):
        for p in (self.wm, self.proc):
            p.terminate()
            p.wait()


def engine_step(build, book, macro, answers, inputs, out):
    """`scorvane run` of one step on the engine's copy (saved, as the next step sees
    it); its boxes, and its report folder moved to `out`."""
    transcript = os.path.join(os.path.dirname(book), "transcript.jsonl")
    if os.path.exists(transcript):
        os.remove(transcript)
    cmd = [os.path.join(build, "scorvane"), "run", book, macro, "--seed", SEED,
           "--transcript", transcript]
    if answers:
        cmd += ["--answer", ",".join(answers)]
    for text in inputs:
        cmd += ["--input", text]
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, timeout=600)
    move_reports(os.path.dirname(book), out)
    with open(transcript, encoding="utf-8") as f:
        return [json.loads(line) for line in f]


def move_reports(folder, out):
    """The step's report folders (not the backups) go to `out`."""
    os.makedirs(out)
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        if os.path.isdir(path) and name != "备份":
            shutil.move(path, os.path.join(out, name))


def hidden_sheets(doc):
    sheets = doc.getSheets()
    return {n for n in sheets.getElementNames() if not sheets.getByName(n).IsVisible}


def accessible_text(context):
    """The text of the first edit field under an accessible context."""
    if context.getAccessibleRole() == uno.getConstantByName(
            "com.sun.star.accessibility.AccessibleRole.TEXT"):
        return context.getText()
    for k in range(context.getAccessibleChildCount()):
        found = accessible_text(context.getAccessibleChild(k).getAccessibleContext())
        if found is not None:
            return found
    return None


def dialog_text(ctx, title):
    """What the edit field of the open dialog titled `title` holds, as LibreOffice itself
    has it; None when no such field can be reached."""
    try:
        toolkit = ctx.ServiceManager.createInstanceWithContext("com.sun.star.awt.Toolkit", ctx)
        for i in range(toolkit.getTopWindowCount()):
            context = toolkit.getTopWindow(i).getAccessibleContext()
            if title in (context.getAccessibleName() or ""):
                return accessible_text(context)
    except Exception:
        return None
    return None


def answer_boxes(screen, doc, boxes, step, failures, ctx=None):
    """Answers each box of `boxes` (as the engine showed them) in the window, from the
    keyboard: Return takes the default button, Alt+Y and Alt+N the others. Behind a box
    the window shows no hidden sheet, nor the tab of one."""
    hidden = hidden_sheets(doc)
    for i, box in enumerate(boxes):
        dialog = screen.wait_for([box["title"]], 300)
        if not dialog:
            screen.shot(f"{step}_missing_box")
            failures.append(f"{step}: no box {box['title']} (windows: "
                            f"{list(screen.windows().values())})")
            return False
        time.sleep(0.5)
        shown = doc.getCurrentController().getActiveSheet()
        if not shown.IsVisible:
            failures.append(f"{step}: the box {box['title']} stands over the hidden sheet "
                            f"{shown.getName()}")
        if hidden - hidden_sheets(doc):
            failures.append(f"{step}: behind the box {box['title']} the tabs show the hidden "
                            f"sheets {sorted(hidden - hidden_sheets(doc))}")
        screen.shot(f"{step}_box{i + 1}")
        if box["kind"] == "input":
            # Typed keys of other scripts go through a keyboard map xdotool changes for
            # each; a busy window may read one after the next change, so what arrived is
            # read back and typed again if it is not the answer.
            for _ in range(4):
                screen.keys("ctrl+a", window=dialog)
                screen.type_text(box["answer"], dialog)
                typed = dialog_text(ctx, box["title"]) if ctx else None
                print(f"{step}: typed {typed!r} into {box['title']}", flush=True)
                if typed is None or typed == box["answer"]:
                    break
            screen.keys("Return", window=dialog)
        else:
            default = {1: "yes", 2: "no"}.get(box.get("default_button"), "")
            if box["buttons"] == "yesno" and box["answer"] != default:
                screen.keys("alt+y" if box["answer"] == "yes" else "alt+n", window=dialog)
            else:
                screen.keys("Return", window=dialog)
        # The window goes once LibreOffice gets back to its events, which a busy command
        # may delay.
        end = time.time() + 300
        while dialog in screen.windows() and time.time() < end:
            time.sleep(0.3)
        if dialog in screen.windows():
            failures.append(f"{step}: the box {box['title']} did not close from the keyboard")
            return False
    return True


def wait_until_done(doc, folder, count, timeout):
    """The command has let the screen update again and its `count` files are written."""
    end = time.time() + timeout
    last = None
    while time.time() < end:
        found = reports(folder)
        sizes = {n: os.path.getsize(p) for n, p in found.items()}
        if len(found) >= count and sizes == last and not doc.hasControllersLocked():
            return found
        last = sizes
        time.sleep(1)
    return reports(folder)


def button_centre(doc, sheet_name, caption):
    """Where on the screen the sheet's form button of that caption stands."""
    controller = doc.getCurrentController()
    page = doc.getSheets().getByName(sheet_name).getDrawPage()
    for i in range(page.getCount()):
        shape = page.getByIndex(i)
        if not shape.supportsService("com.sun.star.drawing.ControlShape"):
            continue
        model = shape.getControl()
        if model.Label == caption:
            context = controller.getControl(model).getPeer().getAccessibleContext()
            at, size = context.getLocationOnScreen(), context.getSize()
            return at.X + size.Width // 2, at.Y + size.Height // 2
    return None


def history_rows(rows):
    return sum(1 for r in rows if any(v not in (None, "") for v in r))


def main():
    build, out_dir = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    missing = missing_packages()
    if missing:
        print("FAILED: the visible check needs the Debian packages " + " ".join(missing)
              + " (./run deps installs them)")
        return 1
    shutil.rmtree(out_dir, ignore_errors=True)
    os.makedirs(out_dir)
    work = tempfile.mkdtemp(prefix="scorvane_lo_gui_")
    try:
        return check(build, out_dir, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def check(build, out_dir, work):
    os.chmod(work, 0o755)
    os.environ["SCORVANE_SEED"] = SEED
    demo = os.path.join(work, "demo")
    subprocess.run([os.path.join(build, "scorvane"), "demo", demo, "--seed", SEED], check=True,
                   stdout=subprocess.DEVNULL, timeout=600)
    source = next(os.path.join(demo, f) for f in os.listdir(demo) if f.endswith(".xlsx"))
    exam = openpyxl.load_workbook(source)["设置"]["G5"].value
    eng, lo = os.path.join(work, "engine"), os.path.join(work, "calc")
    for d in (eng, lo):
        os.makedirs(d)
        shutil.copy(source, os.path.join(d, BOOK))
    # The steps, each with how it is reached and the answers given on both hosts.
    steps = [
        ("class_report", "toclass", ("menu", "alt+b", "Return"), [], []),
        ("one_button", "MOneBtnAnalyse", ("button", "设置", "一键分析"), ["yes", "no"], []),
        ("exam_numbers", "MakeTestNo", ("menu", "alt+l", "Down", "Down", "Return"), ["yes"],
         []),
        ("delete_exam", "xlDelOneGrade",
         ("menu", "alt+l", *["Down"] * 8, "Right", "Down", "Down", "Return"), ["yes"], [exam]),
        ("score_check", "preMenu1", ("menu", "alt+l", *["Down"] * 5, "Return"), [], []),
    ]
    expected = {}
    for name, macro, _, answers, inputs in steps:
        boxes = engine_step(build, os.path.join(eng, BOOK), macro, answers, inputs,
                            os.path.join(work, "engine_steps", name))
        expected[name] = (boxes, reports(os.path.join(work, "engine_steps", name)))
    engine_history = list(openpyxl.load_workbook(os.path.join(eng, BOOK))["historygrade"]
                          .iter_rows(values_only=True))

    session = LoSession(os.path.join(work, "lo"))
    os.makedirs(session.work_dir)
    session.install(os.path.join(build, "scorvane.oxt"))
    chinese = session.use_chinese_ui()
    screen = Screen(out_dir)
    failures = []
    try:
        session.start(display_env=screen.env, document=os.path.join(lo, BOOK))
        # The workbook's form buttons name macros: LibreOffice warns of them once.
        warning = screen.wait_for(["警告" if chinese else "Warning"], 90)
        if warning:
            screen.shot("macro_warning")
            screen.keys("Return", window=warning)
        window = screen.wait_for([BOOK, "LibreOffice Calc"], 90)
        if not window:
            failures.append(f"no Calc window: {list(screen.windows().values())}")
            return report(failures)
        screen.maximize(window)
        doc = next(c for c in iter_components(session) if c.getURL().endswith(".xlsx"))
        time.sleep(2)
        for name, macro, how, _, _ in steps:
            boxes, files = expected[name]
            if how[0] == "menu":
                screen.menu_keys(*how[1:-1], window=window)
                screen.shot(f"{name}_menu")
                screen.keys(how[-1])
            else:
                at = button_centre(doc, how[1], how[2])
                if at is None:
                    failures.append(f"{name}: no button {how[2]} on {how[1]}")
                    continue
                screen.click(*at)
            if not answer_boxes(screen, doc, boxes, name, failures, session.ctx):
                continue
            got = wait_until_done(doc, lo, len(files), 300)
            screen.shot(f"{name}_done")
            step_dir = os.path.join(work, "calc_steps", name)
            move_reports(lo, step_dir)
            got = reports(step_dir)
            if sorted(got) != sorted(files):
                failures.append(f"{name}: files {sorted(got)} != {sorted(files)}")
            for f in sorted(set(got) & set(files)):
                compare_files(f"{name}: {f}", files[f], got[f], failures)
            print(f"{name} ({macro}): {len(got)} files, {len(boxes)} boxes answered",
                  flush=True)
            if name == "delete_exam":
                history = doc.getSheets().getByName("historygrade")
                cursor = history.createCursor()
                cursor.gotoEndOfUsedArea(False)
                end = cursor.getRangeAddress()
                rows = history_rows(history.getCellRangeByPosition(
                    0, 0, end.EndColumn, end.EndRow).getDataArray())
                if rows != history_rows(engine_history):
                    failures.append(f"delete_exam: the history keeps {rows} rows, on the "
                                    f"engine {history_rows(engine_history)}")
        # 关于... is the last item of 岚舟工具.
        screen.menu_keys("alt+l", "Up", window=window)
        screen.keys("Return")
        about = screen.wait_for(["关于"], 30)
        screen.shot("about")
        if not about:
            failures.append("no about box")
        else:
            screen.keys("Return", window=about)
            if screen.wait_for(["关于"], 2):
                failures.append("the about box did not close with Return")
        print(f"screenshots in {out_dir}")
        doc.setModified(False)
    finally:
        session.stop()
        screen.close()
    return report(failures)


def iter_components(session):
    enum = session.desktop.getComponents().createEnumeration()
    while enum.hasMoreElements():
        yield enum.nextElement()


def report(failures):
    if failures:
        print("FAILED:\n" + "\n".join(failures))
        return 1
    print("the menus, the button, the commands' boxes and files and the about box work in a "
          "visible Calc")
    return 0


if __name__ == "__main__":
    sys.exit(main())
