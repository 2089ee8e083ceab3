"""A private desktop for driving the built program as a user meets it.

DesktopSession starts, each of its own: an X server (Xvfb, a free display chosen by the server
itself), a D-Bus session bus, the accessibility (AT-SPI) bus and the openbox window manager. It
then starts the program from a copy in a temporary folder, so that the data files it keeps
beside itself are the test's own, with accessibility switched on as a screen reader would have
it. Keys are sent with xdotool through the X server, as real key presses.

Everything waits by polling a condition with a generous upper bound; nothing relies on a short
fixed sleep.
"""

import os
import shutil
import signal
import subprocess
import tempfile

from desktop import wait_until

# Upper bounds for things that normally take a fraction of a second; a loaded 2-core machine may
# need many times that.
START_TIMEOUT = 60.0
EVENT_TIMEOUT = 30.0


class DesktopError(RuntimeError):
    pass


class DesktopSession:
    """Use as a context manager; everything started is stopped on exit."""

    def __init__(self, program, data_files=None):
        self.program = os.path.abspath(program)
        self.data_files = data_files or {}
        self.processes = []
        self.folder = None
        self.env = None
        self.app = None

    # --- start and stop ---------------------------------------------------------------------

    def __enter__(self):
        try:
            self.folder = tempfile.mkdtemp(prefix="tolvek-desktop-")
            self.env = self._base_environment()
            self._start_x_server()
            self._start_session_bus()
            self._start_accessibility_bus()
            self._start_window_manager()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        for process in reversed(self.processes):
            self._stop(process)
        self.processes.clear()
        if self.folder:
            shutil.rmtree(self.folder, ignore_errors=True)
        return False

    def _base_environment(self):
        env = {
            key: value
            for key, value in os.environ.items()
            if not key.startswith(("QT_", "XDG_", "DBUS_", "AT_SPI", "GTK_")) and key != "DISPLAY"
        }
        runtime = os.path.join(self.folder, "runtime")
        os.mkdir(runtime, 0o700)
        env.update(
            {
                "LANG": "C.UTF-8",
                "HOME": self.folder,
                "XDG_RUNTIME_DIR": runtime,
                "XDG_CONFIG_HOME": os.path.join(self.folder, "config"),
                "NO_AT_BRIDGE": "0",
            }
        )
        return env

    def _spawn(self, args, **kwargs):
        process = subprocess.Popen(
            args,
            env=self.env,
            stdin=subprocess.DEVNULL,
            start_new_session=True,
            **kwargs,
        )
        self.processes.append(process)
        return process

    @staticmethod
    def _stop(process):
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

    def _read_line(self, process, what):
        """The first line a starting process prints on its standard output."""
        fd = process.stdout.fileno()
        os.set_blocking(fd, False)
        data = b""

        def line():
            nonlocal data
            try:
                chunk = os.read(fd, 4096)
            except BlockingIOError:
                chunk = None
            if chunk:
                data += chunk
            elif chunk == b"" and process.poll() is not None:
                raise DesktopError(f"{what} ended before it was ready")
            return b"\n" in data

        wait_until(line, what, START_TIMEOUT)
        process.stdout.close()  # it prints nothing more
        return data.split(b"\n", 1)[0].decode().strip()

    def _start_x_server(self):
        # -displayfd: the server picks a free display and prints its number when it is ready.
        xvfb = self._spawn(
            ["Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-noreset",
             "-nolisten", "tcp"],
            stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL,
        )
        self.env["DISPLAY"] = ":" + self._read_line(xvfb, "the X server")

    def _start_session_bus(self):
        bus = self._spawn(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
            stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL,
        )
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self._read_line(bus, "the session bus")

    def _start_accessibility_bus(self):
        launcher = "/usr/libexec/at-spi-bus-launcher"
        self._spawn([launcher, "--launch-immediately"], stderr=subprocess.DEVNULL)
        # The launcher owns org.a11y.Bus on the session bus once the accessibility bus runs.
        def address():
            result = subprocess.run(
                ["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
                 "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                env=self.env, capture_output=True, text=True, check=False)
            return result.returncode == 0 and result.stdout.strip()

        wait_until(address, "the accessibility bus", START_TIMEOUT)

    def _start_window_manager(self):
        self._spawn(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL)
        # xdotool reads the number of desktops from the root window property that an EWMH
        # window manager sets once it manages the screen.
        def managed():
            result = subprocess.run(["xdotool", "get_num_desktops"], env=self.env,
                                    capture_output=True, text=True, check=False)
            return result.returncode == 0 and result.stdout.strip() not in ("", "0")

        wait_until(managed, "the window manager", START_TIMEOUT)

    # --- the program --------------------------------------------------------------------------

    def start_program(self, name="tolvek"):
        """Copies the program into the session's folder, with its data files, and starts it."""
        folder = os.path.join(self.folder, "program")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, name)
        shutil.copy2(self.program, path)
        for file_name, data in self.data_files.items():
            with open(os.path.join(folder, file_name), "wb") as f:
                f.write(data)
        env = dict(self.env)
        env.update({"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_ACCESSIBILITY": "1",
                    "QT_QPA_PLATFORM": "xcb"})
        self.stop_program()
        # What the program prints (Qt's warnings) is kept beside it for a look after a failure.
        self.program_log = os.path.join(folder, "program.log")
        with open(self.program_log, "ab") as log:
            self.app = subprocess.Popen([path], env=env, stdin=subprocess.DEVNULL, stdout=log,
                                        stderr=log, start_new_session=True)
        self.processes.append(self.app)
        self.program_folder = folder
        return self.app

    def stop_program(self):
        if self.app:
            self._stop(self.app)
            self.processes.remove(self.app)
            self.app = None

    def window_id(self):
        def find():
            result = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                                     str(self.app.pid)], env=self.env, capture_output=True,
                                    text=True, check=False)
            ids = result.stdout.split()
            return ids[-1] if ids else None

        return wait_until(find, "the program's window", START_TIMEOUT)

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True, capture_output=True)

    def activate(self):
        window = self.window_id()
        self.xdotool("windowactivate", "--sync", window)
        return window

    def key(self, *keys):
        """Presses each key (xdotool's names: Tab, alt+r, shift+Tab) as a real key event."""
        for key in keys:
            self.xdotool("key", "--clearmodifiers", key)


# --- assistive technology ---------------------------------------------------------------------


class Accessibility:
    """The session's AT-SPI bus as a screen reader sees it, through the GObject Atspi bindings.

    Events are recorded from creation on; `pump` delivers those that have arrived.
    """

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
        os.environ["DISPLAY"] = session.env["DISPLAY"]
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = session.env["DBUS_SESSION_BUS_ADDRESS"]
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

    def pump(self):
        while self.context.iteration(False):
            pass

    def wait(self, condition, what, timeout=EVENT_TIMEOUT):
        return wait_until(condition, what, timeout, pump=self.pump)

    def wait_for_event(self, what, timeout=EVENT_TIMEOUT, **match):
        """Waits for a recorded event whose fields equal `match`; returns its index."""

        def found():
            for index, event in enumerate(self.events):
                if all(event.get(key) == value for key, value in match.items()):
                    return index + 1
            return None

        return self.wait(found, what, timeout) - 1

    def application(self):
        """The program's accessible application, once it is on the bus with its window."""
        pid = self.session.app.pid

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

        return self.wait(find, "the program on the accessibility bus", START_TIMEOUT)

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
