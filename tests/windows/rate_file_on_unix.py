"""The rate file of the Windows program under wine, where the folder is a Unix one that other users
may write: the folder is prepared from this side, the save and the load run as the program does
them (tests/win32/RateFileDriver.cpp), and what became of each file is looked at from this side.

    rate_file_on_unix.py RATE_FILE_DRIVER PREFIX links|modes

links: another user's symbolic link, which wine follows as if it were not there, named Vat.dat or
like a left-over new file: the save renames and removes neither it nor what it leads to.
modes: the saved file's permission bits, in a folder of mode 0755 and a sticky one of 01777, with
no old file (those of any new file: 0666 less wine's umask) and over old files of several modes
(never wider, and the owner's and the others' bits kept).

The other user is made up by a number that root gives the links (as tests/calc/shared_folder_test.cpp
does); without root the links are the user's own, which the program refuses under wine just the
same, as wine shows no owner.
"""

import os
import shutil
import stat
import sys
import tempfile
import time

from desktop_harness import SessionFailed, expect, run, stop_wine, wine_environment

OTHER_USER = 64202
FOREIGN_LINK = "A symbolic link that belongs to another user"
NEW_FILE_NAME = "Vat.dat.0123456789abcdef.tmp"


class Driver:
    def __init__(self, path, prefix):
        self.path = os.path.abspath(path)
        self.env = wine_environment(
            {key: value for key, value in os.environ.items() if key != "DISPLAY"}, prefix)

    def __call__(self, folder, *command):
        return run(["wine", self.path, *command], self.env, seconds=120, cwd=folder).stdout.strip()

    def stop(self):
        stop_wine(self.env)


def plant_link(target, link):
    """Another user's link where root may give it one, the user's own otherwise."""
    os.symlink(target, link)
    if os.geteuid() == 0:
        os.lchown(link, OTHER_USER, OTHER_USER)


def file_state(path):
    """What the user would miss of a file: its bytes, its mode and its time."""
    info = os.lstat(path)
    with open(path, "rb") as file:
        return file.read(), stat.S_IMODE(info.st_mode), int(info.st_mtime)


def links(driver, scratch):
    """Each case: a sticky folder such as /tmp, with another user's link in it to a private file of
    the user's; the load and the save; then the file must be as it was and the link still there."""
    saved = "saved"
    refused_load = f"reported: The VAT rate could not be read from Vat.dat: {FOREIGN_LINK}."
    refused_save = f"reported: The VAT rate could not be saved to Vat.dat: {FOREIGN_LINK}."
    cases = [
        # name of the link, how old its target is, what the load and the save say, what the
        # save leaves in Vat.dat
        ("Vat.dat", 0, refused_load, refused_save, None),
        # Old enough for a left-over new file of the user's, which a save removes.
        (NEW_FILE_NAME, 2 * 3600, "0", saved, b"21\r\n"),
    ]
    for number, (name, age, load_says, save_says, rate_file) in enumerate(cases):
        private = os.path.join(scratch, f"private{number}")
        shared = os.path.join(scratch, f"shared{number}")
        os.mkdir(private, 0o700)
        os.mkdir(shared)
        os.chmod(shared, 0o1777)
        target = os.path.join(private, "notes")
        with open(target, "wb") as file:
            file.write(b"17.5\r\nthe user's own notes\n")
        os.chmod(target, 0o600)
        then = time.time() - age
        os.utime(target, (then, then))
        before = file_state(target)
        link = os.path.join(shared, name)
        plant_link(target, link)

        expect(f"{name}: the load", driver(shared, "load"), load_says)
        expect(f"{name}: the save", driver(shared, "save", "21"), save_says)
        if not os.path.exists(target):
            raise SessionFailed(f"{name}: the save removed the file the link leads to")
        expect(f"{name}: the file the link leads to", file_state(target), before)
        expect(f"{name}: the link", os.readlink(link), target)
        names = sorted(os.listdir(shared))
        expect(f"{name}: the folder", names, sorted({name} | ({"Vat.dat"} if rate_file else set())))
        if rate_file:
            with open(os.path.join(shared, "Vat.dat"), "rb") as file:
                expect(f"{name}: Vat.dat", file.read(), rate_file)
        print(f"{name}: the load says {load_says!r}, the save {save_says!r}; the file it leads "
              f"to is kept")


def modes(driver, scratch):
    """Each case: a folder, an old Vat.dat of a mode or none, and the umask of wine's server, which
    makes the files; then a save."""
    cases = [
        # umask, the folder's mode, the old file's mode (None: no file), the saved file's mode
        (0o022, 0o755, None, 0o644),
        (0o022, 0o1777, None, 0o644),
        (0o022, 0o755, 0o600, 0o600),
        (0o022, 0o1777, 0o600, 0o600),
        (0o022, 0o1777, 0o644, 0o644),
        (0o022, 0o1777, 0o666, 0o666),
        # Wine shows no group bits of the old file: the group gets no more than the others.
        (0o022, 0o755, 0o640, 0o600),
        (0o022, 0o1777, 0o664, 0o644),
        (0o002, 0o1777, None, 0o664),
        (0o077, 0o755, None, 0o600),
    ]
    umask = None
    for number, (case_umask, folder_mode, old_mode, wanted) in enumerate(cases):
        if case_umask != umask:
            # Wine's server makes the files, with the umask that it started with.
            driver.stop()
            umask = case_umask
            os.umask(umask)
        folder = os.path.join(scratch, f"folder{number}")
        os.mkdir(folder)
        os.chmod(folder, folder_mode)
        rate_file = os.path.join(folder, "Vat.dat")
        if old_mode is not None:
            with open(rate_file, "wb") as file:
                file.write(b"20\r\n")
            os.chmod(rate_file, old_mode)
        what = (f"umask {umask:03o}, folder {folder_mode:04o}, "
                + (f"old file {old_mode:04o}" if old_mode is not None else "no old file"))
        expect(f"{what}: the save", driver(folder, "save", "21"), "saved")
        with open(rate_file, "rb") as file:
            expect(f"{what}: Vat.dat", file.read(), b"21\r\n")
        expect(f"{what}: the folder", os.listdir(folder), ["Vat.dat"])
        mode = stat.S_IMODE(os.stat(rate_file).st_mode)
        if old_mode is not None and (mode & ~old_mode or (mode ^ old_mode) & 0o606):
            raise SessionFailed(f"{what}: the saved file's mode {mode:04o} is wider than the old "
                                f"one's, or keeps not the owner's and the others' bits")
        expect(f"{what}: the saved file's mode", f"{mode:04o}", f"{wanted:04o}")
        print(f"{what}: saved as {mode:04o}")


SESSIONS = {"links": links, "modes": modes}


def main():
    driver = Driver(sys.argv[1], sys.argv[2])
    session = SESSIONS[sys.argv[3]]
    scratch = tempfile.mkdtemp(prefix="corvalin-unix-folders-")
    try:
        session(driver, scratch)
    except SessionFailed as failure:
        print(f"FAILED: {failure}")
        return 1
    finally:
        driver.stop()
        shutil.rmtree(scratch, ignore_errors=True)
    print(f"{sys.argv[3]}: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
