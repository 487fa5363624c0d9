"""The test sandbox ends what a test leaves behind and hands the test's status back."""
import os
import subprocess
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TEST_ENV = os.path.join(HERE, "..", "test-env")
START = time.time()


def run(flags, script):
    # The output is a pipe, as under ctest: a process left holding it would keep
    # communicate() waiting for as long as it runs.
    proc = subprocess.Popen([TEST_ENV, *flags, "--", "bash", "-c", script],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    out, err = proc.communicate(timeout=240)
    return proc.returncode, out, err


# Asks the Screenshot portal on the test's bus for a non-interactive picture (run by the
# system's Python, which has PyGObject) and prints the answer's code, the file's path and the
# PNG's size.
PORTAL_SCREENSHOT = r"""
import struct, urllib.parse
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION)
loop = GLib.MainLoop()
token = "testenv"
path = "/org/freedesktop/portal/desktop/request/%s/%s" % (
    bus.get_unique_name()[1:].replace(".", "_"), token)
answer = {}
def on_response(connection, sender, obj, interface, signal, parameters):
    answer["code"], results = parameters.unpack()
    answer["uri"] = results.get("uri", "")
    loop.quit()
bus.signal_subscribe(None, "org.freedesktop.portal.Request", "Response", path, None, 0,
                     on_response)
bus.call_sync("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
              "org.freedesktop.portal.Screenshot", "Screenshot",
              GLib.Variant("(sa{sv})", ("", {"handle_token": GLib.Variant("s", token),
                                             "interactive": GLib.Variant("b", False)})),
              None, 0, 120000, None)
GLib.timeout_add_seconds(120, loop.quit)
loop.run()
file = urllib.parse.unquote(urllib.parse.urlparse(answer.get("uri", "")).path)
with open(file, "rb") as png:
    width, height = struct.unpack(">II", png.read(24)[16:24])
print(answer.get("code"), file, "%dx%d" % (width, height))
"""


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().split(")")[-1].split()[0] != "Z"
    except FileNotFoundError:
        return False


class TestEnv(unittest.TestCase):
    def test_a_process_left_running_is_ended_and_does_not_hold_the_output(self):
        for flags in ([], ["--dbus"], ["--wayland"]):
            with self.subTest(flags=flags):
                code, out, err = run(flags, "(exec tail -f /dev/null) & echo $!; exit 3")
                self.assertEqual(code, 3, err)
                pid = int(out.split()[0])
                self.assertIn(f"test-env: ending {pid} (tail)", err)
                self.assertFalse(alive(pid))

    def test_the_session_bus_is_the_tests_own_and_its_chatter_stays_out_of_the_output(self):
        code, out, err = run(["--dbus"], 'echo "$DBUS_SESSION_BUS_ADDRESS"; echo said >&2')
        self.assertEqual(code, 0, err)
        self.assertTrue(out.startswith("unix:"), out)
        self.assertEqual(err.strip(), "said")

    def test_the_session_bus_starts_only_the_services_the_test_desktop_names(self):
        # The machine may have a desktop's portal, keyring and prompters installed; none of
        # them may be started on a test's bus, where they would take the names a test's own
        # stand-ins ask for.
        code, out, err = run(["--dbus"], "dbus-send --session --print-reply=literal "
                             "--dest=org.freedesktop.DBus / "
                             "org.freedesktop.DBus.ListActivatableNames")
        self.assertEqual(code, 0, err)
        self.assertEqual(sorted(out.split()[2:-1]),
                         ["ca.desrt.dconf", "org.a11y.Bus", "org.freedesktop.DBus"])

    def test_the_wayland_desktop_shows_each_output_to_grim_and_to_the_screenshot_portal(self):
        for monitors, size, origins in (
                (None, "1920x1080", ["0,0"]),
                ("1440x900+0+0,1280x1024+1440+0", "2720x1024", ["0,0", "1440,0"])):
            with self.subTest(monitors=monitors):
                flags = ["--wayland"] + (["--monitors", monitors] if monitors else [])
                pixels = "; ".join(
                    f'grim -t ppm -g "{o} 1x1" - | tail -c 3 | od -An -tx1 | tr -d " \\n"; echo'
                    for o in origins)
                code, out, err = run(flags, f"""
                    echo "$QT_QPA_PLATFORM $XDG_SESSION_TYPE ${{DISPLAY-none}} $WAYLAND_DISPLAY"
                    grim -t ppm - | head -n 2 | tail -n 1
                    {pixels}
                    /usr/bin/python3 -c '{PORTAL_SCREENSHOT}'""")
                self.assertEqual(code, 0, err)
                lines = out.splitlines()
                platform, session, display, socket = lines[0].split()
                self.assertEqual((platform, session, display), ("wayland", "wayland", "none"))
                self.assertTrue(os.path.isabs(socket), socket)
                self.assertEqual(lines[1], size.replace("x", " "))
                self.assertEqual(lines[2:2 + len(origins)], ["3a6ea5"] * len(origins))
                # The portal's picture is the whole layout, written to the test's own /tmp:
                # the machine's /tmp holds no picture of it afterwards.
                answer, file, picture = lines[-1].split()
                self.assertEqual((answer, picture), ("0", size))
                self.assertTrue(file.startswith("/tmp/"), file)
                self.assertFalse(os.path.exists(file) and os.path.getmtime(file) > START, file)

    def test_the_wayland_pointer_clicks_where_it_is_told(self):
        tests = os.environ.get("VISTREL_TESTS_DIR")
        if not tests:
            self.skipTest("VISTREL_TESTS_DIR names the built test programs (ctest sets it)")
        # The only window fills the output it opens on (sway tiles it, without a border), so
        # its pixels are that output's. On two outputs it opens on the second, whose place in
        # the layout the pointer must know: the compositor maps it onto the whole layout.
        for monitors, output, origin in (
                (None, "HEADLESS-1", (0, 0)),
                ("1440x900+0+0,1280x1024+1440+0", "HEADLESS-2", (1440, 0)),
                ("1280x1024+0+0,1440x900+1280+124", "HEADLESS-2", (1280, 124))):
            with self.subTest(monitors=monitors):
                flags = ["--wayland"] + (["--monitors", monitors] if monitors else [])
                x, y = origin
                code, out, err = run(flags, f"""
                    set -e
                    # Reads the window's output as it comes until the line is there (at most
                    # 60 s), then ends the reader it started.
                    wait_for() {{
                        local found=1
                        exec 3< <(timeout 60 tail -n +1 -f "$TMPDIR/window.out")
                        local reader=$!
                        grep -q -m1 "$1" <&3 && found=0
                        kill "$reader" 2>/dev/null || true
                        exec 3<&-
                        return $found
                    }}
                    swaymsg -q focus output {output}
                    "{tests}/PatternWindow" --clicks >"$TMPDIR/window.out" &
                    window=$!
                    wait_for ^window
                    "{tests}/WaylandPointer" click {x + 300} {y + 200}
                    wait_for '^click 300 200'
                    "{tests}/WaylandPointer" drag {x + 1000} {y + 700} {x + 40} {y + 30}
                    wait_for '^click 1000 700'
                    grep ^click "$TMPDIR/window.out"
                    kill $window""")
                self.assertEqual(code, 0, err)
                self.assertEqual(out.splitlines(), ["click 300 200", "click 1000 700"])

    def test_a_key_held_on_the_wayland_keyboard_reaches_the_clicks_made_while_it_is_down(self):
        tests = os.environ.get("VISTREL_TESTS_DIR")
        if not tests:
            self.skipTest("VISTREL_TESTS_DIR names the built test programs (ctest sets it)")
        # A click before, one with Ctrl held (from another process, as a hand holds it
        # while the other moves the pointer), one with Ctrl and Shift, one after all is let go.
        code, out, err = run(["--wayland"], f"""
            set -e
            wait_for() {{
                local found=1
                exec 3< <(timeout 60 tail -n +1 -F "$2" 2>/dev/null)
                local reader=$!
                grep -q -m1 "$1" <&3 && found=0
                kill "$reader" 2>/dev/null || true
                exec 3<&-
                return $found
            }}
            "{tests}/PatternWindow" --clicks >"$TMPDIR/window.out" &
            window=$!
            wait_for ^window "$TMPDIR/window.out"
            "{tests}/WaylandPointer" click 100 100
            wait_for '^click 100 100' "$TMPDIR/window.out"
            for round in "300 ctrl" "320 ctrl shift"; do
                set -- $round
                at=$1; shift
                exec 4> >(exec "{tests}/WaylandKeyboard" hold "$@" >"$TMPDIR/keys-$at.out")
                keyboard=$!
                wait_for ^holding "$TMPDIR/keys-$at.out"
                "{tests}/WaylandPointer" drag $at $at 500 400
                wait_for "^click $at $at" "$TMPDIR/window.out"
                # The keys are let go when the tool's input ends, before it does.
                exec 4>&-
                while kill -0 $keyboard 2>/dev/null; do sleep 0.05; done
            done
            "{tests}/WaylandPointer" click 700 600
            wait_for '^click 700 600' "$TMPDIR/window.out"
            grep click "$TMPDIR/window.out"
            kill $window""")
        self.assertEqual(code, 0, err)
        self.assertEqual(out.splitlines(), ["click 100 100", "click 300 300 ctrl",
                                            "click 320 320 ctrl shift", "click 700 600"])


if __name__ == "__main__":
    unittest.main()
