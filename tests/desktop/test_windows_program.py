"""The Windows build of the program, run under Wine on a real display.

The same session (counts and abilities typed, a type chosen by its mnemonic, a player stored
under a name with 〜 as Japanese input methods type it, a stored player recalled by a name
whose Shift-JIS form holds the byte of "\\", the window closed through the menu) is played on
the Linux program and on tolvek.exe, each in a folder of its own. Both must show the same
reports and leave byte-identical data files.

The setup program is installed silently into the prefix's Program Files, the installed program
is run and keeps its roster in the prefix's %APPDATA%\\Tolvek, and the uninstaller removes the
program and leaves the roster.

Not part of the CTest suite: it needs the Windows build (scripts/build-windows, which builds
Qt for Windows first). scripts/windows-program-tests sets it up and runs it.

Environment:
  TOLVEK_EXECUTABLE      the Linux program
  TOLVEK_WINDOWS_FOLDER  the folder holding tolvek.exe and its DLLs
  TOLVEK_SETUP           the setup program (tolvek-<version>-setup.exe)
  TOLVEK_WINE            the Wine loader (default: wine64)
  WINEPREFIX             the Wine prefix to run in (created beforehand)
  TOLVEK_SCREENSHOT      where to save a picture of the Windows program's window (optional)
"""

import glob
import os
import re
import shutil
import subprocess
import unittest

from desktop import BOX_TITLE, REPORT_TEMPLATE, DesktopTestCase, Tolvek, main, wait_until

ROSTER = "山田=2 1 2 3 4\nソフト=3 10 20 30 40\n"
WINE = os.environ.get("TOLVEK_WINE", "wine64")
SETTINGS = "[Main]\nLeft=120\nTop=90\nWidth=620\nHeight=410\n"


