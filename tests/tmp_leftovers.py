#!/usr/bin/env python3
"""What a test run leaves behind.

  tmp_leftovers.py record RUN   before the first test: makes RUN, the run's own temporary folder
                                (every test's TMPDIR and ELECTION_TEST_RUN), empty
  tmp_leftovers.py check RUN    after the last: fails, listing them, on what the run left

What the run left is what it can tell is its own: anything still in RUN (the tests' folders, and what
the tools they run put in TMPDIR), and the socket and lock in /tmp of each X server a test started,
which it recorded in RUN/x-servers by display number and process. Another program's files in /tmp,
live or not, and a display number another server has taken since, are never counted.
"""
import os
import shutil
import socket
import sys
import time

RECORDS = "x-servers"
# Where X servers keep their locks and sockets; a test of this check gives a folder of its own.
X_TMP = os.environ.get("LEFTOVERS_X_TMP", "/tmp")


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    return True


def listening(path):
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as probe:
        try:
            probe.connect(path)
            return True
        except OSError:
            return False


def lock_owner(number):
    try:
        return int(open(f"{X_TMP}/.X{number}-lock").read().strip())
    except (OSError, ValueError):
        return None


def is_x_server(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as command:
            program = os.path.basename(command.read().split(b"\0")[0])
    except OSError:
        return False
    return program in (b"Xvfb", b"Xorg")


def server_left(number, pid):
    """What of the run's X server on display `number` (process `pid`) is still there."""
    left = []
    if is_x_server(pid):
        left.append(f"the X server of display :{number}, process {pid}, still runs")
    owner = lock_owner(number)
    if owner == pid:
        left.append(f"{X_TMP}/.X{number}-lock")
    socket_path = f"{X_TMP}/.X11-unix/X{number}"
    # Without a lock the number is nobody's: a socket that takes no client is the run's server's.
    if owner in (None, pid) and os.path.lexists(socket_path) and not (owner is None and listening(socket_path)):
        if owner == pid or not listening(socket_path):
            left.append(socket_path)
    return left


def leftovers(run):
    found = []
    if os.path.isdir(run):
        found += [os.path.join(run, name) for name in sorted(os.listdir(run)) if name != RECORDS]
    records = os.path.join(run, RECORDS)
    if os.path.isdir(records):
        for number in sorted(os.listdir(records)):
            try:
                pid = int(open(os.path.join(records, number)).read().strip())
            except (OSError, ValueError):
                continue
            found += server_left(number, pid)
    return found


def main():
    action, run = sys.argv[1], sys.argv[2]
    if action == "record":
        shutil.rmtree(run, ignore_errors=True)  # what an interrupted run before this one left
        os.makedirs(run)
        return 0
    found = leftovers(run)
    if found:
        time.sleep(3)  # a server a test has just ended is gone by now
        found = leftovers(run)
    for name in found:
        print("left by the run: " + name)
    if not found:
        shutil.rmtree(run, ignore_errors=True)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
