#!/usr/bin/env python3
"""What a test run leaves under /tmp.

  tmp_leftovers.py record FILE   the names in /tmp and /tmp/.X11-unix now, before the first test
  tmp_leftovers.py check FILE    after the last: fails, listing them, on any of ours not there before
                                 that nothing uses any more

Ours are the tests' own folders (election-test-PID-*), the X servers' sockets and locks, and the
folders and files of the window managers and Debian tools the tests run. One that another run on
the same machine still uses (its test program alive, its server listening) is not a leftover.
"""
import json
import os
import re
import socket
import sys
import time

TMP = "/tmp"
SOCKETS = "/tmp/.X11-unix"


def names():
    found = set(os.listdir(TMP))
    if os.path.isdir(SOCKETS):
        found |= {".X11-unix/" + name for name in os.listdir(SOCKETS)}
    return found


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


def left_behind(name):
    """Whether `name` is ours and nothing uses it any more."""
    path = os.path.join(TMP, name)
    if not os.path.lexists(path):
        return False
    if m := re.fullmatch(r"election-test-(\d+)-.*", name):
        return not alive(int(m.group(1)))
    if re.fullmatch(r"\.X11-unix/X\d+", name):
        return not listening(path)
    if re.fullmatch(r"\.X\d+-lock", name):
        try:
            return not alive(int(open(path).read().strip()))
        except (OSError, ValueError):
            return True
    if re.fullmatch(r"i3-.*", name):  # i3's folder: its socket is named by its process
        sockets = os.listdir(path) if os.path.isdir(path) else []
        return not any(alive(int(s.split(".")[-1])) for s in sockets if re.fullmatch(r"ipc-socket\.\d+", s))
    return bool(re.fullmatch(r"(mldbm-.*|lintian.*|board-.*|election-.*)", name))


def main():
    action, record = sys.argv[1], sys.argv[2]
    if action == "record":
        with open(record, "w") as out:
            json.dump(sorted(names()), out)
        return 0
    with open(record) as recorded:
        before = set(json.load(recorded))
    suspects = [name for name in sorted(names() - before) if left_behind(name)]
    if suspects:
        time.sleep(3)  # one another run was taking away just then is gone by now
        suspects = [name for name in suspects if left_behind(name)]
    for name in suspects:
        print("left in /tmp by the run: " + name)
    return 1 if suspects else 0


if __name__ == "__main__":
    sys.exit(main())
