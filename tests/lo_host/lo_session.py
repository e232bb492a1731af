"""A headless LibreOffice with the scorvane extension installed, driven over UNO.

Each session has its own profile and pipe, so it never meets another LibreOffice.
Message boxes are recorded (SCORVANE_LO_UI_LOG) and answered from a file
(SCORVANE_LO_UI_ANSWERS) instead of being shown.
"""
import os
import shutil
import subprocess
import threading
import time

import uno
import unohelper
from com.sun.star.beans import PropertyValue
from com.sun.star.frame import XDispatchResultListener
from com.sun.star.ucb import XCommandEnvironment
from com.sun.star.util import URL


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


class _Quiet(unohelper.Base, XCommandEnvironment):
    def getInteractionHandler(self):
        return None

    def getProgressHandler(self):
        return None


class _Done(unohelper.Base, XDispatchResultListener):
    def __init__(self):
        self.event = threading.Event()

    def dispatchFinished(self, result):
        self.event.set()

    def disposing(self, source):
        self.event.set()


ZH_CN_RESOURCES = "/usr/lib/libreoffice/program/resource/zh_CN"


class LoSession:
    def __init__(self, work_dir, name="scorvane_lo"):
        self.work_dir = work_dir
        self.profile = os.path.join(work_dir, "profile")
        self.pipe = f"{name}_{os.getpid()}"
        self.ui_log = os.path.join(work_dir, "ui.log")
        self.answers = os.path.join(work_dir, "answers.txt")
        self.proc = None
        self.ctx = None
        self.desktop = None

    # --- process -----------------------------------------------------------------
    def start(self, display_env=None, document=None):
        """Headless, boxes recorded and answered from files; or, given the environment
        of a display, the desktop Calc a person uses (opening `document`), with real
        dialogs, and this connection beside it to look at what the commands did."""
        args = ["soffice", "--norestore", "--nologo",
                f"-env:UserInstallation=file://{self.profile}",
                f"--accept=pipe,name={self.pipe};urp;StarOffice.ComponentContext"]
        if display_env is None:
            env = dict(os.environ)
            env["SCORVANE_LO_UI_LOG"] = self.ui_log
            env["SCORVANE_LO_UI_ANSWERS"] = self.answers
            args += ["--headless", "--invisible", "--nodefault"]
        else:
            env = display_env
        if document:
            args.append(document)
        self._log = open(os.path.join(self.work_dir, "soffice.log"), "ab")
        # Its working folder is the session's: a workbook never saved writes its reports there.
        self.proc = subprocess.Popen(args, env=env, cwd=self.work_dir, stdout=self._log,
                                     stderr=subprocess.STDOUT)
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext(
            "com.sun.star.bridge.UnoUrlResolver", local)
        for _ in range(240):
            try:
                self.ctx = resolver.resolve(
                    f"uno:pipe,name={self.pipe};urp;StarOffice.ComponentContext")
                break
            except Exception:
                if self.proc.poll() is not None:
                    raise RuntimeError("soffice ended before it accepted a connection")
                time.sleep(0.25)
        else:
            raise RuntimeError("soffice did not accept a connection")
        self.desktop = self.ctx.ServiceManager.createInstanceWithContext(
            "com.sun.star.frame.Desktop", self.ctx)

    def stop(self):
        if self.desktop is not None:
            try:
                self.desktop.terminate()
            except Exception:
                pass
        if self.proc is not None:
            try:
                self.proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc = self.ctx = self.desktop = None

    def install(self, oxt):
        """Installs the extension for this profile's user with unopkg, before start().

        unopkg refuses to run as root for a user installation; then it runs as nobody
        on a profile folder open to it (the profile is this session's alone)."""
        cmd = ["unopkg", "add", "-f", os.path.abspath(oxt),
               f"-env:UserInstallation=file://{self.profile}"]
        env = dict(os.environ, HOME=self.work_dir)
        if os.geteuid() == 0:
            os.makedirs(self.profile, exist_ok=True)
            for path in (self.work_dir, self.profile):
                os.chmod(path, 0o777)
            shutil.copy(oxt, os.path.join(self.work_dir, "scorvane.oxt"))
            os.chmod(os.path.join(self.work_dir, "scorvane.oxt"), 0o644)
            cmd[3] = os.path.join(self.work_dir, "scorvane.oxt")
            cmd = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"] + cmd
        result = subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=300)
        if result.returncode != 0:
            raise RuntimeError("unopkg add failed: " + result.stdout + result.stderr)

    def use_chinese_ui(self):
        """LibreOffice's own words (menus, buttons, new sheets' names) in Chinese, as
        this system's users have them, where the language pack is installed: the
        profile says so, whatever the machine's locale. Before start(); True when so."""
        if not os.path.isdir(ZH_CN_RESOURCES):
            return False
        path = os.path.join(self.profile, "user", "registrymodifications.xcu")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        text = open(path, encoding="utf-8").read() if os.path.exists(path) else (
            '<?xml version="1.0" encoding="UTF-8"?>\n<oor:items xmlns:oor="http://openoffice.'
            'org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http:'
            '//www.w3.org/2001/XMLSchema-instance">\n</oor:items>\n')
        item = ('<item oor:path="/org.openoffice.Office.Linguistic/General"><prop '
                'oor:name="UILocale" oor:op="fuse"><value>zh-CN</value></prop></item>\n')
        with open(path, "w", encoding="utf-8") as f:
            f.write(text.replace("</oor:items>", item + "</oor:items>"))
        return True

    # --- documents ---------------------------------------------------------------
    def open(self, path, shown=False):
        """Opens a document unseen, or `shown` in a window of its own (which, headless,
        still has its menu bar)."""
        return self.desktop.loadComponentFromURL(
            uno.systemPathToFileUrl(os.path.abspath(path)), "_blank", 0,
            (prop("Hidden", not shown),))

    def dispatch(self, doc, macro, answers=(), timeout=900):
        with open(self.answers, "w", encoding="utf-8") as f:
            f.writelines(a + "\n" for a in answers)
        frame = doc.getCurrentController().getFrame()
        url = URL()
        url.Complete = "vnd.scorvane:" + macro
        transformer = self.ctx.ServiceManager.createInstanceWithContext(
            "com.sun.star.util.URLTransformer", self.ctx)
        _, url = transformer.parseStrict(url)
        dispatcher = frame.queryDispatch(url, "", 0)
        if dispatcher is None:
            raise RuntimeError("no dispatch for " + url.Complete)
        # The item runs on LibreOffice's main thread; wait until it is done.
        done = _Done()
        dispatcher.dispatchWithNotification(url, (), done)
        if not done.event.wait(timeout):
            raise RuntimeError(f"{macro} did not finish in {timeout} s")

    def boxes(self):
        """The message boxes shown so far: (kind, title, text, style, answer, the sheet
        the window showed behind the box)."""
        if not os.path.exists(self.ui_log):
            return []
        out = []
        with open(self.ui_log, encoding="utf-8") as f:
            for line in f:
                parts = line.rstrip("\n").split("\t")
                parts[2] = parts[2].replace("\\n", "\n")
                out.append(tuple(parts))
        return out

    def clear_boxes(self):
        if os.path.exists(self.ui_log):
            os.remove(self.ui_log)
