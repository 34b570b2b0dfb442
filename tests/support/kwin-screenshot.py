"""Saves what KWin shows as a PPM picture, through KWin's org.kde.KWin.ScreenShot2
on the session bus (KWin must run with KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1).

    kwin-screenshot.py workspace FILE       every output together
    kwin-screenshot.py active-window FILE   the active window, without its
                                            decoration

KWin answers with the picture's size, row length and QImage format, and writes
its raw pixels into the pipe it is given. Ends with status 1 and one line on
stderr when KWin refuses (no active window, say) or does not answer in 10 s.
"""
import os
import sys
import threading

import dbus

# QImage formats KWin may use, by QImage::Format value: where red, green and
# blue lie in each 4-byte pixel (ARGB32 is B, G, R, A in memory on a
# little-endian machine).
CHANNELS = {4: (2, 1, 0), 5: (2, 1, 0), 6: (2, 1, 0), 16: (0, 1, 2), 17: (0, 1, 2), 18: (0, 1, 2)}


def main():
    what, path = sys.argv[1], sys.argv[2]
    screenshot = dbus.Interface(
        dbus.SessionBus().get_object("org.kde.KWin.ScreenShot2", "/org/kde/KWin/ScreenShot2"),
        "org.kde.KWin.ScreenShot2")
    read_end, write_end = os.pipe()
    chunks = []

    # KWin writes after it answers, from a thread of its own; read all along so
    # that a picture larger than the pipe cannot stall it.
    def read_all():
        while True:
            chunk = os.read(read_end, 1 << 20)
            if not chunk:
                break
            chunks.append(chunk)

    reader = threading.Thread(target=read_all, daemon=True)
    reader.start()
    options = {"include-cursor": False, "native-resolution": True}
    try:
        if what == "workspace":
            results = screenshot.CaptureWorkspace(options, dbus.types.UnixFd(write_end), timeout=10)
        elif what == "active-window":
            options["include-decoration"] = False
            options["include-shadow"] = False
            results = screenshot.CaptureActiveWindow(options, dbus.types.UnixFd(write_end), timeout=10)
        else:
            sys.exit("kwin-screenshot.py: what to take: workspace or active-window, not " + what)
    except dbus.DBusException as error:
        sys.exit("kwin-screenshot.py: %s: %s" % (error.get_dbus_name(), error.get_dbus_message()))
    finally:
        os.close(write_end)
    reader.join(10)
    if reader.is_alive():
        sys.exit("kwin-screenshot.py: KWin did not finish writing the picture in 10 s")
    data = b"".join(chunks)
    width, height = int(results["width"]), int(results["height"])
    stride, image_format = int(results["stride"]), int(results["format"])
    if image_format not in CHANNELS:
        sys.exit("kwin-screenshot.py: KWin sent QImage format %d" % image_format)
    if len(data) < stride * height:
        sys.exit("kwin-screenshot.py: KWin sent %d bytes for %dx%d" % (len(data), width, height))
    pixels = b"".join(data[y * stride:y * stride + width * 4] for y in range(height))
    rgb = bytearray(width * height * 3)
    for out, channel in enumerate(CHANNELS[image_format]):
        rgb[out::3] = pixels[channel::4]
    with open(path, "wb") as picture:
        picture.write(b"P6\n%d %d\n255\n" % (width, height))
        picture.write(rgb)


main()
