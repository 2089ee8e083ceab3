"""Drives the built tolvek program on a real X display, as a user meets it.

A test module subclasses DesktopTestCase; services that need a D-Bus session (an input method,
the accessibility bus) get one from SessionBus and are ended by a class cleanup.

Each test case gets a fresh folder holding a copy of the executable, so that the three data
files beside it (tolvek.txt, tolvek.ini, tolvekf.txt) belong to that case alone. A test module
shares one display: Xvfb on a free display number with the openbox window manager, both ended
when the module's tests are done. Input goes through the XTEST extension (xdotool), the output
box and the message boxes are read through the clipboard, geometry through xwininfo/xprop.

Nothing here sleeps for a fixed time to let the program catch up: every step waits for a
condition (a window, a clipboard change, a file, the process's end) with a generous bound, so
that a loaded machine makes the tests slower, not flaky.

Environment:
  TOLVEK_EXECUTABLE   the built program (set by CTest)
  TOLVEK_DESKTOP_KEEP keep each case's folder and print where it is (for debugging)
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

# Upper bound for any single wait; a step that normally takes milliseconds may take seconds on
# a loaded machine, but never this long unless the program is stuck.
PATIENCE = 60.0

REQUIRED_TOOLS = ("Xvfb", "openbox", "xdotool", "xclip", "xwininfo", "xprop")

MAIN_TITLE = r"^Tolvek 1\."  # the main window's caption begins with the name and version
BOX_TITLE = r"^Tolvek$"  # error reports and questions are titled with the program's name
POPUP_TITLE = r"^$"  # a context menu has no title of its own


def missing_tools():
    return [tool for tool in REQUIRED_TOOLS if shutil.which(tool) is None]


def wait_until(condition, what, timeout=PATIENCE, interval=0.05, pump=None):
    """Polls `condition` until it returns a true value, which is returned. `pump`, when given,
    runs before each poll (to deliver events the condition looks at)."""
    deadline = time.monotonic() + timeout
    while True:
        if pump:
            pump()
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"gave up waiting for {what} after {timeout:.0f} s")
        time.sleep(interval)


def sjis(text):
    """Text as the CP932 bytes the data files hold."""
    return text.encode("cp932")


def unsjis(data):
    return data.decode("cp932")


class Display:
    """Xvfb with openbox, on a display number that Xvfb picks itself (-displayfd)."""

    def __init__(self, width=1280, height=1024):
        self.size = (width, height)
        self.home = tempfile.mkdtemp(prefix="tolvek-desktop-home-")
        self.processes = []
        self.name = None

    def start(self):
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-noreset", "-nolisten", "tcp",
             "-screen", "0", f"{self.size[0]}x{self.size[1]}x24"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        self.processes.append(xvfb)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise RuntimeError("Xvfb ended before it chose a display")
                number += chunk
        self.name = ":" + number.decode().strip()
        self.processes.append(subprocess.Popen(
            ["openbox", "--sm-disable"], env=self.env(), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True))
        wait_until(self._window_manager_runs, "openbox to manage the display")
        return self

    def _window_manager_runs(self):
        result = self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
        return result.returncode == 0 and "window id" in result.stdout

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGTERM)
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    os.killpg(process.pid, signal.SIGKILL)
                    process.wait()
        self.processes.clear()
        shutil.rmtree(self.home, ignore_errors=True)

    def env(self, **extra):
        """The environment for programs on this display: no offscreen platform, no input
        method unless a test asks for one, a home folder of its own."""
        env = {key: value for key, value in os.environ.items()
               if not key.startswith(("QT_", "XMODIFIERS", "GTK_IM", "DBUS_SESSION",
                                      "IBUS_", "WAYLAND"))}
        env.update(DISPLAY=self.name, HOME=self.home, XDG_CONFIG_HOME=self.home + "/.config",
                   XDG_CACHE_HOME=self.home + "/.cache", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        env.pop("XDG_RUNTIME_DIR", None)
        env.update(extra)
        return env

    def run(self, command, check=True, **kwargs):
        return subprocess.run(command, env=self.env(), check=check, capture_output=True,
                              text=True, timeout=PATIENCE, **kwargs)

    # --- Input ------------------------------------------------------------------------------

    def key(self, *keys, delay_ms=30):
        """Presses each key combination in turn (xdotool names: alt+2, ctrl+a, Tab, Return)."""
        self.run(["xdotool", "key", "--delay", str(delay_ms), *keys])

    def type(self, text, delay_ms=30):
        """Types ASCII text key by key. (xdotool types other characters by remapping a spare
        key code for each, which races with the program's reading of the key map: use
        paste() for Japanese text.)"""
        assert text.isascii(), "type() sends plain keys only; paste() Japanese text"
        self.run(["xdotool", "type", "--delay", str(delay_ms), "--", text])

    def paste(self, text):
        """Puts text on the clipboard and pastes it with Ctrl+V: an edit by the user, as
        typing is, for text that has no keys of its own."""
        self.set_clipboard(text)
        wait_until(lambda: self.clipboard() == text, "the text to paste on the clipboard")
        self.key("ctrl+v")

    def click(self, x, y, button=1):
        self.run(["xdotool", "mousemove", str(x), str(y), "click", str(button)])

    # --- Windows ----------------------------------------------------------------------------

    def windows(self, title_regex, pid=None):
        command = ["xdotool", "search", "--all", "--onlyvisible"]
        if pid is not None:
            command += ["--pid", str(pid)]
        command += ["--name", title_regex]
        result = self.run(command, check=False)
        return [int(w) for w in result.stdout.split()]

    def window_name(self, window):
        return self.run(["xdotool", "getwindowname", str(window)]).stdout.rstrip("\n")

    def active_window(self):
        result = self.run(["xdotool", "getactivewindow"], check=False)
        return int(result.stdout) if result.returncode == 0 and result.stdout.strip() else None

    def activate(self, window):
        self.run(["xdotool", "windowactivate", "--sync", str(window)])
        wait_until(lambda: self.active_window() == window, "the window to become active")

    def geometry(self, window):
        """The window's client area on screen (x, y, width, height), without the frame."""
        info = self.run(["xwininfo", "-id", str(window)]).stdout
        value = lambda label: int(re.search(label + r":\s+(-?\d+)", info).group(1))
        return (value("Absolute upper-left X"), value("Absolute upper-left Y"),
                value("Width"), value("Height"))

    def frame_extents(self, window):
        """(left, right, top, bottom) of the window manager's frame around the window."""
        out = self.run(["xprop", "-id", str(window), "_NET_FRAME_EXTENTS"]).stdout
        numbers = re.findall(r"-?\d+", out.split("=", 1)[1]) if "=" in out else []
        return tuple(int(n) for n in numbers) if len(numbers) == 4 else None

    # --- Clipboard --------------------------------------------------------------------------

    def set_clipboard(self, text):
        # xclip stays in the background as the owner until another program takes the
        # clipboard over; it ends with the display at the latest.
        subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=text.encode(),
                       env=self.env(), check=True, timeout=PATIENCE,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def clipboard(self):
        result = subprocess.run(["xclip", "-selection", "clipboard", "-o"], env=self.env(),
                                capture_output=True, timeout=PATIENCE)
        return result.stdout.decode("utf-8", "replace") if result.returncode == 0 else None

    def copy_with(self, *keys):
        """Presses the keys that copy something and returns what reached the clipboard."""
        sentinel = f"(nothing copied {time.monotonic_ns()})"
        self.set_clipboard(sentinel)
        wait_until(lambda: self.clipboard() == sentinel, "the clipboard to hold the marker")
        self.key(*keys)
        return wait_until(lambda: (lambda text: text if text not in (None, sentinel) else None)(
            self.clipboard()), "the copied text to reach the clipboard")


