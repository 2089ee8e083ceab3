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
import time

# Upper bounds for things that normally take a fraction of a second; a loaded 2-core machine may
# need many times that.
START_TIMEOUT = 60.0
EVENT_TIMEOUT = 30.0


class DesktopError(RuntimeError):
    pass


def wait_until(condition, timeout=EVENT_TIMEOUT, interval=0.05, what="condition", pump=None):
    """Polls `condition` until it returns a true value, which is returned."""
    deadline = time.monotonic() + timeout
    while True:
        if pump:
            pump()
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise DesktopError(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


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

        wait_until(line, START_TIMEOUT, what=what)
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

        wait_until(address, START_TIMEOUT, what="the accessibility bus")

    def _start_window_manager(self):
        self._spawn(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL)
        # xdotool reads the number of desktops from the root window property that an EWMH
        # window manager sets once it manages the screen.
        def managed():
            result = subprocess.run(["xdotool", "get_num_desktops"], env=self.env,
                                    capture_output=True, text=True, check=False)
            return result.returncode == 0 and result.stdout.strip() not in ("", "0")

        wait_until(managed, START_TIMEOUT, what="the window manager")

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
        self.app = subprocess.Popen([path], env=env, stdin=subprocess.DEVNULL,
                                    start_new_session=True)
        self.processes.append(self.app)
        self.program_folder = folder
        return self.app

    def window_id(self):
        def find():
            result = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                                     str(self.app.pid)], env=self.env, capture_output=True,
                                    text=True, check=False)
            ids = result.stdout.split()
            return ids[-1] if ids else None

        return wait_until(find, START_TIMEOUT, what="the program's window")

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
