"""The Windows build of the program, run under Wine on a real display.

The same session (counts and abilities typed, a type chosen by its mnemonic, a player stored
under a name with 〜 as Japanese input methods type it, a stored player recalled by a name
whose Shift-JIS form holds the byte of "\\", the window closed through the menu) is played on
the Linux program and on tolvek.exe, each in a folder of its own. Both must show the same
reports and leave byte-identical data files.

The setup program is installed silently into the prefix's Program Files, the installed program
is run and keeps its roster in the prefix's %APPDATA%\\Tolvek, and the uninstaller removes the
program and leaves the roster. Installed into a folder outside Program Files, or started by its
short (8.3) path, the program still keeps its data in %APPDATA%. A newer setup leaves no file of
the older version; an older one asks before replacing a newer one, and silently changes
nothing. Neither the setup nor the uninstaller changes anything while the program runs. The
setup's finish page starts nothing (it would run as the administrator who installed). The
licences of the libraries shipped are in the folder, and the About box names them.

Not part of the CTest suite: it needs the Windows build (scripts/build-windows, which builds
Qt for Windows first). scripts/windows-program-tests sets it up and runs it.

Environment:
  TOLVEK_EXECUTABLE      the Linux program
  TOLVEK_WINDOWS_FOLDER  the folder holding tolvek.exe and its DLLs
  TOLVEK_SETUP           the setup program (tolvek-<version>-setup.exe)
  TOLVEK_OLD_SETUP       a setup of an older version, with the files OLD_FILES besides the
                         program's (scripts/windows-program-tests makes it)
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
# What the older version's setup installs that this version does not.
OLD_FILES = {"old-only.dll", "platforms/old-plugin.dll"}
LICENCES = {"licenses/Qt-LGPL-3.0.txt", "licenses/GPL-3.0.txt", "licenses/Qt-NOTICE.txt",
            "licenses/MinGW-runtime.txt"}


def files_in(folder):
    """The files under `folder`, as paths relative to it with "/"."""
    found = set()
    for parent, _, names in os.walk(folder):
        for name in names:
            found.add(os.path.relpath(os.path.join(parent, name), folder).replace(os.sep, "/"))
    return found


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


    def test_the_licences_of_the_shipped_libraries_are_beside_the_program_and_named(self):
        self.assertLessEqual(LICENCES, files_in(self.windows_folder))
        with open(os.path.join(self.windows_folder, "licenses", "Qt-LGPL-3.0.txt"), "rb") as f:
            self.assertIn(b"GNU LESSER GENERAL PUBLIC LICENSE\r\n", f.read())
        with open(os.path.join(self.windows_folder, "licenses", "MinGW-runtime.txt"), "rb") as f:
            runtime = f.read()
        self.assertIn(b"GCC RUNTIME LIBRARY EXCEPTION", runtime)
        self.assertIn(b"winpthreads", runtime)
        program = self.prepare(WineTolvek(self.display, os.path.join(self.folder, "windows"),
                                          self.windows_folder))
        program.start()
        program.wait_for_main_window()
        self.display.key("alt+h", "a")
        box = program.wait_for_window(r"^バージョン情報$")
        text = program.box_text(box)
        self.display.key("Return")
        wait_until(lambda: box not in self.display.windows(r"^バージョン情報$"),
                   "the About box to close")
        for part in ("LGPL-3.0", "GCC-exception-3.1", "winpthreads: MIT",
                     "Z:" + program.folder.replace("/", "\\") + "\\licenses"):
            self.assertIn(part, text)
        self.assertEqual(program.quit(), 0)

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
    """The setup program, run as an administrator runs it: silently (/S) or through its pages
    on the display."""

    KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tolvek"
    PROGRAM_FILES = r"C:\Program Files\Tolvek"
    OUTSIDE = r"C:\Tolvek"  # a folder of the setup's user's choice, which users may write

    def setUp(self):
        super().setUp()
        self.setup = os.environ.get("TOLVEK_SETUP")
        if not self.setup or not shutil.which(WINE):
            self.skipTest("needs Wine and the setup program (scripts/windows-program-tests)")
        self.version = re.search(r"tolvek-([0-9.]+)-setup\.exe$", self.setup).group(1)
        self.drive = os.path.join(os.environ["WINEPREFIX"], "drive_c")
        self.installed = self.unix(self.PROGRAM_FILES)
        self.shortcut = os.path.join(self.drive, "ProgramData", "Microsoft", "Windows",
                                     "Start Menu", "Programs", "Tolvek.lnk")
        self.appdata = glob.glob(os.path.join(self.drive, "users", "*", "AppData", "Roaming"))
        self.assertEqual(len(self.appdata), 1, "one user in the prefix")
        self.data = os.path.join(self.appdata[0], "Tolvek")
        # A clean prefix: no install and no data left by an earlier run that failed.
        for folder in (self.installed, self.unix(self.OUTSIDE)):
            uninstaller = os.path.join(folder, "uninstall.exe")
            if os.path.exists(uninstaller):
                self.wine(uninstaller, "/S")
                wait_until(lambda: not os.path.exists(uninstaller), "the earlier install to go")
            shutil.rmtree(folder, ignore_errors=True)  # what a faulty program left there
        self.wine("reg", "delete", self.KEY, "/f")
        shutil.rmtree(self.data, ignore_errors=True)

    def unix(self, windows_path):
        """Where a path on the prefix's drive C: is."""
        return os.path.join(self.drive, *windows_path[3:].split("\\"))

    def wine(self, *args):
        return subprocess.run([WINE, *args], env=wine_env(self.display), capture_output=True,
                              timeout=300)

    def short_path(self, windows_path):
        """The short (8.3) form of an existing path, as cmd gives it."""
        script = os.path.join(self.folder, "short.bat")
        with open(script, "w", newline="\r\n") as f:
            f.write(f'@for %%I in ("{windows_path}") do @echo %%~sI\n')
        found = self.wine("cmd", "/c", "Z:" + script.replace("/", "\\"))
        short = found.stdout.decode("ascii").strip()
        self.assertNotEqual(short.lower(), windows_path.lower(), "the path has a short form")
        return short

    def uninstall_entry(self):
        found = self.wine("reg", "query", self.KEY)
        if found.returncode != 0:
            return None
        return found.stdout.decode("utf-8", "replace")

    def installed_version(self):
        match = re.search(r"DisplayVersion\s+REG_SZ\s+(\S+)", self.uninstall_entry() or "")
        return match.group(1) if match else None

    def expected_files(self):
        """What the setup installs: the program's folder, its uninstaller and its marker."""
        return files_in(os.environ["TOLVEK_WINDOWS_FOLDER"]) | {"uninstall.exe",
                                                                  "installed-by-setup.txt"}

    def install(self, setup=None, folder=None):
        args = [setup or self.setup, "/S"]
        if folder:
            args.append("/D=" + folder)  # last and unquoted, as the setup reads it
        return self.wine(*args).returncode

    def uninstall(self, folder):
        """Runs the uninstaller, which copies itself away and returns at once, and waits for its
        work."""
        self.assertEqual(self.wine(os.path.join(folder, "uninstall.exe"), "/S").returncode, 0)
        wait_until(lambda: not os.path.exists(folder), "the program folder to go")

    def store_a_player(self, executable, name, type_key):
        """Runs the program at `executable` (a Windows or Linux path), stores `name` and
        closes it."""
        program = WineTolvek(self.display, self.folder, None, executable=executable)
        self.programs.append(program)
        program.start()
        program.wait_for_main_window()
        self.display.key(*["Tab"] * 9)  # from the type group to the name box
        self.display.paste(name)
        # The data folder does not exist yet, so the report is of the built-in template: the
        # roster written at close tells what was stored.
        self.display.key(type_key, "alt+r")
        self.assertEqual(program.quit(), 0)

    def assert_kept_in_appdata(self, folder, name, type_number):
        """The roster holds the player in %APPDATA%\\Tolvek, and nothing is beside the
        program; returns the roster."""
        with open(os.path.join(self.data, "tolvek.txt"), "rb") as f:
            roster = f.read()
        self.assertIn(f"\r\n{name}={type_number} ".encode("cp932"), roster)
        self.assertEqual(sorted(n for n in os.listdir(folder) if n.startswith("tolvek.")),
                         ["tolvek.exe"], "nothing written beside the installed program")
        return roster

    def test_the_setup_names_its_version_and_publisher(self):
        # The version resource holds its keys and values in UTF-16, uncompressed.
        with open(self.setup, "rb") as f:
            setup = f.read()
        for key, value in (("CompanyName", "Tolvek developers"), ("ProductName", "Tolvek"),
                           ("ProductVersion", self.version), ("LegalCopyright", "Copyright")):
            self.assertIn(key.encode("utf-16-le") + b"\0\0", setup)
            self.assertIn(value.encode("utf-16-le"), setup)

    def test_silent_install_runs_from_program_files_and_uninstall_leaves_the_data(self):
        self.assertEqual(self.install(), 0)
        self.assertTrue(os.path.isfile(os.path.join(self.installed, "tolvek.exe")))
        self.assertTrue(os.path.isfile(os.path.join(self.installed, "uninstall.exe")))
        self.assertTrue(os.path.isfile(self.shortcut), "the Start-menu entry")
        self.assertEqual(files_in(self.installed), self.expected_files())
        self.assertLessEqual(LICENCES, files_in(self.installed))
        entry = self.uninstall_entry()
        self.assertIsNotNone(entry, "listed in Apps & features")
        for value in ("DisplayName", "DisplayVersion", "Publisher", "UninstallString",
                      "QuietUninstallString", "InstallLocation"):
            self.assertIn(value, entry)

        self.store_a_player(os.path.join(self.installed, "tolvek.exe"), "導入後", "alt+3")
        roster = self.assert_kept_in_appdata(self.installed, "導入後", 3)

        self.uninstall(self.installed)
        self.assertFalse(os.path.exists(self.shortcut))
        self.assertIsNone(self.uninstall_entry())
        with open(os.path.join(self.data, "tolvek.txt"), "rb") as f:
            self.assertEqual(f.read(), roster, "the user's roster stays")

    def test_installed_outside_program_files_the_program_keeps_its_data_in_appdata(self):
        # Every user may write C:\Tolvek (Wine keeps no one out): the setup's marker, not the
        # folder, makes the copy an installed one.
        self.assertEqual(self.install(folder=self.OUTSIDE), 0)
        outside = self.unix(self.OUTSIDE)
        self.assertEqual(files_in(outside), self.expected_files())
        self.store_a_player(os.path.join(outside, "tolvek.exe"), "外に導入", "alt+2")
        self.assert_kept_in_appdata(outside, "外に導入", 2)
        self.uninstall(outside)

    def test_started_by_its_short_path_the_program_keeps_its_data_in_appdata(self):
        self.assertEqual(self.install(), 0)
        executable = self.short_path(self.PROGRAM_FILES) + "\\tolvek.exe"
        self.store_a_player(executable, "短い名前", "alt+4")
        self.assert_kept_in_appdata(self.installed, "短い名前", 4)

    def test_an_upgrade_leaves_no_file_of_the_older_version(self):
        old_setup = os.environ["TOLVEK_OLD_SETUP"]
        self.assertEqual(self.install(old_setup), 0)
        self.assertLessEqual(OLD_FILES, files_in(self.installed))

        self.assertEqual(self.install(), 0)
        self.assertEqual(files_in(self.installed), self.expected_files())
        self.assertEqual(self.installed_version(), self.version)
        self.assertTrue(os.path.isfile(self.shortcut), "the Start-menu entry")

    def test_a_downgrade_asks_and_a_silent_one_changes_nothing(self):
        old_setup = os.environ["TOLVEK_OLD_SETUP"]
        old_version = re.search(r"tolvek-([0-9.]+)-setup\.exe$", old_setup).group(1)
        self.assertEqual(self.install(), 0)
        before = files_in(self.installed)

        self.assertEqual(self.install(old_setup), 2, "a silent downgrade is refused")
        self.assertEqual(files_in(self.installed), before)
        self.assertEqual(self.installed_version(), self.version)

        # Through its pages, the older setup asks first; No (the default) changes nothing.
        setup = subprocess.Popen([WINE, old_setup], env=wine_env(self.display))
        try:
            question = wait_until(
                lambda: self.display.windows(r"^Tolvek " + re.escape(old_version)),
                "the older setup's question")[0]
            self.display.activate(question)
            self.display.key("Return")
            wait_until(lambda: setup.poll() is not None, "the older setup to end")
        finally:
            if setup.poll() is None:
                setup.kill()
        self.assertEqual(setup.returncode, 2)
        self.assertEqual(files_in(self.installed), before)
        self.assertEqual(self.installed_version(), self.version)

    def test_nothing_is_removed_or_replaced_while_the_program_runs(self):
        self.assertEqual(self.install(), 0)
        before = files_in(self.installed)
        program = WineTolvek(self.display, self.folder, None,
                             executable=os.path.join(self.installed, "tolvek.exe"))
        self.programs.append(program)
        program.start()
        program.wait_for_main_window()

        # Run in place (_?=, which takes no quotes), the uninstaller is waited for and its exit
        # code seen.
        folder = self.short_path(self.PROGRAM_FILES)
        uninstalled = self.wine(folder + "\\uninstall.exe", "/S", "_?=" + folder)
        self.assertEqual(uninstalled.returncode, 2, "a silent uninstall fails")
        self.assertEqual(self.install(), 2, "a silent setup over it fails")
        self.assertEqual(files_in(self.installed), before)
        self.assertTrue(os.path.isfile(self.shortcut), "the Start-menu entry")
        self.assertEqual(self.installed_version(), self.version)

        self.assertEqual(program.quit(), 0)
        self.uninstall(self.installed)
        self.assertFalse(os.path.exists(self.shortcut))
        self.assertIsNone(self.uninstall_entry())

    def test_an_uninstall_that_cannot_remove_a_file_keeps_what_lets_it_run_again(self):
        self.assertEqual(self.install(), 0)
        stuck = os.path.join(self.installed, "platforms", "qwindows.dll")
        # An immutable file stands for one another program holds: no one may remove it.
        if subprocess.run(["chattr", "+i", stuck], capture_output=True).returncode != 0:
            self.skipTest("this file system has no immutable files")
        try:
            folder = self.short_path(self.PROGRAM_FILES)
            uninstalled = self.wine(folder + "\\uninstall.exe", "/S", "_?=" + folder)
            self.assertEqual(uninstalled.returncode, 2)
            self.assertTrue(os.path.isfile(os.path.join(self.installed, "uninstall.exe")))
            self.assertTrue(os.path.isfile(self.shortcut), "the Start-menu entry")
            self.assertEqual(self.installed_version(), self.version)
        finally:
            subprocess.run(["chattr", "-i", stuck], check=True)
        self.uninstall(self.installed)
        self.assertIsNone(self.uninstall_entry())

    def test_the_finish_page_starts_nothing(self):
        # Started from the elevated setup, the program would run as the administrator.
        setup = subprocess.Popen([WINE, self.setup], env=wine_env(self.display))

        def next_page():
            pages = self.display.windows(r"^Tolvek " + re.escape(self.version))
            if pages and setup.poll() is None:
                self.display.activate(pages[0])
                self.display.key("Return")  # 次へ, インストール, then 完了

        try:
            wait_until(lambda: setup.poll() is not None, "the setup to end", interval=1.0,
                       pump=next_page)
        finally:
            if setup.poll() is None:
                setup.kill()
        self.assertEqual(setup.returncode, 0)
        self.assertTrue(os.path.isfile(os.path.join(self.installed, "tolvek.exe")))
        running = subprocess.run(["pgrep", "-f", r"Tolvek\\tolvek\.exe"], capture_output=True)
        self.assertEqual(running.returncode, 1, running.stdout.decode(errors="replace"))


if __name__ == "__main__":
    main()
