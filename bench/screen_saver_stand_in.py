#!/usr/bin/python3
"""A stand-in for the desktop's screen saver on the session bus: owns
org.freedesktop.ScreenSaver and emits ActiveChanged(true) for each line
"on" and ActiveChanged(false) for each line "off" read from stdin."""
import sys

import dbus

bus = dbus.SessionBus()
bus.request_name("org.freedesktop.ScreenSaver")
print("ready", flush=True)
for line in sys.stdin:
    word = line.strip()
    if word not in ("on", "off"):
        print(f"screen_saver_stand_in: expected on or off, got '{word}'", file=sys.stderr)
        sys.exit(2)
    signal = dbus.lowlevel.SignalMessage(
        "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged")
    signal.append(word == "on", signature="b")
    bus.send_message(signal)
    bus.flush()
    print(word, flush=True)
