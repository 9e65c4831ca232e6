#!/usr/bin/env python3
"""The Debian package as a user gets it, without installing it.

Builds the package with scripts/package.sh in its own build folder, has lintian check it (an error
or a warning fails; lintian's overrides and the packaging note cover what is meant), reads its
control fields, unpacks it with dpkg-deb -x into a scratch root, compares the files against the
list below, and starts the unpacked program on a private X server until its main window shows.

Usage: package_check.py <source folder> <package build folder> <project version>
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile

from desktop_harness import SessionFailed, find_window, start_program, start_server, stop

APP_ID = "org.corvalin.Corvalin"
EXPECTED_FILES = sorted([
    "usr/bin/corvalin",
    f"usr/share/applications/{APP_ID}.desktop",
    "usr/share/doc/corvalin/changelog.gz",
    "usr/share/doc/corvalin/copyright",
    *(f"usr/share/icons/hicolor/{size}x{size}/apps/{APP_ID}.png"
      for size in (16, 24, 32, 48, 64, 128, 256)),
    f"usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg",
    "usr/share/man/man1/corvalin.1.gz",
    f"usr/share/metainfo/{APP_ID}.metainfo.xml",
])
# Libraries the program links directly: seeing them in Depends shows dpkg-shlibdeps did its work.
EXPECTED_DEPENDENCIES = ("libc6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "libstdc++6")
PACKAGE_SECONDS = 900


def run(args, **kwargs):
    done = subprocess.run(args, capture_output=True, text=True, **kwargs)
    if done.returncode != 0:
        raise SessionFailed(f"{' '.join(args)} failed ({done.returncode}):\n"
                            f"{done.stdout[-4000:]}{done.stderr[-4000:]}")
    return done.stdout


def build_package(source, build_dir):
    """The path scripts/package.sh prints as its last line."""
    output = run(["bash", os.path.join(source, "scripts", "package.sh"), build_dir],
                 timeout=PACKAGE_SECONDS)
    lines = output.splitlines()
    if not lines or not os.path.isfile(lines[-1]):
        raise SessionFailed(f"package.sh printed no package path as its last line: {output!r}")
    return lines[-1]


def check_lintian(package):
    # --fail-on makes lintian's exit status the verdict; overridden tags do not count.
    output = run(["lintian", "--fail-on", "error,warning", "--display-info", package])
    print(output.strip() or "lintian: no tags")


def check_control_fields(package, version):
    def field(name):
        return run(["dpkg-deb", "-f", package, name]).strip()

    failures = []
    architecture = run(["dpkg", "--print-architecture"]).strip()
    for name, wanted in (("Package", "corvalin"), ("Version", version), ("Section", "utils"),
                         ("Architecture", architecture)):
        if (seen := field(name)) != wanted:
            failures.append(f"{name}: expected {wanted!r}, saw {seen!r}")
    depends = [entry.split()[0] for entry in field("Depends").split(", ") if entry]
    missing = [name for name in EXPECTED_DEPENDENCIES if name not in depends]
    if missing:
        failures.append(f"Depends lacks {', '.join(missing)}: {field('Depends')!r}")
    if (seen := field("Recommends")) != "qt6-wayland":
        failures.append(f"Recommends: expected 'qt6-wayland' (native Wayland), saw {seen!r}")
    for name in ("Maintainer", "Description"):
        if not field(name):
            failures.append(f"no {name} field")
    if failures:
        raise SessionFailed("control fields:\n  " + "\n  ".join(failures))


def unpacked_files(package, root):
    run(["dpkg-deb", "-x", package, root])
    found = []
    for folder, _, names in os.walk(root):
        found += [os.path.relpath(os.path.join(folder, name), root) for name in names]
    return sorted(found)


def check_file_list(found):
    extra = sorted(set(found) - set(EXPECTED_FILES))
    missing = sorted(set(EXPECTED_FILES) - set(found))
    if extra or missing:
        raise SessionFailed(f"file list differs: missing {missing}, not expected {extra}")


def check_program_starts(program, scratch):
    """Starts the unpacked program until its main window is mapped, then ends it. Qt comes from
    the system, as it does for an installed package, so no library path is set."""
    runtime_dir = os.path.join(scratch, "runtime")
    os.mkdir(runtime_dir, 0o700)
    server = started = None
    try:
        server, display = start_server(scratch)
        unwanted = ("WAYLAND_DISPLAY", "XAUTHORITY", "QT_QPA_PLATFORM", "LD_LIBRARY_PATH")
        env = {key: value for key, value in os.environ.items() if key not in unwanted}
        env.update(DISPLAY=display, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=runtime_dir)
        started = start_program(program, scratch, env)
        window = find_window(env, started)
        print(f"the unpacked {program} showed its window {window} on {display}")
    finally:
        stop(started)
        stop(server)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    source, build_dir, version = (os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]),
                                  sys.argv[3])
    # ctest ends a test that overruns with a signal: turn it into an exit so the cleanup runs.
    signal.signal(signal.SIGTERM,
                  lambda number, frame: sys.exit(f"FAIL: stopped by signal {number}"))
    scratch = tempfile.mkdtemp(prefix="corvalin-package-")
    try:
        package = build_package(source, build_dir)
        print(f"built {package}")
        check_lintian(package)
        check_control_fields(package, version)
        root = os.path.join(scratch, "root")
        check_file_list(unpacked_files(package, root))
        check_program_starts(os.path.join(root, "usr", "bin", "corvalin"), scratch)
        print("passed")
    except (SessionFailed, subprocess.TimeoutExpired) as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        for log in ("corvalin.out", "xvfb.log"):
            path = os.path.join(scratch, log)
            if os.path.exists(path) and os.path.getsize(path) > 0:
                print(f"--- {log}:\n{open(path, errors='replace').read()}", file=sys.stderr)
        sys.exit(1)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