NOBODY = 65534


def as_user(user, command):
    return ["setpriv", f"--reuid={user}", f"--regid={user}", "--clear-groups"] + command


class SessionBus:
    """A D-Bus session bus of its own, run as `user`, for services a test needs (an input
    method here; the accessibility bus would be another)."""

    def __init__(self, display, user=NOBODY):
        self.display = display
        self.user = user
        self.home = tempfile.mkdtemp(prefix="tolvek-desktop-session-")
        self.address = None
        self.pid = None

    def env(self, **extra):
        """The environment of a program in this session: its own home and the bus."""
        return self.display.env(HOME=self.home, XDG_CONFIG_HOME=self.home + "/.config",
                                XDG_CACHE_HOME=self.home + "/.cache",
                                DBUS_SESSION_BUS_ADDRESS=self.address or "", **extra)

    def run(self, command, check=False):
        return subprocess.run(as_user(self.user, command), env=self.env(), capture_output=True,
                              text=True, timeout=PATIENCE, check=check)

    def popen(self, command):
        """Starts a service in its own process group, which stop() ends."""
        return subprocess.Popen(as_user(self.user, command), env=self.env(),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)

    def start(self):
        subprocess.run(["chown", "-R", f"{self.user}:{self.user}", self.home], check=True)
        os.chmod(self.home, 0o755)
        bus = self.run(["dbus-daemon", "--session", "--fork", "--print-address=1",
                        "--print-pid=1"], check=True)
        self.address, self.pid = bus.stdout.split("\n")[:2]
        return self

    def stop(self):
        if self.pid:
            subprocess.run(["kill", self.pid], check=False)
        shutil.rmtree(self.home, ignore_errors=True)


