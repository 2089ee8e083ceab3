"""The Debian package as a user meets it: installed with apt-get, the installed program started
from its menu entry by an unprivileged user with a home of their own, on a real display, then
reinstalled (the upgrade path) and removed, with that user's files kept throughout.

Run by scripts/package-tests, as root, with TOLVEK_PACKAGE naming the .deb. It installs and
purges the package tolvek itself, so it refuses to run where tolvek is already installed, and
it runs the program as the user tolvek-package-test (created when missing, removed again when
it created it). Display, input and clipboard through the harness of desktop.py.
"""

import os
import pwd
import re
import shlex
import shutil
import stat
import struct
import subprocess

from desktop import DesktopTestCase, Tolvek, main, sjis

PACKAGE = "tolvek"
USER = "tolvek-package-test"
INSTALLED = "/usr/bin/tolvek"
DESKTOP_ENTRY = "/usr/share/applications/io.github.tolvek.Tolvek.desktop"
METAINFO = "/usr/share/metainfo/io.github.tolvek.Tolvek.metainfo.xml"
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
DATA_NAMES = ("tolvek.txt", "tolvek.ini", "tolvekf.txt")
# What a desktop session puts on the search path.
SYSTEM_PATH = "/usr/local/bin:/usr/bin:/bin"

# The Japanese font the package depends on, and the virtual package its alternatives provide.
JAPANESE_FONT = "fonts-ipafont-gothic"
JAPANESE_FONTS = "fonts-japanese-gothic"
# The family the window's fonts name (app/fonts.cpp), for Japanese text.
PROGRAM_FONT = "ＭＳ Ｐゴシック:lang=ja"
# Only the Japanese texts' font belongs in Depends; these two are recommended.
RECOMMENDED = ("qt6-translations-l10n", "xdg-utils")

NAME = "野球太郎"
COUNTS = ("3", "2", "1")  # 打 走 守
ABILITIES = ("10", "20", "30", "40")  # ミ パ 走 守


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, timeout=600, **kwargs)


def apt_get(*arguments):
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    return run(["apt-get", "-o", "DPkg::Lock::Timeout=600", "-y", *arguments], env=env)


def purge():
    # dpkg, not apt-get: once removed, a package that came from a file and left no
    # configuration files behind is unknown to apt.
    return run(["dpkg", "--purge", PACKAGE])


def package_status(package=PACKAGE):
    """dpkg's status of the package and its version; "" when nothing of it is on the machine
    (never installed, or purged)."""
    result = run(["dpkg-query", "-W", "-f=${Status} ${Version}", package])
    if result.returncode != 0 or "not-installed" in result.stdout:
        return ""
    return result.stdout


def installed(package=PACKAGE):
    return package_status(package).startswith("install ok installed")


def relation(field):
    """A field of the package file's control data (Depends, Recommends, Version)."""
    return run(["dpkg-deb", "-f", os.environ["TOLVEK_PACKAGE"], field]).stdout.strip()


def providers(virtual):
    """The packages that provide `virtual`, as apt knows them."""
    out = run(["apt-cache", "showpkg", virtual]).stdout
    names = out.split("Reverse Provides:", 1)[-1].split()
    return {name for name in names if re.match(r"^[a-z0-9][a-z0-9+.-]+$", name)}


class FontSwap:
    """Takes the Japanese font off the machine for a test, when nothing else goes with it, so
    that only the package's own dependency can bring it back; puts it back afterwards as it
    was (installed, and marked as installed by hand or not)."""

    def __init__(self):
        self.was_installed = installed(JAPANESE_FONT)
        self.was_manual = JAPANESE_FONT in run(["apt-mark", "showmanual"]).stdout.split()
        self.removed = False
        if not self.was_installed:
            return
        plan = apt_get("-s", "remove", JAPANESE_FONT).stdout
        removed = re.findall(r"^Remv (\S+)", plan, re.M)
        if removed == [JAPANESE_FONT]:
            result = apt_get("remove", JAPANESE_FONT)
            assert result.returncode == 0, result.stdout + result.stderr
            self.removed = True

    def restore(self):
        if self.was_installed and not installed(JAPANESE_FONT):
            apt_get("install", JAPANESE_FONT)
        if self.was_installed:
            run(["apt-mark", "manual" if self.was_manual else "auto", JAPANESE_FONT])


