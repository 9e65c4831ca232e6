#!/usr/bin/env python3
"""The program on a Wayland desktop, natively: weston's headless back end (pixman, no GPU), a
runtime folder and socket of its own, and no X display anywhere in the environment, so Qt can only
use its Wayland plugin.

Starts Corvalin with Vat.dat "17.5", reads its accessibility tree over AT-SPI (the main window by
its title, the price box by its name), sets the price through the accessibility interface as
voice control does and reads the figures that follow, then takes a screenshot of the compositor's
output (weston-screenshooter) and finds the window's yellow client area and the figures' black
frame line in it.

Usage: dbus-run-session -- python3 wayland_session.py <corvalin executable> <folder for the screenshot>
"""

import glob
import os

from desktop_harness import (SERVER_START_SECONDS, SessionFailed, accessible_application,
                             client_background, expect, in_scratch, in_tree, main_form, main_title,
                             node_named, present, program_and_folder, read_picture,
                             require_accessibility_bus, require_tools, run,
                             start_accessibility_bus, start_program, still_running, stop, text_of,
                             until, write_rate_file)

SOCKET = "corvalin-wayland-0"


def wayland_environment(runtime_dir):
    """The environment of a client of the private compositor, free of any X display."""
    env = {key: value for key, value in os.environ.items()
           if key not in ("DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM",
                          "LANGUAGE")}
    env.update(XDG_RUNTIME_DIR=runtime_dir, WAYLAND_DISPLAY=SOCKET, QT_QPA_PLATFORM="wayland",
               LC_ALL="C.UTF-8", LANG="C.UTF-8")
    return env


def start_compositor(env, scratch):
    """weston on its headless back end; --debug lets weston-screenshooter read the output."""
    compositor = start_program(
        ["weston", "--backend=headless-backend.so", "--use-pixman", f"--socket={SOCKET}",
         "--width=1024", "--height=768", "--idle-time=0", "--debug"],
        scratch, env, os.path.join(scratch, "weston.log"))
    socket = os.path.join(env["XDG_RUNTIME_DIR"], SOCKET)
    until(lambda: (still_running(compositor, ": see weston.log"),
                   present(os.path.exists(socket), f"socket of weston's at {socket}")),
          SERVER_START_SECONDS)
    return compositor


def screenshot(env, folder):
    """The compositor's whole output, saved in the folder."""
    for old in glob.glob(os.path.join(folder, "wayland-screenshot-*.png")):
        os.remove(old)
    done = run(["weston-screenshooter"], env, cwd=folder, check=False)
    shots = glob.glob(os.path.join(folder, "wayland-screenshot-*.png"))
    if done.returncode != 0 or not shots:
        raise SessionFailed(f"weston-screenshooter took no picture: {done.stderr.strip()}")
    path = os.path.join(folder, "wayland.png")
    os.replace(shots[0], path)
    return read_picture(path)


def session(scratch, program_path, pictures):
    import pyatspi  # from python3-pyatspi

    runtime_dir = os.path.join(scratch, "runtime")
    os.mkdir(runtime_dir, 0o700)
    env = wayland_environment(runtime_dir)
    compositor = start_compositor(env, scratch)
    launcher, env = start_accessibility_bus(env, scratch)
    write_rate_file(scratch, "17.5")
    program = start_program(program_path, scratch, env)
    controls = main_form()["controls"]
    try:
        app = accessible_application(pyatspi, program_path)
        in_tree("the main window", lambda: node_named(app, "frame", main_title()))
        price = in_tree("the price box", lambda: node_named(
            app, "text", controls["ExVatPriceBox"]["accessibleName"]))
        total = node_named(app, "text", controls["TotalPriceBox"]["accessibleName"])
        if not price.queryEditableText().setTextContents("100"):
            raise SessionFailed("setTextContents on the price box was refused")
        in_tree("the total of a price of 100", lambda: text_of(total) == "117.5")
        still_running(program)

        picture = screenshot(env, pictures)
        pixels = picture.region(0, 0, picture.width, picture.height)
        # Most of the client area's designed window pixels are its colour. The shell may shade a
        # window that has no keyboard, so shades of the colour count too.
        red, green, _ = client_background()
        yellow = sum(1 for r, g, b in pixels
                     if abs(r - red) <= 48 and abs(g - green) <= 48 and b + 24 < min(r, g))
        _, _, width, height = main_form()["bounds"]
        if yellow < width * height // 2:
            raise SessionFailed(f"only {yellow} yellow pixels on the {picture.width} x "
                                f"{picture.height} screen")
        black = sum(1 for pixel in pixels if pixel == (0, 0, 0))
        if black < 480:
            raise SessionFailed(f"no frame line on the screen ({black} black pixels)")
        expect("corvalin still running", program.poll(), None)
    finally:
        stop(program)
        stop(launcher)
        stop(compositor)


def main():
    program_path, pictures = program_and_folder(__doc__)
    require_accessibility_bus()
    require_tools("weston", "weston-screenshooter", "convert", "identify")
    in_scratch(lambda scratch: session(scratch, program_path, pictures), "corvalin-wayland-")
    print("passed: on weston's headless back end, read over AT-SPI and seen in a screenshot")


if __name__ == "__main__":
    main()
