"""Drives the built tolvek program on a real X display, as a user meets it: the one harness of
every real-display test module (tests/desktop/test_*.py).

A test module subclasses DesktopTestCase. The module's tests share one display: Xvfb on a free
display number with the openbox window manager, started with the module's first test class and
ended when the module's tests are done. Services that need a D-Bus session (an input method,
the accessibility bus, a screen reader) get a SessionBus of their own, which ends them with it.

Each test case gets a fresh folder holding a copy of the executable, so that the three data
files beside it (tolvek.txt, tolvek.ini, tolvekf.txt) belong to that case alone. Input goes
through the XTEST extension (xdotool), the output box and the message boxes are read through
the clipboard, geometry through xwininfo/xprop, and what a screen reader gets through the
accessibility bus (Accessibility).

Nothing here sleeps for a fixed time to let the program catch up: every step waits for a
condition (a window, a clipboard change, a file, an event, the process's end) with a generous
bound, so that a loaded machine makes the tests slower, not flaky.

Every module runs as `python3 tests/desktop/test_<name>.py` and ends in main().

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


def end_process_group(process):
    """Ends a process started in a session of its own, with everything it started: politely
    first, then for good."""
    if process.poll() is not None:
        return
    try:
        os.killpg(process.pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()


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
            end_process_group(process)
        self.processes.clear()
        shutil.rmtree(self.home, ignore_errors=True)

    def env(self, **extra):
        """The environment for programs on this display: nothing of the caller's desktop (no
        offscreen platform, no input method, session bus or accessibility bus unless a test
        gives one), a home folder of its own."""
        env = {key: value for key, value in os.environ.items()
               if not key.startswith(("QT_", "XMODIFIERS", "GTK_", "DBUS_", "IBUS_", "AT_SPI",
                                      "WAYLAND", "XDG_"))}
        env.update(DISPLAY=self.name, HOME=self.home, XDG_CONFIG_HOME=self.home + "/.config",
                   XDG_CACHE_HOME=self.home + "/.cache", LANG="C.UTF-8", LC_ALL="C.UTF-8")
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

# A program started in a session with the accessibility bus speaks to it as it would to a screen
# reader: Qt's bridge on whether or not a screen reader has asked for it.
ACCESSIBLE = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_ACCESSIBILITY": "1",
              "NO_AT_BRIDGE": "0"}


def as_user(user, command):
    """The command run under another user id; None: this process's own."""
    if user is None:
        return command
    return ["setpriv", f"--reuid={user}", f"--regid={user}", "--clear-groups"] + command


class SessionBus:
    """A D-Bus session bus of its own on a display, run as `user` (None: this process's user),
    with a home and a runtime folder of its own, for the services a test needs (an input
    method, a screen reader) and the programs that use them. An `accessible` session runs the
    accessibility (AT-SPI) bus too, as a desktop does for its screen reader, and its programs
    speak to it. stop() ends the services and the bus."""

    def __init__(self, display, user=None, accessible=False):
        self.display = display
        self.user = user
        self.accessible = accessible
        self.home = tempfile.mkdtemp(prefix="tolvek-desktop-session-")
        self.address = None
        self.pid = None
        self.services = []

    def env(self, **extra):
        """The environment of a program in this session: its own home and the bus."""
        env = self.display.env(HOME=self.home, XDG_CONFIG_HOME=self.home + "/.config",
                               XDG_CACHE_HOME=self.home + "/.cache",
                               XDG_RUNTIME_DIR=self.home + "/runtime",
                               DBUS_SESSION_BUS_ADDRESS=self.address or "")
        if self.accessible:
            env.update(ACCESSIBLE)
        env.update(extra)
        return env

    def run(self, command, check=False):
        return subprocess.run(as_user(self.user, command), env=self.env(), capture_output=True,
                              text=True, timeout=PATIENCE, check=check)

    def popen(self, command):
        """Starts a service in its own process group, which stop() ends."""
        service = subprocess.Popen(as_user(self.user, command), env=self.env(),
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, start_new_session=True)
        self.services.append(service)
        return service

    def start(self):
        os.mkdir(self.home + "/runtime", 0o700)
        if self.user is not None:
            subprocess.run(["chown", "-R", f"{self.user}:{self.user}", self.home], check=True)
            os.chmod(self.home, 0o755)
        bus = self.run(["dbus-daemon", "--session", "--fork", "--print-address=1",
                        "--print-pid=1"], check=True)
        self.address, self.pid = bus.stdout.split("\n")[:2]
        if self.accessible:
            self._start_accessibility_bus()
        return self

    def _start_accessibility_bus(self):
        self.popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        # The launcher owns org.a11y.Bus on the session bus once the accessibility bus runs.
        def address():
            result = self.run(["dbus-send", "--session", "--print-reply=literal",
                               "--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"])
            return result.returncode == 0 and result.stdout.strip()

        wait_until(address, "the accessibility bus")

    def stop(self):
        for service in reversed(self.services):
            end_process_group(service)
        self.services.clear()
        if self.pid:
            subprocess.run(["kill", self.pid], check=False)
        shutil.rmtree(self.home, ignore_errors=True)


