"""Saves what mutter shows on its monitor as a PNG picture.

    mutter-screenshot.py FILE

mutter alone (without GNOME Shell) has no screenshot interface, so this
records the monitor through org.gnome.Mutter.ScreenCast on the session bus:
a session, its monitor's stream, and once mutter names the stream's PipeWire
node, one frame of it taken by GStreamer's pipewiresrc. PipeWire and a
session manager (WirePlumber, which links the nodes) must run for the same
XDG_RUNTIME_DIR. Ends with status 1 and one line on stderr when something
does not answer in 10 s.
"""
import subprocess
import sys

import dbus
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

SERVICE = "org.gnome.Mutter.ScreenCast"


def main():
    path = sys.argv[1]
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    cast = dbus.Interface(bus.get_object(SERVICE, "/org/gnome/Mutter/ScreenCast"), SERVICE)
    session_path = cast.CreateSession({}, timeout=10)
    session = dbus.Interface(bus.get_object(SERVICE, session_path), SERVICE + ".Session")
    try:
        # "" is the primary monitor; the pointer is left out of the picture.
        stream_path = session.RecordMonitor("", {"cursor-mode": dbus.UInt32(0)}, timeout=10)
        loop = GLib.MainLoop()
        nodes = []

        def stream_added(node):
            nodes.append(int(node))
            loop.quit()

        bus.add_signal_receiver(stream_added, "PipeWireStreamAdded", SERVICE + ".Stream",
                                SERVICE, stream_path)
        session.Start(timeout=10)
        GLib.timeout_add_seconds(10, loop.quit)
        loop.run()
        if not nodes:
            sys.exit("mutter-screenshot.py: mutter named no PipeWire stream in 10 s")
        try:
            taken = subprocess.run(
                ["gst-launch-1.0", "-q", "pipewiresrc", "path=%d" % nodes[0], "num-buffers=1",
                 "!", "videoconvert", "!", "pngenc", "!", "filesink", "location=" + path],
                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=10, check=False)
        except subprocess.TimeoutExpired:
            sys.exit("mutter-screenshot.py: no frame from PipeWire node %d in 10 s" % nodes[0])
        if taken.returncode != 0:
            lines = taken.stderr.decode(errors="replace").strip().splitlines() or ["(nothing)"]
            sys.exit("mutter-screenshot.py: gst-launch-1.0 failed: " + lines[-1])
    finally:
        try:
            session.Stop(timeout=10)
        except dbus.DBusException:
            pass


try:
    main()
except dbus.DBusException as error:
    sys.exit("mutter-screenshot.py: %s: %s" % (error.get_dbus_name(), error.get_dbus_message()))