def wine_env(display, **extra):
    """The environment a Windows program runs in on `display`."""
    env = display.env(WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=", **extra)
    env["WINEPREFIX"] = os.environ["WINEPREFIX"]
    env["HOME"] = os.environ.get("HOME", "/root")  # the prefix's owner
    return env


class WineTolvek(Tolvek):
    """tolvek.exe with its DLLs in a folder of its own, started through Wine. Wine's windows
    carry the pid of Wine's own process, so windows are found by title alone: one program runs
    on the display at a time."""

    def __init__(self, display, folder, windows_folder, executable=None):
        """A copy of `windows_folder` in `folder`, or the program `executable` where it is
        (its log still goes to `folder`)."""
        if executable is None:
            shutil.copytree(windows_folder, folder, dirs_exist_ok=True)
        self.display = display
        self.folder = folder
        self.executable = executable or os.path.join(folder, "tolvek.exe")
        self.process = None
        self.window = None
        self.log = None
        self.reports_seen = 0

    def start(self, env=None, user=None, session=None):
        assert user is None and session is None, "not under Wine"
        self.log = open(self.path("program.log"), "wb")
        self.process = subprocess.Popen([WINE, self.executable], cwd=self.folder,
                                        env=self.wine_env(**(env or {})),
                                        stdout=self.log, stderr=subprocess.STDOUT)
        return self

    def stop_wine_session(self):
        subprocess.run([WINE, "wineboot", "--end-session"], env=self.wine_env(), check=True,
                       capture_output=True, timeout=120)

    def wine_env(self, **extra):
        return wine_env(self.display, **extra)

    def _first(self, title):
        self._check_running()
        found = self.display.windows(title)
        return found[0] if found else None

    def box_gone(self, box):
        return box not in self.display.windows(BOX_TITLE)

    def has_box(self):
        return bool(self.display.windows(BOX_TITLE))


class SameSessionTest(DesktopTestCase):
    def setUp(self):
        super().setUp()
        self.windows_folder = os.environ.get("TOLVEK_WINDOWS_FOLDER")
        if not self.windows_folder or not shutil.which(WINE):
            self.skipTest("needs Wine and the Windows build (scripts/windows-program-tests)")

    def prepare(self, program):
        program.write("tolvek.txt", ROSTER)
        program.write("tolvekf.txt", REPORT_TEMPLATE)
        program.write("tolvek.ini", SETTINGS)
        self.programs.append(program)
        return program

    def play(self, program):
        """The session, typed as a user does; returns the reports it showed."""
        program.start()
        program.wait_for_main_window()
        # The focus starts in the type group; Tab walks the seven number boxes.
        for value in ("3", "1", "2", "40", "50", "60", "70"):
            self.display.key("Tab")
            self.display.type(value)
        self.display.key("Tab", "Tab")  # past the button, into the name box
        self.display.paste("ソ連\u301c")  # 〜 WAVE DASH, as typed on many Japanese systems
        reports = [self.calculate(program, keys=("alt+4", "alt+r"))]
        # Reading the report clicked into the output box; the selector comes before it in the
        # Tab chain. Typing a stored name there recalls that player.
        program.click_output()
        self.display.key("shift+Tab")
        self.display.paste("ソフト")
        reports.append(self.calculate(program))
        if os.environ.get("TOLVEK_SCREENSHOT") and isinstance(program, WineTolvek):
            self.display.run(["import", "-frame", "-window", str(program.window),
                              os.environ["TOLVEK_SCREENSHOT"]])
        self.assertEqual(program.quit(), 0)
        return reports

    def files(self, program):
        names = ("tolvek.txt", "tolvekf.txt", "tolvek.ini")
        contents = {}
        for name in names:
            with open(program.path(name), "rb") as f:
                contents[name] = f.read()
        return contents

    def test_windows_program_shows_and_writes_what_the_linux_program_does(self):
        os.makedirs(os.path.join(self.folder, "linux"))
        linux = self.prepare(Tolvek(self.display, os.path.join(self.folder, "linux")))
        linux_reports = self.play(linux)

        windows = self.prepare(WineTolvek(self.display, os.path.join(self.folder, "windows"),
                                          self.windows_folder))
        windows_reports = self.play(windows)

        self.assertEqual(windows_reports, linux_reports)
        self.assertEqual(windows_reports[1]["abilities"], "10 20 30 40")
        windows_files = self.files(windows)
        self.assertEqual(windows_files, self.files(linux))
        # 〜 is stored as the bytes CP932 holds for it, 81 60, on both systems.
        self.assertIn(b"\r\n" + "ソ連".encode("cp932") + b"\x81\x60=4 ", windows_files["tolvek.txt"])


    def test_the_end_of_the_windows_session_saves_without_asking(self):
        # Wine's end of session sends the windows WM_QUERYENDSESSION and WM_ENDSESSION, as
        # Windows does at log-off.
        program = self.prepare(WineTolvek(self.display, os.path.join(self.folder, "windows"),
                                          self.windows_folder))
        program.start()
        program.wait_for_main_window()
        self.display.key(*["Tab"] * 9)  # from the type group to the name box
        self.display.paste("終了前")
        self.calculate(program, keys=("alt+2", "alt+r"))
        program.stop_wine_session()
        # After the end of the session Windows ends every process anyway: the exit status
        # says nothing, the files do.
        program.wait_for_exit()
        self.assertIn("\r\n終了前=2 ".encode("cp932"), self.files(program)["tolvek.txt"])
        self.assertEqual(self.files(program)["tolvekf.txt"], REPORT_TEMPLATE.replace(
            "\n", "\r\n").encode("cp932"))


class SetupTest(DesktopTestCase):
    """The setup program, run silently (/S) in the prefix as an administrator runs it."""

    KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tolvek"

    def setUp(self):
        super().setUp()
        self.setup = os.environ.get("TOLVEK_SETUP")
        if not self.setup or not shutil.which(WINE):
            self.skipTest("needs Wine and the setup program (scripts/windows-program-tests)")
        drive = os.path.join(os.environ["WINEPREFIX"], "drive_c")
        self.installed = os.path.join(drive, "Program Files", "Tolvek")
        self.shortcut = os.path.join(drive, "ProgramData", "Microsoft", "Windows", "Start Menu",
                                     "Programs", "Tolvek.lnk")
        self.appdata = glob.glob(os.path.join(drive, "users", "*", "AppData", "Roaming"))
        self.assertEqual(len(self.appdata), 1, "one user in the prefix")
        self.data = os.path.join(self.appdata[0], "Tolvek")
        # A clean prefix: no install and no data left by an earlier run that failed.
        uninstaller = os.path.join(self.installed, "uninstall.exe")
        if os.path.exists(uninstaller):
            self.wine(uninstaller, "/S")
            wait_until(lambda: not os.path.exists(uninstaller), "the earlier install to go")
        shutil.rmtree(self.installed, ignore_errors=True)  # what a faulty program left there
        shutil.rmtree(self.data, ignore_errors=True)

    def wine(self, *args):
        return subprocess.run([WINE, *args], env=wine_env(self.display), capture_output=True,
                              timeout=300)

    def uninstall_entry(self):
        found = self.wine("reg", "query", self.KEY)
        if found.returncode != 0:
            return None
        return found.stdout.decode("utf-8", "replace")

    def test_the_setup_names_its_version_and_publisher(self):
        # The version resource holds its keys and values in UTF-16, uncompressed.
        version = re.search(r"tolvek-([0-9.]+)-setup\.exe$", self.setup).group(1)
        with open(self.setup, "rb") as f:
            setup = f.read()
        for key, value in (("CompanyName", "Tolvek developers"), ("ProductName", "Tolvek"),
                           ("ProductVersion", version), ("LegalCopyright", "Copyright")):
            self.assertIn(key.encode("utf-16-le") + b"\0\0", setup)
            self.assertIn(value.encode("utf-16-le"), setup)

    def test_silent_install_runs_from_program_files_and_uninstall_leaves_the_data(self):
        self.assertEqual(self.wine(self.setup, "/S").returncode, 0)
        self.assertTrue(os.path.isfile(os.path.join(self.installed, "tolvek.exe")))
        self.assertTrue(os.path.isfile(os.path.join(self.installed, "uninstall.exe")))
        self.assertTrue(os.path.isfile(self.shortcut), "the Start-menu entry")
        entry = self.uninstall_entry()
        self.assertIsNotNone(entry, "listed in Apps & features")
        for value in ("DisplayName", "DisplayVersion", "Publisher", "UninstallString",
                      "QuietUninstallString", "InstallLocation"):
            self.assertIn(value, entry)

        program = WineTolvek(self.display, self.folder, None,
                             executable=os.path.join(self.installed, "tolvek.exe"))
        self.programs.append(program)
        program.start()
        program.wait_for_main_window()
        self.display.key(*["Tab"] * 9)  # from the type group to the name box
        self.display.paste("導入後")
        # The data folder does not exist yet, so the report is of the built-in template: the
        # roster written at close tells what was stored.
        self.display.key("alt+3", "alt+r")
        self.assertEqual(program.quit(), 0)
        with open(os.path.join(self.data, "tolvek.txt"), "rb") as f:
            roster = f.read()
        self.assertIn("\r\n導入後=3 ".encode("cp932"), roster)
        self.assertEqual(sorted(n for n in os.listdir(self.installed) if n.startswith("tolvek.")),
                         ["tolvek.exe"], "nothing written beside the installed program")

        # The uninstaller copies itself away and returns at once: wait for its work.
        self.assertEqual(self.wine(os.path.join(self.installed, "uninstall.exe"), "/S").returncode,
                         0)
        wait_until(lambda: not os.path.exists(self.installed), "the program folder to go")
        self.assertFalse(os.path.exists(self.shortcut))
        self.assertIsNone(self.uninstall_entry())
        with open(os.path.join(self.data, "tolvek.txt"), "rb") as f:
            self.assertEqual(f.read(), roster, "the user's roster stays")


if __name__ == "__main__":
    main()
