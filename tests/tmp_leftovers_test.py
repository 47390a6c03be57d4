#!/usr/bin/env python3
"""The leftovers check blames what the run left, and nothing of another program's."""
import os
import socket
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tmp_leftovers.py")


class LeftoversCheck(unittest.TestCase):
    def setUp(self):
        self.top = tempfile.TemporaryDirectory(prefix="election-test-%d-" % os.getpid())
        self.x_tmp = os.path.join(self.top.name, "tmp")
        os.makedirs(os.path.join(self.x_tmp, ".X11-unix"))
        self.run_folder = os.path.join(self.top.name, "run")
        self.listeners = []
        self.assertEqual(self.check("record").returncode, 0)

    def tearDown(self):
        for listener in self.listeners:
            listener.close()
        self.top.cleanup()

    def check(self, action="check"):
        return subprocess.run([sys.executable, CHECK, action, self.run_folder], capture_output=True, text=True,
                              env=dict(os.environ, LEFTOVERS_X_TMP=self.x_tmp))

    def server(self, number, pid, lock=True, listens=True, recorded=True):
        """An X server's traces: its lock naming `pid`, its socket, and the run's record of it."""
        if lock:
            with open(os.path.join(self.x_tmp, ".X%d-lock" % number), "w") as out:
                out.write("%10d\n" % pid)
        path = os.path.join(self.x_tmp, ".X11-unix", "X%d" % number)
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        listener.bind(path)
        if listens:
            listener.listen(1)
            self.listeners.append(listener)
        else:
            listener.close()  # the socket file stays, and takes no client
        if recorded:
            os.makedirs(os.path.join(self.run_folder, "x-servers"), exist_ok=True)
            with open(os.path.join(self.run_folder, "x-servers", str(number)), "w") as out:
                out.write("%d\n" % pid)

    def dead_pid(self):
        child = subprocess.Popen(["true"])
        child.wait()
        return child.pid

    def test_a_clean_run_passes_and_takes_its_folder_away(self):
        self.assertEqual(self.check().returncode, 0)
        self.assertFalse(os.path.exists(self.run_folder))

    def test_what_the_run_left_fails(self):
        cases = {
            "a test's folder": lambda: os.makedirs(os.path.join(self.run_folder, "election-test-1-abc")),
            "a server it started that died": lambda: self.server(40, self.dead_pid(), listens=False),
            "a lock still naming its server": lambda: self.server(41, os.getpid()),
            "a dead socket of its server, lock gone": lambda: self.server(42, self.dead_pid(), lock=False,
                                                                         listens=False),
        }
        for name, leave in cases.items():
            with self.subTest(name):
                self.tearDown()
                self.setUp()
                leave()
                result = self.check()
                self.assertEqual(result.returncode, 1, name)
                self.assertIn("left by the run: ", result.stdout)

    def test_a_server_the_run_started_that_still_runs_fails(self):
        server = subprocess.Popen(["Xvfb", "-displayfd", "1", "-nolisten", "tcp"], stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL)
        number = None
        try:
            number = int(server.stdout.readline())
            os.makedirs(os.path.join(self.run_folder, "x-servers"), exist_ok=True)
            with open(os.path.join(self.run_folder, "x-servers", str(number)), "w") as out:
                out.write("%d\n" % server.pid)
            result = self.check()
            self.assertEqual(result.returncode, 1)
            self.assertIn("still runs", result.stdout)
        finally:
            server.kill()
            server.wait()
            for left in [] if number is None else ("/tmp/.X11-unix/X%d" % number, "/tmp/.X%d-lock" % number):
                if os.path.lexists(left):
                    os.unlink(left)

    def test_another_programs_files_never_fail(self):
        self.server(50, os.getpid(), recorded=False)  # another program's live server
        self.server(51, self.dead_pid(), listens=False, recorded=False)  # ... and a dead one's traces
        with open(os.path.join(self.x_tmp, "election-swaps-live"), "w"):
            pass  # a live file of a benchmark beside the run
        # The run's server on :52 ended cleanly; another server has taken :52 since.
        self.server(52, os.getppid(), recorded=False)
        os.makedirs(os.path.join(self.run_folder, "x-servers"), exist_ok=True)
        with open(os.path.join(self.run_folder, "x-servers", "52"), "w") as out:
            out.write("%d\n" % self.dead_pid())
        result = self.check()
        self.assertEqual(result.returncode, 0, result.stdout)


if __name__ == "__main__":
    unittest.main()