class InputMethod:
    """An input method with Mozc on a session bus of its own, all run as an unprivileged
    user: Mozc's conversion server refuses to run as root (it exits at once), so the program
    that types through it runs as that user too, in the same session
    (Tolvek.start(session=input_method.session)). Subclasses say which input method
    framework."""

    name = None  # as in XMODIFIERS=@im=<name> and QT_IM_MODULE=<name>
    tools = ()
    server = "/usr/lib/mozc/mozc_server"

    def __init__(self, display, user=NOBODY):
        self.session = SessionBus(display, user)

    @classmethod
    def missing(cls):
        missing = [tool for tool in cls.tools + ("dbus-daemon", "setpriv")
                   if shutil.which(tool) is None]
        if not os.path.exists(cls.server):
            missing.append(cls.server)
        return missing

    def write_config(self, relative_path, text):
        path = os.path.join(self.session.home, ".config", relative_path)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)

    def stop(self):
        self.session.stop()  # the daemon and what it started, then the bus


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
        self.session.popen(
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
        self.session.popen(
            ["ibus-daemon", "--replace", "--panel=disable", "--emoji-extension=disable",
             "--cache=auto"])
        wait_until(lambda: self.session.run(["ibus", "list-engine"]).returncode == 0,
                   "ibus to answer")
        return self

    def switch_on(self):
        # Sets Mozc as the engine; ibus answers with a failure status even when it did, so
        # the caller waits for Mozc to compose instead.
        self.session.run(["ibus", "engine", "mozc-jp"])


class Accessibility:
    """An accessible session's AT-SPI bus as a screen reader sees it, through the GObject Atspi
    bindings (the system Python's python3-gi and gir1.2-atspi-2.0). Events are recorded from
    creation on; `pump` delivers those that have arrived. stop() ends the session."""

    EVENTS = (
        "focus:",
        "object:state-changed:focused",
        "object:state-changed:showing",
        "object:state-changed:checked",
        "object:property-change:accessible-name",
        "object:text-changed:insert",
    )

    def __init__(self, session):
        # The bindings find the accessibility bus through the session bus and the display.
        os.environ["DISPLAY"] = session.display.name
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = session.address
        import gi

        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi, GLib

        self.Atspi = Atspi
        self.context = GLib.MainContext.default()
        self.session = session
        self.events = []
        self._listener = Atspi.EventListener.new(self._record)
        for event in self.EVENTS:
            self._listener.register(event)

    def _record(self, event):
        # The source may be gone by the time a test looks; keep what a screen reader would read.
        try:
            source = event.source
            self.events.append(
                {
                    "type": event.type,
                    "role": source.get_role_name(),
                    "name": source.get_name(),
                    "detail1": event.detail1,
                    "data": event.any_data if isinstance(event.any_data, str) else None,
                }
            )
        except Exception as error:  # a defunct object; recorded so that nothing passes silently
            self.events.append({"type": event.type, "role": None, "name": None,
                                "detail1": None, "data": None, "error": str(error)})

    def listen_to_keys(self):
        """Listens to every key press and release, as a screen reader does (and consumes none).

        Qt then holds each key back until the listener has seen it and posts it again.
        """
        Atspi = self.Atspi
        self.keys_seen = []

        def seen(event):
            self.keys_seen.append(event.event_string)
            return False

        self._key_listener = Atspi.DeviceListener.new(seen)
        sync = Atspi.KeyListenerSyncType.SYNCHRONOUS | Atspi.KeyListenerSyncType.CANCONSUME
        for modifiers in range(1 << 8):
            Atspi.register_keystroke_listener(self._key_listener, None, modifiers,
                                              self._KEY_EVENTS, sync)

    _KEY_EVENTS = (1 << 0) | (1 << 1)  # pressed and released

    def stop_listening_to_keys(self):
        for modifiers in range(1 << 8):
            self.Atspi.deregister_keystroke_listener(self._key_listener, None, modifiers,
                                                     self._KEY_EVENTS)

    def stop(self):
        self.session.stop()

    def pump(self):
        while self.context.iteration(False):
            pass

    def wait(self, condition, what):
        return wait_until(condition, what, pump=self.pump)

    def wait_for_event(self, what, **match):
        """Waits for a recorded event whose fields equal `match`; returns its index."""

        def found():
            for index, event in enumerate(self.events):
                if all(event.get(key) == value for key, value in match.items()):
                    return index + 1
            return None

        return self.wait(found, what) - 1

    def application(self, program):
        """The program's accessible application, once it is on the bus with its window."""
        pid = program.process.pid

        def find():
            desktop = self.Atspi.get_desktop(0)
            for i in range(desktop.get_child_count()):
                app = desktop.get_child_at_index(i)
                try:
                    if app and app.get_process_id() == pid and app.get_child_count() > 0:
                        return app
                except Exception:
                    continue
            return None

        return self.wait(find, "the program on the accessibility bus")

    def descendants(self, root, role=None):
        found = []

        def walk(node):
            for i in range(node.get_child_count()):
                child = node.get_child_at_index(i)
                if child is None:
                    continue
                if role is None or child.get_role_name() == role:
                    found.append(child)
                walk(child)

        walk(root)
        return found

    def has_state(self, accessible, state):
        return accessible.get_state_set().contains(state)

    def text_of(self, accessible):
        return self.Atspi.Text.get_text(accessible, 0, -1)

    def labels_of(self, accessible):
        """The accessibles that `accessible` is labelled by."""
        labels = []
        for relation in accessible.get_relation_set():
            if relation.get_relation_type() == self.Atspi.RelationType.LABELLED_BY:
                labels += [relation.get_target(i) for i in range(relation.get_n_targets())]
        return labels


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

    def start(self, env=None, user=None, session=None):
        """Starts the program on the display, with `env` added to its environment. `user` runs
        it under another user id (root reads every file, whatever its permissions); `session`
        runs it in that SessionBus, as the session's user (an input method's, or this
        process's for the accessibility bus). What it prints goes to program.log beside it."""
        if session is not None:
            user = session.user
        base = session.env if session is not None else self.display.env
        # The X server's platform, whatever Qt would have guessed from the caller's desktop.
        env = base(QT_QPA_PLATFORM="xcb", **(env or {}))
        self.log = open(self.path("program.log"), "wb")
        self.process = subprocess.Popen(as_user(user, [self.executable]), cwd=self.folder,
                                        env=env, stdin=subprocess.DEVNULL, stdout=self.log,
                                        stderr=subprocess.STDOUT)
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


def started(service):
    """Starts a Display or a SessionBus; one that fails to start is stopped again, so that
    nothing of it is left running."""
    try:
        return service.start()
    except BaseException:
        service.stop()
        raise


# What the running test module shares, by name: started on first use, stopped (last started
# first) once the module's tests are done.
_module = {}


def module_shared(name, start):
    if name not in _module:
        _module[name] = start()
        unittest.addModuleCleanup(lambda: _module.pop(name).stop())
    return _module[name]


def module_accessibility(display):
    """The running test module's accessibility bus, in a session of its own, as a screen reader
    reads it (Accessibility). One for the whole module: the accessibility library in this
    process talks to the first bus it meets."""
    def start():
        session = started(SessionBus(display, accessible=True))
        try:
            return Accessibility(session)
        except BaseException:
            session.stop()
            raise

    return module_shared("accessibility", start)


class DesktopTestCase(unittest.TestCase):
    """The test module's display, shared by its test classes; each test gets its own folder and
    programs."""

    display = None

    @classmethod
    def setUpClass(cls):
        missing = missing_tools()
        if missing:
            raise unittest.SkipTest("missing " + ", ".join(missing) +
                                    " (scripts/setup installs them with TOLVEK_SETUP_DESKTOP_TESTS=1)")
        cls.display = module_shared("display", lambda: started(Display()))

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
