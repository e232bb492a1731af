#!/usr/bin/env python3
"""The extension in a visible LibreOffice Calc, used as a person would, under Xvfb.

Opens the demo workbook in Calc with scorvane.oxt installed, opens the menu 分析报表
with its accelerator (Alt+B), chooses 分班成绩报表 with the keyboard, and waits for the
class reports, which must hold the same cells as `scorvane run toclass` writes; then
runs 检查分数是否为数值型 and answers its message box, types an exam name the history lacks
into the input box of 从历次成绩表中删除某次成绩, and opens 关于... from 岚舟工具 and closes
the about box. Screenshots of the open menu, the finished run, the message box
and the about box are left in OUT_DIR.

Needs the desktop LibreOffice (./run calc installs it), Xvfb, xdotool and ImageMagick's
import; without them it says so and exits 77 (skipped).

usage: lo_gui_check.py BUILD_DIR OUT_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lo_host_suite import BOOK, compare_files, reports  # noqa: E402
from lo_session import LoSession  # noqa: E402

SKIP = 77
GUI_PLUGIN = "/usr/lib/libreoffice/program/libvclplug_genlo.so"


def missing_tools():
    missing = [t for t in ("Xvfb", "xdotool", "xprop", "import", "soffice")
               if shutil.which(t) is None]
    if not os.path.exists(GUI_PLUGIN):
        missing.append("the desktop LibreOffice (libreoffice-calc)")
    return missing


class Screen:
    def __init__(self, out_dir):
        self.out_dir = out_dir
        read, write = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0",
                                      "1400x900x24", "-nolisten", "tcp"], pass_fds=(write,),
                                     stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            self.display = ":" + f.readline().strip()
        self.env = dict(os.environ, DISPLAY=self.display)

    def windows(self):
        """LibreOffice's visible windows and their titles (xprop reads the Chinese ones)."""
        ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "libreoffice"],
                             env=self.env, capture_output=True, text=True).stdout.split()
        titles = {}
        for w in ids:
            out = subprocess.run(["xprop", "-id", w, "WM_NAME"], env=self.env,
                                 capture_output=True, text=True).stdout
            if "=" in out:
                titles[w] = out.split("=", 1)[1].strip().strip('"')
        return titles

    def wait_for(self, words, timeout):
        end = time.time() + timeout
        while time.time() < end:
            for window, title in self.windows().items():
                if all(w in title for w in words):
                    return window
            time.sleep(0.5)
        return None

    def keys(self, *keys, window=None):
        """Types `keys` into `window` (with no window manager here, a dialog has the
        keyboard only when given it)."""
        focus = ["windowfocus", "--sync", window] if window else []
        subprocess.run(["xdotool", *focus, "key", "--delay", "150", *keys], env=self.env,
                       check=True)
        time.sleep(1)

    def type_text(self, text, window):
        subprocess.run(["xdotool", "windowfocus", "--sync", window, "type", "--delay", "50", text],
                       env=self.env, check=True)
        time.sleep(1)

    def shot(self, name):
        path = os.path.join(self.out_dir, name)
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True)
        return path

    def close(self):
        self.proc.terminate()
        self.proc.wait()


def answer_dialog(screen, title, shot, failures):
    """Waits for the dialog whose title holds `title`, photographs it and closes it with
    Return (its default button)."""
    dialog = screen.wait_for([title], 30)
    screen.shot(shot)
    if not dialog:
        failures.append(f"no dialog {title}: {list(screen.windows().values())}")
        return
    screen.keys("Return", window=dialog)
    if screen.wait_for([title], 1):
        failures.append(f"the dialog {title} did not close with Return")


def wait_for_files(folder, count, timeout):
    """The report files, once `count` of them are there and no longer growing."""
    end = time.time() + timeout
    last = None
    while time.time() < end:
        found = reports(folder)
        sizes = {n: os.path.getsize(p) for n, p in found.items()}
        if len(found) >= count and sizes == last:
            return found
        last = sizes
        time.sleep(1)
    return reports(folder)


