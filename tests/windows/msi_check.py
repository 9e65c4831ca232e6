#!/usr/bin/env python3
"""The Windows installer as a Windows user gets it, under wine, in a new wine prefix.

Makes the MSI with dist/windows/make-msi.sh, the step scripts/package-windows.sh ends with: from
the Windows program's build when there is one (the build beside the Linux build), else from the
stand-in program in tests/windows/standin, built and packaged the same way. An older build,
always the stand-in, is made beside it. Then, on a private X server:

  - the older MSI installs silently; its Start-menu shortcut starts the program in the user's
    home folder (the stand-in's title names the folder it started in);
  - the newer MSI installs over it: one entry in the list of installed programs, with the new
    version, the publisher and the icon; exactly the program and its licence in
    Program Files\\Corvalin; the program starts from the shortcut and, closed, keeps Vat.dat in
    the home folder (the Windows program; the stand-in writes nothing); the older MSI is refused;
  - the uninstall leaves none of its files, shortcut or entry, and keeps the user's Vat.dat.

The program's resources (icon at every size, manifest, version block, the shortcut's description
in each language) are read from the .exe, and the shortcut's row of the MSI's Shortcut table.

Usage: msi_check.py <source folder> <work folder> <project version> [<Windows program's build>]
"""

import gettext
import os
import re
import shutil
import subprocess
import sys
import tempfile
from xml.etree import ElementTree

import pe_resources
import shell_link
from desktop_harness import (SessionFailed, expect, focus, in_scratch, present, press, rate_file,
                             require_tools, run, start_server, stop, stop_wine, type_text,
                             until, wine_environment)

OLDER_VERSION = "0.0.1"
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
STANDIN_TITLE = re.compile(r"^Corvalin stand-in in (.+)$")
BUILD_SECONDS = 900
WINE_SECONDS = 180
WINDOW_SECONDS = 60
# The Windows language of each translation (winnt.h's LANG_* with SUBLANG_NEUTRAL), and English's.
WINDOWS_LANGUAGES = {"de": 0x07, "es": 0x0A, "fr": 0x0C, "it": 0x10, "nl": 0x13, "pl": 0x15}
ENGLISH_US = 0x409


def detached(args, env):
    """Runs a command that leaves a process behind (a server, a started program), which would
    keep even an output file growing: its output goes nowhere."""
    try:
        done = subprocess.run(args, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=WINE_SECONDS)
    except subprocess.TimeoutExpired:
        raise SessionFailed(f"{' '.join(args)} did not finish within {WINE_SECONDS} s") from None
    expect(f"the exit status of {' '.join(args)}", done.returncode, 0)


# --- Building ---------------------------------------------------------------------------------

def standin_msi(source, folder, version):
    """The stand-in cross-built at the given version and packaged: (msi, build folder)."""
    run(["cmake", "-S", os.path.join(source, "tests", "windows", "standin"), "-B", folder,
         f"-DCMAKE_TOOLCHAIN_FILE={source}/cmake/x86_64-w64-mingw32.cmake",
         "-DCMAKE_BUILD_TYPE=Release", f"-DCORVALIN_VERSION={version}"], seconds=BUILD_SECONDS)
    run(["cmake", "--build", folder, "-j2"], seconds=BUILD_SECONDS)
    msi = os.path.join(folder, "corvalin.msi")
    run(["bash", os.path.join(source, "dist", "windows", "make-msi.sh"), folder, msi],
        seconds=WINE_SECONDS)
    return msi, folder


def program_msi(source, build, work):
    """The MSI of this tree's Windows program, from its build."""
    msi = os.path.join(work, "corvalin.msi")
    run(["bash", os.path.join(source, "dist", "windows", "make-msi.sh"), build, msi],
        seconds=WINE_SECONDS)
    return msi, build


# --- What the build made ----------------------------------------------------------------------