class InputMethod:
    """An input method with Mozc on a session bus of its own, all run as an unprivileged
    user: Mozc's conversion server refuses to run as root (it exits at once), so the program
    that types through it runs as that user too, in the same session
    (Tolvek.start(input_method=...)). Subclasses say which input method framework."""

    name = None  # as in XMODIFIERS=@im=<name> and QT_IM_MODULE=<name>
    tools = ()
    server = "/usr/lib/mozc/mozc_server"

    def __init__(self, display, user=NOBODY):
        self.session = SessionBus(display, user)
        self.user = user
        self.daemon = None

    @classmethod
    def missing(cls):
        missing = [tool for tool in cls.tools + ("dbus-daemon", "setpriv")
                   if shutil.which(tool) is None]
        if not os.path.exists(cls.server):
            missing.append(cls.server)
        return missing

    def env(self, **extra):
        return self.session.env(**extra)

    def write_config(self, relative_path, text):
        path = os.path.join(self.session.home, ".config", relative_path)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)

    def stop(self):
        if self.daemon and self.daemon.poll() is None:
            os.killpg(self.daemon.pid, signal.SIGKILL)  # the daemon and what it started
            self.daemon.wait()
        self.session.stop()


class Fcitx5(InputMethod):
    name = "fcitx"
    tools = ("fcitx5", "fcitx5-remote")
    PROFILE = """[Groups/0]
Name=Default
Default Layout=us
DefaultIM=mozc

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=mozc
Layout=

[GroupOrder]
0=Default
"""

    def start(self):
        self.write_config("fcitx5/profile", self.PROFILE)
        self.session.start()
        self.daemon = self.session.popen(
            ["fcitx5", "--disable=all", "--enable=dbus,dbusfrontend,keyboard,mozc"])
        wait_until(lambda: self.session.run(["fcitx5-remote"]).returncode == 0,
                   "fcitx5 to answer")
        return self

    def switch_on(self):
        """Turns the input method on for the focused box (Mozc starts in hiragana)."""
        wait_until(lambda: self.session.run(["fcitx5-remote", "-o"]).returncode == 0 and
                   self.session.run(["fcitx5-remote"]).stdout.strip() == "2",
                   "the input method to be on")


class Ibus(InputMethod):
    name = "ibus"
    tools = ("ibus-daemon", "ibus", "/usr/lib/ibus-mozc/ibus-engine-mozc")
    # Mozc's engine for ibus starts in direct input unless told to start on.
    MOZC_CONFIG = """engines {
  name : "mozc-jp"
  longname : "Mozc"
  layout : "default"
  layout_variant : ""
  layout_option : ""
  rank : 80
}
active_on_launch: True
"""

    def start(self):
        self.write_config("mozc/ibus_config.textproto", self.MOZC_CONFIG)
        self.session.start()
        self.daemon = self.session.popen(
            ["ibus-daemon", "--replace", "--panel=disable", "--emoji-extension=disable",
             "--cache=auto"])
        wait_until(lambda: self.session.run(["ibus", "list-engine"]).returncode == 0,
                   "ibus to answer")
        return self

    def switch_on(self):
        # Sets Mozc as the engine; ibus answers with a failure status even when it did, so
        # the caller waits for Mozc to compose instead.
        self.session.run(["ibus", "engine", "mozc-jp"])