def main():
    build, out_dir = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    missing = missing_tools()
    if missing:
        print("skipped: needs " + ", ".join(missing))
        return SKIP
    os.makedirs(out_dir, exist_ok=True)
    work = tempfile.mkdtemp(prefix="scorvane_lo_gui_")
    os.chmod(work, 0o755)
    demo = os.path.join(work, "demo")
    subprocess.run([os.path.join(build, "scorvane"), "demo", demo, "--seed", "7"], check=True,
                   stdout=subprocess.DEVNULL, timeout=600)
    source = next(os.path.join(demo, f) for f in os.listdir(demo) if f.endswith(".xlsx"))
    eng, lo = os.path.join(work, "engine"), os.path.join(work, "calc")
    for d in (eng, lo):
        os.makedirs(d)
        shutil.copy(source, os.path.join(d, BOOK))
    subprocess.run([os.path.join(build, "scorvane"), "run", os.path.join(eng, BOOK), "toclass",
                    "--no-save"], check=True, stdout=subprocess.DEVNULL, timeout=600)
    expected = reports(eng)

    session = LoSession(os.path.join(work, "lo"))
    os.makedirs(session.work_dir)
    session.install(os.path.join(build, "scorvane.oxt"))
    chinese = session.use_chinese_ui()
    screen = Screen(out_dir)
    failures = []
    calc = subprocess.Popen(["soffice", "--norestore", "--nologo",
                             f"-env:UserInstallation=file://{session.profile}",
                             os.path.join(lo, BOOK)], env=screen.env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        # The workbook's form buttons name macros: LibreOffice warns of them once.
        warning = screen.wait_for(["警告" if chinese else "Warning"], 60)
        if warning:
            screen.keys("Return", window=warning)
        window = screen.wait_for([BOOK, "LibreOffice Calc"], 60)
        if not window:
            failures.append(f"no Calc window: {list(screen.windows().values())}")
            return report(failures)
        time.sleep(3)
        screen.keys("alt+b", window=window)
        menu = screen.shot("calc_menu_analysis.png")
        screen.keys("Return")
        got = wait_for_files(lo, len(expected), 120)
        screen.shot("calc_after_class_report.png")
        if sorted(got) != sorted(expected):
            failures.append(f"class reports {sorted(got)} != {sorted(expected)}")
        for name in sorted(set(got) & set(expected)):
            compare_files(name, expected[name], got[name], failures)

        # 检查分数是否为数值型, the sixth item of 岚舟工具, ends in a message box.
        screen.keys("alt+l", *["Down"] * 5, "Return", window=window)
        answer_dialog(screen, "分数校验", "calc_message_box.png", failures)
        # 从历次成绩表中删除某次成绩 (in the submenu of the ninth item) asks for an exam's
        # name in the input box; a name the history lacks is told as not found.
        screen.keys("alt+l", *["Down"] * 8, "Right", "Down", "Down", "Return", window=window)
        asked = screen.wait_for(["输入考试名称"], 30)
        if not asked:
            failures.append(f"no input box: {list(screen.windows().values())}")
        else:
            screen.keys("ctrl+a", window=asked)
            screen.type_text("no such exam", window=asked)
            screen.shot("calc_input_box.png")
            screen.keys("Return", window=asked)
            answer_dialog(screen, "没找到", "calc_not_found.png", failures)
        screen.keys("alt+l", "Up", "Return", window=window)  # 关于... is the last item
        answer_dialog(screen, "关于", "calc_about.png", failures)
        print(f"screenshots: {menu} and the others in {out_dir}")
        print(f"{len(got)} class reports written from the menu")
    finally:
        calc.kill()
        calc.wait()
        screen.close()
    if not failures:
        shutil.rmtree(work, ignore_errors=True)
    return report(failures)


def report(failures):
    if failures:
        print("FAILED:\n" + "\n".join(failures))
        return 1
    print("the menus, the class report, a message box, the input box and the about box work "
          "in a visible Calc")
    return 0


if __name__ == "__main__":
    sys.exit(main())