def desktop_entry(path):
    """The [Desktop Entry] group's keys and values."""
    with open(path, encoding="utf-8") as f:
        return dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)


def png_size(path):
    with open(path, "rb") as f:
        header = f.read(24)
    assert header[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is no PNG"
    return struct.unpack(">II", header[16:24])


def tolvek_names_in(folder):
    """Every name in the folder that a run of the program there could have made."""
    return sorted(name for name in os.listdir(folder) if "tolvek" in name.lower())


class TestUser:
    """An unprivileged user with a real home, as a person who installed the package is."""

    def __init__(self):
        self.created = False
        try:
            pwd.getpwnam(USER)
        except KeyError:
            subprocess.run(["useradd", "--create-home", "--shell", "/bin/sh", USER], check=True)
            self.created = True
        entry = pwd.getpwnam(USER)
        self.uid, self.gid, self.home = entry.pw_uid, entry.pw_gid, entry.pw_dir
        self.data_folder = os.path.join(self.home, ".local", "share", "tolvek")
        # A user left from a run that was stopped: it is this test's own, and so are its files.
        shutil.rmtree(self.data_folder, ignore_errors=True)

    def remove(self):
        if self.created:
            subprocess.run(["userdel", "--remove", USER], check=False,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def command(self, command):
        return ["setpriv", f"--reuid={self.uid}", f"--regid={self.gid}", "--init-groups",
                *command]

    def env(self, display):
        """A desktop session's environment for this user: the home, no XDG_DATA_HOME (so the
        data folder is the default one), the system's search path."""
        env = display.env(HOME=self.home, USER=USER, LOGNAME=USER, PATH=SYSTEM_PATH)
        for key in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"):
            env.pop(key, None)
        return env

    def may_write(self, folder):
        return run(self.command(["test", "-w", folder])).returncode == 0


class InstalledTolvek(Tolvek):
    """The installed program, started as the menu entry says, by the test user; its files are
    in that user's data folder."""

    def __init__(self, display, user, log_path):
        super().__init__(display, os.path.dirname(INSTALLED))  # there already: nothing copied
        self.folder = user.data_folder
        self.user = user
        self.log_path = log_path

    def start(self):
        command = shlex.split(desktop_entry(DESKTOP_ENTRY)["Exec"])
        self.log = open(self.log_path, "ab")
        self.process = subprocess.Popen(self.user.command(command), cwd=self.user.home,
                                        env=self.user.env(self.display), stdout=self.log,
                                        stderr=subprocess.STDOUT)
        return self


class PackageTest(DesktopTestCase):
    @classmethod
    def setUpClass(cls):
        if os.geteuid() != 0:
            raise AssertionError("the package test installs a package: run it as root")
        if package_status():
            raise AssertionError(f"{PACKAGE} is installed here ({package_status()}); the test "
                                 "installs and removes it itself: remove it first")
        cls.deb = os.path.abspath(os.environ["TOLVEK_PACKAGE"])
        super().setUpClass()
        cls.user = TestUser()
        cls.addClassCleanup(cls.user.remove)
        cls.addClassCleanup(cls.purge_if_installed)

    @classmethod
    def purge_if_installed(cls):
        if package_status():
            purge()

    # --- Steps ------------------------------------------------------------------------------

    def install(self, *options):
        result = apt_get("install", *options, self.deb)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertTrue(installed(), package_status())

    def assert_installed_files(self):
        files = run(["dpkg", "-L", PACKAGE]).stdout.split("\n")
        for path in (INSTALLED, DESKTOP_ENTRY, METAINFO, "/usr/share/man/man1/tolvek.1.gz",
                     "/usr/share/doc/tolvek/copyright", "/usr/share/doc/tolvek/changelog.Debian.gz",
                     "/usr/share/doc/tolvek/NEWS.gz"):
            self.assertIn(path, files)
            self.assertTrue(os.path.isfile(path), path)
        entry = desktop_entry(DESKTOP_ENTRY)
        program = shutil.which(shlex.split(entry["Exec"])[0], path=SYSTEM_PATH)
        self.assertEqual(program, INSTALLED, "the menu entry starts the installed program")
        self.assertEqual(entry.get("StartupNotify"), "true", "the desktop shows the start")
        icons = "/usr/share/icons/hicolor"
        self.assertTrue(os.path.isfile(f"{icons}/scalable/apps/{entry['Icon']}.svg"))
        for size in ICON_SIZES:
            self.assertEqual(png_size(f"{icons}/{size}x{size}/apps/{entry['Icon']}.png"),
                             (size, size))
        with open(METAINFO, encoding="utf-8") as f:
            metainfo = f.read()
        self.assertIn(f"<launchable type=\"desktop-id\">{os.path.basename(DESKTOP_ENTRY)}"
                      "</launchable>", metainfo)
        self.assertRegex(metainfo, r"<release [^>]*>\s*<description>", "the release has notes")

    def run_without_display(self, *arguments):
        """The installed program run by the user from a terminal with no graphical session."""
        env = self.user.env(self.display)
        for key in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            env.pop(key, None)
        return run(self.user.command([INSTALLED, *arguments]), cwd=self.user.home, env=env)

    def assert_the_command_line_answers_without_a_display(self):
        version = relation("Version").split("-")[0]
        for option in ("--version", "-v"):
            result = self.run_without_display(option)
            self.assertEqual((result.returncode, result.stdout, result.stderr),
                             (0, f"Tolvek {version}\n", ""), option)
        result = self.run_without_display("--help")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("--version", result.stdout)
        result = self.run_without_display("--no-such-option")
        self.assertEqual(result.returncode, 2)
        self.assertIn("no-such-option", result.stderr)
        self.assertEqual(result.stdout, "")
        self.assert_nothing_beside_the_program()

    def assert_a_japanese_font_draws_the_programs_family(self):
        """fontconfig's answer for the family the window asks for is a font that covers
        Japanese, from a package that the Depends field's alternatives name."""
        env = self.user.env(self.display)
        match = run(self.user.command(["fc-match", "-f", "%{file}\n%{lang}", PROGRAM_FONT]),
                    env=env).stdout.split("\n")
        self.assertEqual(len(match), 2, match)
        font_file, languages = match
        self.assertIn("ja", languages.split("|"), font_file)
        owner = run(["dpkg", "-S", os.path.realpath(font_file)]).stdout.split(":")[0]
        self.assertIn(owner, {JAPANESE_FONT} | providers(JAPANESE_FONTS), font_file)

    def start(self):
        program = InstalledTolvek(self.display, self.user,
                                  os.path.join(self.folder, "program.log"))
        self.programs.append(program)
        program.start()
        program.wait_for_main_window()
        return program

    def assert_window_matches_the_menu_entry(self, program):
        """A desktop groups the window under the entry whose StartupWMClass is its class."""
        out = self.display.run(["xprop", "-id", str(program.window), "WM_CLASS"]).stdout
        self.assertIn(desktop_entry(DESKTOP_ENTRY)["StartupWMClass"],
                      re.findall(r'"([^"]*)"', out))

    def store_player(self, program):
        """Types the name, the counts and the abilities, chooses 投手 and calculates, which
        stores the player."""
        program.click_output()
        self.display.key("shift+Tab", "shift+Tab")  # the selector, then the name box
        self.display.paste(NAME)
        # Back past the button and the four ability boxes to the first count (Tab selects a
        # box's text, so typing replaces it).
        self.display.key(*["shift+Tab"] * 8)
        for value in COUNTS + ABILITIES:
            self.display.type(value)
            self.display.key("Tab")
        self.display.key("alt+5", "alt+r")

    def recalled_abilities(self, program):
        """Types the name into the selector, which recalls the player, and reads the four
        ability boxes."""
        program.click_output()
        self.display.key("shift+Tab", "ctrl+a")
        self.display.paste(NAME)
        self.display.key("shift+Tab", "shift+Tab")  # the name box, the button
        values = []
        for _ in range(4):  # 守備力, 走力, パワー, ミート
            self.display.key("shift+Tab")
            values.insert(0, self.display.copy_with("ctrl+a", "ctrl+c"))
        return values

    def stored_line(self):
        """The roster's line for the player: the file is CP932 with CR LF line ends."""
        data = self.read_data("tolvek.txt")
        self.assertTrue(data.endswith(b"\r\n"))
        self.assertEqual(data.count(b"\n"), data.count(b"\r\n"), "every line ends in CR LF")
        lines = [line for line in data.split(b"\r\n") if line.startswith(sjis(NAME) + b"=")]
        self.assertEqual(len(lines), 1, data)
        player_type, *abilities = lines[0].split(b"=", 1)[1].decode("ascii").split()
        return player_type, abilities

    def read_data(self, name):
        with open(os.path.join(self.user.data_folder, name), "rb") as f:
            return f.read()

    def data_files(self):
        return {name: self.read_data(name) for name in DATA_NAMES}

    def assert_nothing_beside_the_program(self):
        self.assertEqual(tolvek_names_in(os.path.dirname(INSTALLED)), ["tolvek"])

    def assert_data_folder_is_the_users(self):
        self.assertTrue(os.path.isdir(self.user.data_folder), "the files are in the data folder")
        folder = os.stat(self.user.data_folder)
        self.assertEqual((folder.st_uid, stat.S_IMODE(folder.st_mode)), (self.user.uid, 0o700))
        for name in DATA_NAMES:
            self.assertEqual(os.stat(os.path.join(self.user.data_folder, name)).st_uid,
                             self.user.uid, name)

    # --- The test ---------------------------------------------------------------------------

    def test_an_installed_program_keeps_a_users_players_in_their_data_folder_for_good(self):
        self.install()
        self.assert_installed_files()
        self.assertFalse(self.user.may_write(os.path.dirname(INSTALLED)))
        self.assertFalse(os.path.exists(self.user.data_folder), "nothing before the first save")

        program = self.start()
        self.assert_window_matches_the_menu_entry(program)
        self.store_player(program)
        self.assertEqual(program.quit(), 0)
        self.assert_nothing_beside_the_program()
        self.assert_data_folder_is_the_users()
        player_type, abilities = self.stored_line()
        self.assertEqual(player_type, "5")
        self.assertEqual(len(abilities), 4)
        self.assertNotEqual(abilities, ["0"] * 4)

        again = self.start()
        self.assertEqual(self.recalled_abilities(again), abilities)
        self.assertEqual(again.quit(), 0)
        self.assert_nothing_beside_the_program()
        kept = self.data_files()

        self.install("--reinstall")
        self.assertEqual(self.data_files(), kept, "an upgrade leaves the files alone")

        result = apt_get("remove", PACKAGE)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertFalse(os.path.exists(INSTALLED))
        self.assertEqual(self.data_files(), kept, "removing the package leaves the files")
        result = purge()
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(package_status(), "", "nothing of the package is left")
        self.assertFalse(os.path.exists(DESKTOP_ENTRY))
        self.assertEqual(self.data_files(), kept, "purging the package leaves the files")

    def test_with_its_dependencies_alone_the_program_has_a_japanese_font_and_answers_a_terminal(self):
        self.assertIn(f"{JAPANESE_FONT} | {JAPANESE_FONTS}", relation("Depends"))
        for package in RECOMMENDED:
            self.assertNotIn(package, relation("Depends"))
            self.assertIn(package, relation("Recommends"))
        fonts = FontSwap()
        self.addCleanup(fonts.restore)
        self.install("--no-install-recommends")
        if fonts.removed:
            self.assertTrue(installed(JAPANESE_FONT), "the package brought its font back")
        self.assert_a_japanese_font_draws_the_programs_family()
        self.assert_the_command_line_answers_without_a_display()
        result = purge()
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(package_status(), "")


if __name__ == "__main__":
    main()