class Tolvek:
    """One run of the program in a folder of its own."""

    def __init__(self, display, folder, executable=None):
        self.display = display
        self.folder = folder
        self.executable = os.path.join(folder, "tolvek")
        if not os.path.exists(self.executable):
            shutil.copy2(executable or os.environ["TOLVEK_EXECUTABLE"], self.executable)
        self.process = None
        self.window = None
        self.log = None
        self.reports_seen = 0  # reports read from the output box so far

    # --- Files ------------------------------------------------------------------------------

    def path(self, name):
        return os.path.join(self.folder, name)

    @property
    def roster(self):
        return self.path("tolvek.txt")

    @property
    def settings(self):
        return self.path("tolvek.ini")

    @property
    def template(self):
        return self.path("tolvekf.txt")

    def write(self, name, text):
        """Writes Unicode text as CP932 with CR LF line ends."""
        with open(self.path(name), "wb") as f:
            f.write(sjis(text.replace("\r\n", "\n").replace("\n", "\r\n")))

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return unsjis(f.read())

    def write_bytes(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def read_bytes(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    # --- Running ----------------------------------------------------------------------------

    def start(self, env=None, user=None, input_method=None):
        """Starts the program. `user` runs it under another user id (root reads every file,
        whatever its permissions); `input_method` runs it as that input method's user, in its
        session, with `env` added."""
        command = [self.executable]
        if input_method is not None:
            user = input_method.user
        if user is not None:
            command = as_user(user, command)
        base = input_method.env if input_method is not None else self.display.env
        self.log = open(self.path("program.log"), "wb")
        self.process = subprocess.Popen(command, cwd=self.folder, env=base(**(env or {})),
                                        stdout=self.log, stderr=subprocess.STDOUT)
        return self

    def wait_for_main_window(self):
        self.window = wait_until(lambda: self._first(MAIN_TITLE), "the main window")
        self.display.activate(self.window)
        return self.window

    def _first(self, title):
        self._check_running()
        found = self.display.windows(title, pid=self.process.pid)
        return found[0] if found else None

    def _check_running(self):
        if self.process.poll() is not None:
            raise AssertionError(f"tolvek ended with status {self.process.returncode}")

    def wait_for_box(self):
        """Waits for a message box (error report or question) and returns its window."""
        box = wait_until(lambda: self._first(BOX_TITLE), "a message box")
        self.display.activate(box)
        return box

    def box_text(self, box):
        """The text of a message box: Qt's boxes copy their title, text and buttons on Ctrl+C."""
        self.display.activate(box)
        return self.display.copy_with("ctrl+c")

    def menus(self):
        """The program's open popup menus: Qt leaves their WM_NAME empty, unlike every window
        and message box."""
        return self.display.windows(POPUP_TITLE, pid=self.process.pid)

    def wait_for_menu(self):
        return wait_until(lambda: self._first(POPUP_TITLE), "a context menu")

    def wait_for_menu_closed(self):
        wait_until(lambda: not self.menus(), "the context menu to close")

    def wait_for_window(self, title_regex):
        """Waits for another window of the program (a dialog) and activates it."""
        window = wait_until(lambda: self._first(title_regex), f"a window titled {title_regex}")
        self.display.activate(window)
        return window

    def window_gone(self, window, title_regex):
        return window not in self.display.windows(title_regex, pid=self.process.pid)

    def box_gone(self, box):
        return box not in self.display.windows(BOX_TITLE, pid=self.process.pid)

    def has_box(self):
        return bool(self.display.windows(BOX_TITLE, pid=self.process.pid))

    def wait_for_exit(self):
        wait_until(lambda: self.process.poll() is not None, "tolvek to end")
        return self.process.returncode

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self.log:
            self.log.close()

    # --- The window -------------------------------------------------------------------------

    def client(self):
        return self.display.geometry(self.window)

    def click_output(self):
        """Clicks into the output box, which fills the bottom of the window."""
        x, y, width, height = self.client()
        self.display.click(x + 40, y + height - 12)

    def output_text(self):
        """What the output box holds, copied through the clipboard. The focus stays in the
        output box, with the caret at its end."""
        self.display.activate(self.window)
        self.click_output()
        text = self.display.copy_with("ctrl+a", "ctrl+c")
        self.display.key("ctrl+End")  # nothing selected, the caret at the end
        return text

    def reports(self):
        """The output box's lines that are reports of the one-line test template."""
        return [line for line in self.output_text().split("\n") if line.startswith("report|")]

    def quit(self):
        """Closes through the menu (Alt+X) and waits until the program has ended."""
        self.display.activate(self.window)
        self.display.key("alt+x")
        return self.wait_for_exit()


# One report per line, so that each calculation can be read field by field.
REPORT_TEMPLATE = "report|[name]|[type]|[bat] [run] [def]|[m0] [p0] [r0] [d0]|[m2] [p2] [r2] [d2]\n"

TYPE_NAMES = ["アベレージヒッター", "スラッガー", "スピードスター", "守備職人", "投手"]


def parse_report(line):
    fields = line.split("|")
    return {"name": fields[1], "type": fields[2], "counts": fields[3],
            "abilities": fields[4], "new": fields[5]}


class DesktopTestCase(unittest.TestCase):
    """Starts one display for the test class; each test gets its own folder and program."""

    display = None

    @classmethod
    def setUpClass(cls):
        missing = missing_tools()
        if missing:
            raise unittest.SkipTest("missing " + ", ".join(missing) +
                                    " (scripts/setup installs them with TOLVEK_SETUP_DESKTOP_TESTS=1)")
        cls.display = Display()
        # Class cleanups run even when a later step of setUpClass fails.
        cls.addClassCleanup(cls.display.stop)
        cls.display.start()

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tolvek-desktop-")
        os.chmod(self.folder, 0o777)  # some cases run the program as an unprivileged user
        self.programs = []

    def tearDown(self):
        for program in self.programs:
            program.stop()
        if os.environ.get("TOLVEK_DESKTOP_KEEP"):
            print(f"\n{self.id()}: kept {self.folder}")
        else:
            shutil.rmtree(self.folder, ignore_errors=True)

    def program(self, roster=None, template=REPORT_TEMPLATE, settings=None):
        """A program in this test's folder with the given data files (None: no such file)."""
        program = Tolvek(self.display, self.folder)
        if roster is not None:
            program.write("tolvek.txt", roster)
        if template is not None:
            program.write("tolvekf.txt", template)
        if settings is not None:
            program.write("tolvek.ini", settings)
        self.programs.append(program)
        return program

    def open(self, **files):
        program = self.program(**files)
        program.start()
        program.wait_for_main_window()
        return program

    def calculate(self, program, keys=("alt+r",), delay_ms=30):
        """Presses the keys (Alt+R by default; the focus stays where it is), then reads the
        report that they added."""
        self.display.activate(program.window)
        self.display.key(*keys, delay_ms=delay_ms)
        return self.next_report(program)

    def next_report(self, program):
        """Waits for one more report than seen so far and returns it."""
        expected = program.reports_seen + 1
        reports = wait_until(
            lambda: (lambda r: r if len(r) >= expected else None)(program.reports()),
            "a new report")
        self.assertEqual(len(reports), expected, "one calculation gives one report")
        program.reports_seen = expected
        return parse_report(reports[-1])


def main():
    missing = missing_tools()
    if missing:
        # CTest counts exit status 77 as skipped: a machine without a display server is told
        # so, never shown a pass. scripts/desktop-tests installs everything first.
        print("skipped: missing " + ", ".join(missing))
        raise SystemExit(77)
    unittest.main(verbosity=2)