def source_pictures(source):
    return {size: open(os.path.join(source, "dist", "icons", "hicolor", f"{size}x{size}", "apps",
                                    "org.corvalin.Corvalin.png"), "rb").read()
            for size in ICON_SIZES}


def check_manifest(text):
    """What Windows reads from the manifest, read as XML: Windows refuses to start a program
    whose manifest is not well formed."""
    asm_v1, asm_v3 = "urn:schemas-microsoft-com:asm.v1", "urn:schemas-microsoft-com:asm.v3"
    compatibility = "urn:schemas-microsoft-com:compatibility.v1"
    settings_2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings"
    settings_2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings"
    try:
        root = ElementTree.fromstring(text)
    except ElementTree.ParseError as error:
        raise SessionFailed(f"the .exe's manifest is not well-formed XML: {error}") from None
    controls = root.find(f"{{{asm_v1}}}dependency/{{{asm_v1}}}dependentAssembly/"
                         f"{{{asm_v1}}}assemblyIdentity")
    expect("the manifest's dependency",
           controls is not None and (controls.get("name"), controls.get("version")),
           ("Microsoft.Windows.Common-Controls", "6.0.0.0"))
    level = root.find(f".//{{{asm_v3}}}requestedExecutionLevel")
    expect("the manifest's execution level", level is not None and level.get("level"), "asInvoker")
    systems = {element.get("Id") for element in root.iter(f"{{{compatibility}}}supportedOS")}
    expect("the manifest's supported systems (Windows 7, 8, 8.1, 10 and 11)", systems, {
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"})
    for namespace, name, wanted in ((settings_2005, "dpiAware", "true/pm"),
                                    (settings_2016, "dpiAwareness", "PerMonitorV2, PerMonitor")):
        element = root.find(f".//{{{namespace}}}{name}")
        expect(f"the manifest's {name}", element is not None and element.text, wanted)


def shortcut_descriptions(source):
    """{Windows language: text} the shortcut's description should be in: the menu entry's
    comment, in English and as each translation of po/LINGUAS has it."""
    entry = open(os.path.join(source, "dist", "org.corvalin.Corvalin.desktop.in"),
                 encoding="utf-8").read()
    english = re.search(r"^Comment=(.*)$", entry, re.M).group(1)
    wanted = {ENGLISH_US: english}
    with open(os.path.join(source, "po", "LINGUAS"), encoding="utf-8") as linguas:
        languages = [line.split("#")[0].strip() for line in linguas]
    with tempfile.TemporaryDirectory() as folder:
        for language in filter(None, languages):
            mo = os.path.join(folder, f"{language}.mo")
            subprocess.run(["msgfmt", "-o", mo, os.path.join(source, "po", f"{language}.po")],
                           check=True)
            with open(mo, "rb") as compiled:
                wanted[WINDOWS_LANGUAGES[language]] = gettext.GNUTranslations(compiled).gettext(
                    english)
    return wanted


def description_id(source):
    ids = open(os.path.join(source, "dist", "windows", "resource-ids.h")).read()
    return int(re.search(r"^#define CORVALIN_SHORTCUT_DESCRIPTION (\d+)", ids, re.M).group(1))


def check_shortcut_row(source, msi):
    """The shortcut's row names the program's string for its description, which Windows shows in
    the user's display language, and keeps the English for where that is not read."""
    table = subprocess.run(["msiinfo", "export", msi, "Shortcut"], capture_output=True,
                           text=True, check=True).stdout.splitlines()
    columns = table[0].split("\t")
    rows = [dict(zip(columns, line.split("\t"))) for line in table[3:]]
    row = next((row for row in rows if row["Shortcut"] == "StartMenuShortcut"), None)
    if row is None:
        raise SessionFailed(f"no StartMenuShortcut in the MSI's Shortcut table: {table}")
    expect("the shortcut's DescriptionResourceDLL", row["DescriptionResourceDLL"],
           "[#corvalin.exe]")
    expect("the shortcut's DescriptionResourceId", row["DescriptionResourceId"].strip(),
           str(description_id(source)))
    expect("the shortcut's Description", row["Description"],
           shortcut_descriptions(source)[ENGLISH_US])


def check_program_resources(source, build, version):
    program = open(os.path.join(build, "msi-stage", "bin", "corvalin.exe"), "rb").read()
    found = pe_resources.resources(program)
    expect("the .exe's shortcut description in each language",
           pe_resources.string_in_each_language(pe_resources.resources_by_language(program),
                                                description_id(source)),
           shortcut_descriptions(source))
    images = pe_resources.icon_group(found, 1)
    expect("sizes of the .exe's icon", [size for size, _ in images], list(ICON_SIZES))
    pictures = source_pictures(source)
    for size, image in images:
        if image != pictures[size]:
            raise SessionFailed(f"the .exe's {size} px icon image is not the {size} px picture")
    manifest = found.get((pe_resources.RT_MANIFEST, 1), b"").decode("utf-8", "replace")
    expect("the .exe's manifest", manifest,
           open(os.path.join(build, "windows-resources", "corvalin.manifest")).read())
    check_manifest(manifest)
    strings = pe_resources.version_strings(found)
    for name, wanted in (("ProductName", "Corvalin"), ("ProductVersion", version),
                         ("FileVersion", version), ("CompanyName", "The Corvalin team"),
                         ("OriginalFilename", "corvalin.exe")):
        expect(f"the .exe's {name}", strings.get(name), wanted)
    print(f"corvalin.exe carries the icon at {len(images)} sizes, the manifest and version "
          f"{version}")


# --- Wine -------------------------------------------------------------------------------------

class Wine:
    def __init__(self, prefix, env):
        self.prefix = prefix
        self.env = wine_environment(env, prefix)

    def __call__(self, *args, check=True, seconds=WINE_SECONDS):
        return run(["wine", *args], self.env, seconds=seconds, check=check)

    def start_server(self):
        # A persistent server: otherwise each wine command starts the server and its services
        # again, seconds each time. It outlives this call, so its output is not captured.
        detached(["wineserver", "--persistent"], self.env)

    def stop(self):
        """Ends every program in the prefix, and the server."""
        stop_wine(self.env, WINE_SECONDS)

    def end_programs(self):
        self.stop()
        self.start_server()

    def unix_path(self, windows_path):
        drive, rest = windows_path.split(":", 1)
        expect("drive", drive.upper(), "C")
        return os.path.join(self.prefix, "drive_c", *[part for part in rest.split("\\") if part])

    def install(self, msi):
        return self("msiexec", "/i", msi, "/qn", check=False).returncode

    def registry(self, key):
        """{key: {name: value}} for the key and every key below it; {} when there is none."""
        done = self("reg", "query", key, "/s", check=False)
        keys = {}
        values = None
        for line in done.stdout.splitlines() if done.returncode == 0 else []:
            if line.upper().startswith("HKEY_"):
                values = keys.setdefault(line.strip(), {})
                continue
            match = re.match(r"^ {4}(\S[^\t]*?) {4}(REG_\w+)(?: {4}(.*))?$", line)
            if match and values is not None:
                values[match.group(1)] = (match.group(3) or "").strip()
        return keys

    def entries(self):
        """The installed programs named Corvalin: {product code: values}."""
        return {key.rsplit("\\", 1)[1]: values
                for key, values in self.registry(UNINSTALL_KEY).items()
                if values.get("DisplayName") == "Corvalin"}


def start_menu_shortcuts(wine, user_profile):
    folders = [wine.unix_path(r"C:\ProgramData\Microsoft\Windows\Start Menu\Programs"),
               os.path.join(wine.unix_path(user_profile),
                            "AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs")]
    return [os.path.join(folder, "Corvalin.lnk") for folder in folders
            if os.path.exists(os.path.join(folder, "Corvalin.lnk"))]


def check_shortcut(wine, user_profile):
    shortcuts = start_menu_shortcuts(wine, user_profile)
    expect("Start-menu shortcuts named Corvalin", len(shortcuts), 1)
    link = shell_link.read(shortcuts[0])
    expect("the shortcut's target", (link.target or "").rstrip("\0"),
           r"C:\Program Files\Corvalin\corvalin.exe")
    expect("the shortcut's working folder", (link.working_folder or "").rstrip("\0").rstrip("\\"),
           "%USERPROFILE%")
    return shortcuts[0]


def open_shortcut(wine, shortcut):
    """Opens the shortcut as the Start menu does: (window, title) of the window it shows."""
    detached(["wine", "start", "/unix", shortcut], wine.env)

    def titled():
        found = run(["xdotool", "search", "--onlyvisible", "--name", "^Corvalin"], wine.env,
                    check=False).stdout.split()
        titles = [(window, run(["xdotool", "getwindowname", window], wine.env,
                               check=False).stdout.strip()) for window in found]
        return present([(window, title) for window, title in titles if title],
                       f"Corvalin window within {WINDOW_SECONDS} s of opening the shortcut")[0]
    return until(titled, WINDOW_SECONDS, every=0.5)


def check_entry(wine, version, icon):
    entries = wine.entries()
    expect("entries named Corvalin among the installed programs", len(entries), 1)
    product_code, values = next(iter(entries.items()))
    expect("DisplayVersion", values.get("DisplayVersion"), version)
    expect("Publisher", values.get("Publisher"), "The Corvalin team")
    expect("DisplayIcon", values.get("DisplayIcon"), r"C:\Program Files\Corvalin\corvalin.exe,0")
    # Windows Installer's own record of the product holds the icon it shows beside the name.
    packed = product_code.strip("{}").replace("-", "")
    packed = (packed[7::-1] + packed[11:7:-1] + packed[15:11:-1]
              + "".join(packed[i + 1] + packed[i] for i in range(16, 32, 2)))
    key = rf"HKLM\Software\Classes\Installer\Products\{packed}"
    product = next(iter(wine.registry(key).values()), {})
    icon_path = product.get("ProductIcon", "")
    if not icon_path or not os.path.isfile(wine.unix_path(icon_path)):
        raise SessionFailed(f"the product's icon is not installed: ProductIcon={icon_path!r}")
    if open(wine.unix_path(icon_path), "rb").read() != icon:
        raise SessionFailed(f"{icon_path} is not the program's icon")
    print(f"installed programs: one Corvalin {version} by The Corvalin team, icon {icon_path}")
    return product_code


def installed_files(wine):
    folder = wine.unix_path(r"C:\Program Files\Corvalin")
    found = []
    for root, _, names in os.walk(folder):
        found += [os.path.relpath(os.path.join(root, name), folder) for name in names]
    return sorted(found)


def session(source, work, version, program_build, display_env):
    if program_build:
        msi, build = program_msi(source, program_build, work)
    else:
        msi, build = standin_msi(source, os.path.join(work, "standin"), version)
    older_msi, _ = standin_msi(source, os.path.join(work, "standin-older"), OLDER_VERSION)
    print(f"built {msi} and, older, {older_msi}")
    check_program_resources(source, build, version)
    check_shortcut_row(source, msi)
    icon = open(os.path.join(build, "windows-resources", "corvalin.ico"), "rb").read()
    program = open(os.path.join(build, "msi-stage", "bin", "corvalin.exe"), "rb").read()

    wine = Wine(os.path.join(work, "prefix"), display_env)
    shutil.rmtree(wine.prefix, ignore_errors=True)
    os.makedirs(wine.prefix)
    try:
        wine.start_server()
        wine("wineboot", "--init")
        user_profile = wine("cmd", "/c", "echo %USERPROFILE%").stdout.strip()
        if not os.path.isdir(wine.unix_path(user_profile)):
            raise SessionFailed(f"the user's home folder {user_profile} is not in the prefix")

        expect("installing the older MSI", wine.install(older_msi), 0)
        check_entry(wine, OLDER_VERSION, icon)
        shortcut = check_shortcut(wine, user_profile)
        _, title = open_shortcut(wine, shortcut)
        started_in = STANDIN_TITLE.match(title)
        expect("the folder the shortcut started the program in",
               started_in and started_in.group(1).rstrip("\\"), user_profile)
        print(f"the shortcut started the program in {user_profile}")
        wine.end_programs()

        expect("installing this tree's MSI over the older one", wine.install(msi), 0)
        product_code = check_entry(wine, version, icon)
        expect("files in Program Files\\Corvalin", installed_files(wine),
               ["LICENSE.txt", "corvalin.exe"])
        if open(wine.unix_path(r"C:\Program Files\Corvalin\corvalin.exe"), "rb").read() != program:
            raise SessionFailed("the installed corvalin.exe is not the one just built")
        shortcut = check_shortcut(wine, user_profile)
        window, title = open_shortcut(wine, shortcut)
        print(f"the shortcut opened a window titled {title!r}")
        home = wine.unix_path(user_profile)
        if not STANDIN_TITLE.match(title):
            # The program itself keeps the rate typed in the folder it was started in: the home
            # folder the shortcut gave it. A rate nobody typed is never written.
            focus(wine.env, window)
            # Back round from the price to the rate, its whole text selected.
            press(wine.env, "shift+Tab")
            type_text(wine.env, "19")
            run(["xdotool", "key", "--window", window, "alt+F4"], wine.env)
            until(lambda: expect(f"Vat.dat in {user_profile} after the window was closed",
                                 rate_file(home), b"19\r\n"), WINDOW_SECONDS, every=0.5)
            print(f"closed, the program saved the rate typed in Vat.dat in {user_profile}")
        wine.end_programs()

        if wine.install(older_msi) == 0:
            raise SessionFailed("the older MSI installed over the newer one")
        check_entry(wine, version, icon)
        print("the older MSI is refused while the newer one is installed")

        with open(os.path.join(home, "Vat.dat"), "wb") as file:
            file.write(b"20\r\n")
        expect("uninstalling", wine("msiexec", "/x", msi, "/qn", check=False).returncode, 0)
        left = installed_files(wine)
        if left or os.path.exists(wine.unix_path(r"C:\Program Files\Corvalin")):
            raise SessionFailed(f"the uninstall left Program Files\\Corvalin: {left}")
        expect("Start-menu shortcuts after the uninstall", start_menu_shortcuts(wine, user_profile),
               [])
        expect("entries after the uninstall", wine.entries(), {})
        if os.path.exists(wine.unix_path(rf"C:\windows\Installer\{product_code}")):
            raise SessionFailed(f"the uninstall left the product's icon folder {product_code}")
        expect("Vat.dat after the uninstall", rate_file(home), b"20\r\n")
        print("the uninstall removed every file, the shortcut and the entry, and kept Vat.dat")
    finally:
        wine.stop()
        # The prefix is made anew by every run; a few hundred megabytes are not kept for nothing.
        shutil.rmtree(wine.prefix, ignore_errors=True)


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    source, work, version = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
    program_build = os.path.abspath(sys.argv[4]) if len(sys.argv) == 5 else None
    require_tools("wine", "wineserver", "wixl", "msibuild", "msiinfo", "msgfmt",
                  "x86_64-w64-mingw32-g++-posix", "Xvfb", "xdotool")
    os.makedirs(work, exist_ok=True)

    def on_server(scratch):
        server = None
        try:
            server, display = start_server(scratch)
            env = {key: value for key, value in os.environ.items()
                   if key not in ("WAYLAND_DISPLAY", "XAUTHORITY", "WINEPREFIX", "WINEDEBUG")}
            env["DISPLAY"] = display
            session(source, work, version, program_build, env)
        finally:
            stop(server)

    in_scratch(on_server, "corvalin-msi-")
    print("passed")


if __name__ == "__main__":
    main()
