#!/usr/bin/env python3
"""The Windows zip, checked on what cpack makes of a built tree. Arguments: the build tree,
objdump for PE files, then the command that runs a Windows program (the Wine wrapper and
its prefix).

The zip holds exactly forth.exe, LICENSE.txt and README-windows.txt in one folder named as
the zip; the texts have CR LF line ends and say what the sources say; forth.exe is a 64-bit
program that imports no DLL beyond those every Windows has (KERNEL32 and the C runtime
msvcrt: the C++ library and the threads library are linked in statically); and the
packaged forth.exe runs an example byte for byte, lines ending in CR LF. Then the
installer (packaging/forth.nsi), installed and uninstalled under Wine.
"""
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]
BUILD = OBJDUMP = None
RUNNER = []
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll"}


def crlf(text):
    return text.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


class WindowsZip(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        subprocess.run(["cpack", "--config", str(BUILD / "CPackConfig.cmake"), "-B", cls.scratch.name],
                       check=True, capture_output=True, cwd=BUILD)
        version = re.search(r'CMAKE_PROJECT_VERSION:STATIC=(\S+)', (BUILD / "CMakeCache.txt").read_text()).group(1)
        cls.folder = f"forth-{version}-windows-x86_64"
        cls.zip = Path(cls.scratch.name) / f"{cls.folder}.zip"
        cls.unpacked = Path(cls.scratch.name) / "unpacked"
        with zipfile.ZipFile(cls.zip) as archive:
            cls.names = sorted(info.filename for info in archive.infolist() if not info.is_dir())
            archive.extractall(cls.unpacked)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def file(self, name):
        return (self.unpacked / self.folder / name).read_bytes()

    def test_holds_the_program_the_licence_and_the_readme(self):
        self.assertEqual(self.names, [f"{self.folder}/{name}" for name in ("LICENSE.txt", "README-windows.txt", "forth.exe")])

    def test_texts_have_windows_line_ends(self):
        self.assertEqual(self.file("LICENSE.txt"), crlf((SOURCE / "LICENSE").read_bytes()))
        self.assertEqual(self.file("README-windows.txt"), crlf((SOURCE / "packaging/README-windows.txt").read_bytes()))
        for name in ("LICENSE.txt", "README-windows.txt"):
            self.assertNotRegex(self.file(name), rb"(?<!\r)\n", name)

    def test_program_is_64_bit_and_needs_only_system_dlls(self):
        headers = subprocess.run([OBJDUMP, "-p", str(self.unpacked / self.folder / "forth.exe")],
                                 check=True, capture_output=True, text=True).stdout
        self.assertIn("file format pei-x86-64", headers)
        dlls = {name.lower() for name in re.findall(r"DLL Name: (\S+)", headers)}
        self.assertTrue(dlls, "no import table found")
        self.assertLessEqual(dlls, SYSTEM_DLLS)

    def test_packaged_program_runs_an_example(self):
        program = (SOURCE / "examples/hello.fs").read_bytes()
        expected = (b"FORTH-Interpreter Version 1.0\nType QUIT to leave. Any error ends the run.\n\n"
                    + (SOURCE / "examples/hello.out").read_bytes())
        run = subprocess.run(RUNNER + [str(self.unpacked / self.folder / "forth.exe")], input=program,
                             capture_output=True, timeout=60)
        self.assertEqual(run.stdout, crlf(expected))
        self.assertEqual(run.stderr, b"")
        self.assertEqual(run.returncode, 0)


def registry_value(key, name):
    """A value from the prefix's registry, or None when it is not there."""
    done = subprocess.run(RUNNER + ["reg", "query", key, "/v", name], capture_output=True, text=True)
    found = re.search(rf"^\s*{name}\s+REG_\w+\s+(.*?)\r?$", done.stdout, re.MULTILINE)
    return found.group(1) if done.returncode == 0 and found else None


@unittest.skipUnless(shutil.which("makensis"), "no makensis (Debian's nsis)")
class WindowsInstaller(unittest.TestCase):
    """The installer under Wine, silently: forth.exe and its texts in the user's programs
    folder, that folder on the user's PATH once (a second installation adds nothing), an
    entry among the installed programs; then the uninstaller takes all of it back and
    leaves the PATH as it found it."""

    UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\forth"

    def test_installs_on_the_path_and_uninstalls_cleanly(self):
        subprocess.run(["cmake", "--build", str(BUILD), "--target", "installer"], check=True, capture_output=True)
        setup = next(BUILD.glob("forth-*-windows-x86_64-setup.exe"))
        prefix = Path(RUNNER[1])
        # The prefix is kept from one run to the next (wine-run): what a run that failed half
        # way left behind goes first.
        for folder in prefix.glob("drive_c/users/*/AppData/Local/Programs/forth"):
            shutil.rmtree(folder)
        subprocess.run(RUNNER + ["reg", "delete", self.UNINSTALL_KEY, "/f"], capture_output=True)
        subprocess.run(RUNNER + ["reg", "add", r"HKCU\Environment", "/v", "Path", "/t", "REG_EXPAND_SZ",
                                 "/d", r"C:\tools", "/f"], check=True, capture_output=True)
        for _ in range(2):
            subprocess.run(RUNNER + [str(setup), "/S"], check=True, capture_output=True, timeout=120)
        folders = list(prefix.glob("drive_c/users/*/AppData/Local/Programs/forth"))
        self.assertEqual(len(folders), 1, folders)
        folder = folders[0]
        self.assertEqual(sorted(p.name for p in folder.iterdir()),
                         ["LICENSE.txt", "README-windows.txt", "forth.exe", "uninstall.exe"])
        self.assertEqual((folder / "forth.exe").read_bytes(), (BUILD / "src/forth.exe").read_bytes())
        windows_folder = "C:\\" + "\\".join(folder.relative_to(prefix / "drive_c").parts)
        self.assertEqual(registry_value(r"HKCU\Environment", "Path"), r"C:\tools;" + windows_folder)
        self.assertEqual(registry_value(self.UNINSTALL_KEY, "InstallLocation"), windows_folder)

        subprocess.run(RUNNER + [str(folder / "uninstall.exe"), "/S"], check=True, capture_output=True, timeout=120)
        for _ in range(100):  # the uninstaller runs on from a copy of itself
            if not folder.exists():
                break
            time.sleep(0.2)
        self.assertFalse(folder.exists(), sorted(p.name for p in folder.iterdir()) if folder.exists() else None)
        self.assertEqual(registry_value(r"HKCU\Environment", "Path"), r"C:\tools")
        self.assertIsNone(registry_value(self.UNINSTALL_KEY, "InstallLocation"))


if __name__ == "__main__":
    BUILD, OBJDUMP, RUNNER = Path(sys.argv[1]).resolve(), sys.argv[2], sys.argv[3:]
    unittest.main(argv=sys.argv[:1], verbosity=2)
