#!/usr/bin/env python3
"""The usage text's key wait of tarvik.exe under Wine, on a pseudo-terminal.

Wine gives a program started from a Unix terminal a console of its own, with
only that program attached, as Windows does for a double-clicked program:
there, with no argument, the tool must wait for a key after its usage text.
Started through cmd, with a stream redirected or with an argument, it must
end at once. Usage: usage_wait.py TARVIK_EXE (WINEPREFIX as for the tests).
"""
import os
import pty
import select
import sys
import time

SETTLE_SECONDS = 2  # how long a waiting tool must stay, once its text is out
LIMIT_SECONDS = 20  # how long any run may take


def run(command, redirect, waits):
    """Runs `command` on a fresh terminal; True when it behaves as `waits` says."""
    pid, master = pty.fork()
    if pid == 0:
        if redirect == "output":
            fd = os.open(os.devnull, os.O_WRONLY)
            os.dup2(fd, 1)
        elif redirect == "input":
            fd = os.open(os.devnull, os.O_RDONLY)
            os.dup2(fd, 0)
        os.execvp(command[0], command)
    output = b""
    start = time.monotonic()
    shown_at = None
    key_sent = False
    status = None
    while time.monotonic() - start < LIMIT_SECONDS:
        ready, _, _ = select.select([master], [], [], 0.1)
        if ready:
            try:
                chunk = os.read(master, 4096)
            except OSError:
                chunk = b""
            output += chunk
        done, code = os.waitpid(pid, os.WNOHANG)
        if done:
            status = code
            break
        if shown_at is None and (b"for example: -c 0x0c00" in output or b"Error in MaxCity" in output):
            shown_at = time.monotonic()
        if shown_at is not None and not key_sent and time.monotonic() - shown_at > SETTLE_SECONDS:
            if not waits:
                break  # still there: it waits when it must not
            os.write(master, b"x")
            key_sent = True
    os.close(master)
    if status is None:
        os.kill(pid, 9)
        os.waitpid(pid, 0)
        return False
    exited = os.WIFEXITED(status) and os.WEXITSTATUS(status) == 1
    return exited and key_sent == waits


def main():
    tool = os.path.abspath(sys.argv[1])
    wine = "wine64" if any(os.access(os.path.join(p, "wine64"), os.X_OK)
                           for p in os.environ["PATH"].split(os.pathsep)) else "wine"
    cases = [
        ("no argument, alone in its console", [wine, tool], None, True),
        ("no argument, started by cmd", [wine, "cmd", "/c", tool], None, False),
        ("no argument, output redirected", [wine, tool], "output", False),
        ("no argument, input redirected", [wine, tool], "input", False),
        ("one argument, alone in its console", [wine, tool, "-c"], None, False),
    ]
    failed = False
    for name, command, redirect, waits in cases:
        ok = run(command, redirect, waits)
        print(("ok:     " if ok else "FAILED: ") + name + (" (waits for a key)" if waits else " (ends at once)"))
        failed = failed or not ok
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
