"""The test sandbox ends what a test leaves behind and hands the test's status back."""
import os
import subprocess
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TEST_ENV = os.path.join(HERE, "..", "test-env")


def run(flags, script):
    # The output is a pipe, as under ctest: a process left holding it would keep
    # communicate() waiting for as long as it runs.
    proc = subprocess.Popen([TEST_ENV, *flags, "--", "bash", "-c", script],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    out, err = proc.communicate(timeout=240)
    return proc.returncode, out, err


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().split(")")[-1].split()[0] != "Z"
    except FileNotFoundError:
        return False


class TestEnv(unittest.TestCase):
    def test_a_process_left_running_is_ended_and_does_not_hold_the_output(self):
        for flags in ([], ["--dbus"]):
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


if __name__ == "__main__":
    unittest.main()
