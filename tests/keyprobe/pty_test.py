#!/usr/bin/env python3
"""keyprobe end to end, on a pseudo-terminal that is its controlling terminal.

Usage: pty_test.py PATH_TO_KEYPROBE [GROUP ...]
Standard library only; needs no terminal of its own (CI has none).
"""

import fcntl
import os
import resource
import select
import signal
import subprocess
import sys
import tempfile
import termios
import time
import unittest

ESC = b"\x1b"
KEYPROBE = ""  # set from the command line
# Only a guard against hangs: a run that reaches it has already failed.
GUARD_SECONDS = 10.0


def deadline():
    return time.monotonic() + GUARD_SECONDS


def echo_of(typed):
    """How a cooked terminal echoes these bytes (ECHOCTL: control bytes as ^X)."""
    return b"".join(b"^" + bytes([c ^ 0x40]) if c < 0x20 else bytes([c]) for c in typed)


class Terminal:
    """A fresh pty pair. The slave gets odd VMIN/VTIME values first, so that
    "restored" has to mean the saved settings rather than some sane default."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        attrs = termios.tcgetattr(self.slave)
        attrs[6][termios.VMIN] = b"\x03"
        attrs[6][termios.VTIME] = b"\x07"
        termios.tcsetattr(self.slave, termios.TCSANOW, attrs)
        self.original = termios.tcgetattr(self.slave)

    def close(self):
        for fd in (self.master, self.slave):
            if fd >= 0:
                os.close(fd)

    def settings(self):
        return termios.tcgetattr(self.slave)

    def type(self, data):
        os.write(self.master, data)

    def hang_up(self):
        os.close(self.master)
        self.master = -1

    def read_output_until(self, marker):
        """What the terminal showed before the marker; waits for the marker."""
        seen = b""
        end = deadline()
        while marker not in seen:
            left = end - time.monotonic()
            if left <= 0:
                raise AssertionError(f"terminal never showed {marker!r}; showed {seen!r}")
            ready, _, _ = select.select([self.master], [], [], left)
            if ready:
                seen += os.read(self.master, 1024)
        return seen[: seen.index(marker)]

    def shown(self):
        """Everything written to the terminal so far; a marker sent behind it pushes it through."""
        marker = b"<end of output>"
        os.write(self.slave, marker)
        return self.read_output_until(marker)

    def unread_input(self):
        """Input still waiting for the next reader. Read non-canonically, since a
        canonical terminal reports nothing of a line without its newline."""
        attrs = termios.tcgetattr(self.slave)
        attrs[3] &= ~termios.ICANON
        attrs[6][termios.VMIN] = 0
        attrs[6][termios.VTIME] = 0
        termios.tcsetattr(self.slave, termios.TCSANOW, attrs)
        return os.read(self.slave, 1024)


def exec_keyprobe(args, ignore_hangup=False):
    # Whatever started the tests may have blocked or ignored signals; keyprobe gets the defaults.
    signal.pthread_sigmask(signal.SIG_SETMASK, [])
    for sig in signal.valid_signals() - {signal.SIGKILL, signal.SIGSTOP}:
        signal.signal(sig, signal.SIG_DFL)
    if ignore_hangup:
        signal.signal(signal.SIGHUP, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # SIGQUIT, SIGSEGV, ... must leave no core file
    os.execv(KEYPROBE, [KEYPROBE, *args])


def exec_child(terminal, stdin, args, ignore_hangup, out_w):
    """In the forked child: new session, the pty as controlling terminal if given, then keyprobe."""
    try:
        os.setsid()
        if terminal is not None and terminal.controlling:
            fcntl.ioctl(terminal.slave, termios.TIOCSCTTY, 0)
        stdin_fd = stdin if isinstance(stdin, int) else os.open(stdin, os.O_RDONLY)
        os.dup2(stdin_fd, 0)
        os.dup2(out_w, 1)
        os.dup2(out_w, 2)
        exec_keyprobe(args, ignore_hangup)
    except BaseException as error:  # shows up as printed output, which every test checks
        os.write(2, f"harness could not start keyprobe: {error}\n".encode())
    finally:
        os._exit(127)


class Run:
    """One keyprobe process; its stdout and stderr share one pipe."""

    def __init__(self, terminal, stdin, args, ignore_hangup):
        out_r, out_w = os.pipe()
        sys.stdout.flush()
        sys.stderr.flush()
        self.pid = os.fork()
        if self.pid == 0:
            exec_child(terminal, stdin, args, ignore_hangup, out_w)
        os.close(out_w)
        self.output = os.fdopen(out_r, "rb")
        self.status = None

    def _poll(self):
        if self.status is None:
            done, status = os.waitpid(self.pid, os.WNOHANG)
            if done:
                self.status = status
        return self.status is not None

    def wait_until_reading(self, terminal):
        """Until keyprobe has put the terminal into its key mode and so is about to read."""
        end = deadline()
        while terminal.settings()[3] & termios.ICANON:
            if self._poll():
                raise AssertionError(f"keyprobe ended before reading: {self.finish()}")
            if time.monotonic() > end:
                raise AssertionError("keyprobe never switched the terminal to its key mode")
            time.sleep(0.005)

    def finish(self):
        """(exit code, negative for the killing signal; everything printed)."""
        end = deadline()
        while not self._poll():
            if time.monotonic() > end:
                self.kill()
                raise AssertionError("keyprobe did not finish; killed it")
            time.sleep(0.005)
        printed = self.output.read()
        self.output.close()
        return os.waitstatus_to_exitcode(self.status), printed

    def kill(self):
        if not self._poll():
            os.kill(self.pid, signal.SIGKILL)
            _, self.status = os.waitpid(self.pid, 0)
        self.output.close()


class Job:
    """keyprobe as a shell runs it: a job of its own in the foreground of the
    terminal's session, its parent (the stand-in for the shell) in another
    process group of that session. Only such a job can be stopped: the system
    discards SIGTSTP for a process group that no parent in the session watches."""

    def __init__(self, terminal):
        report_r, report_w = os.pipe()
        out_r, out_w = os.pipe()
        sys.stdout.flush()
        sys.stderr.flush()
        self.shell = os.fork()
        if self.shell == 0:
            os.close(report_r)
            os.close(out_r)
            self._run_shell(terminal, report_w, out_w)
        os.close(report_w)
        os.close(out_w)
        self.reports = os.fdopen(report_r, "r")
        self.output = os.fdopen(out_r, "rb")
        self.pid = int(self._report("started"))

    @staticmethod
    def _run_shell(terminal, report_w, out_w):
        try:
            os.setsid()
            fcntl.ioctl(terminal.slave, termios.TIOCSCTTY, 0)
            job = os.fork()
            if job == 0:
                os.setpgid(0, 0)
                # Taking the foreground from the background needs SIGTTOU out of the way.
                signal.signal(signal.SIGTTOU, signal.SIG_IGN)
                os.tcsetpgrp(terminal.slave, os.getpid())
                os.dup2(terminal.slave, 0)
                os.dup2(out_w, 1)
                os.dup2(out_w, 2)
                exec_keyprobe(())
            os.write(report_w, f"started {job}\n".encode())
            while True:
                _, status = os.waitpid(job, os.WUNTRACED)
                if os.WIFSTOPPED(status):
                    os.write(report_w, f"stopped {os.WSTOPSIG(status)}\n".encode())
                else:
                    os.write(report_w, f"ended {os.waitstatus_to_exitcode(status)}\n".encode())
                    break
        except BaseException as error:
            os.write(2, f"harness shell failed: {error}\n".encode())
        finally:
            os._exit(0)

    def _report(self, kind):
        ready, _, _ = select.select([self.reports], [], [], GUARD_SECONDS)
        if not ready:
            raise AssertionError(f"no '{kind}' report from the job")
        line = self.reports.readline().split()
        if not line or line[0] != kind:
            raise AssertionError(f"expected '{kind}', the job reported {line}")
        return line[1]

    def wait_until_stopped(self):
        return int(self._report("stopped"))

    def wait_until_reading(self, terminal):
        end = deadline()
        while terminal.settings()[3] & termios.ICANON:
            if time.monotonic() > end:
                raise AssertionError("keyprobe never put the terminal into its key mode")
            time.sleep(0.005)

    def finish(self):
        """(exit code, negative for the killing signal; everything printed)."""
        code = int(self._report("ended"))
        os.waitpid(self.shell, 0)
        self.shell = None
        return code, self.output.read()

    def kill(self):
        if self.shell is not None:
            for pid in (self.pid, self.shell):
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            os.waitpid(self.shell, 0)
            self.shell = None
        self.reports.close()
        self.output.close()


def wait_until_handled(pid, sig):
    """Until the signal is no longer pending and the process sleeps again, its handler done."""
    end = deadline()
    bit = 1 << (sig - 1)
    while True:
        with open(f"/proc/{pid}/status") as status:
            fields = dict(line.split(":", 1) for line in status)
        pending = int(fields["SigPnd"], 16) | int(fields["ShdPnd"], 16)
        if not pending & bit and fields["State"].split()[0] == "S":
            return
        if time.monotonic() > end:
            raise AssertionError(f"signal {sig} was never handled")
        time.sleep(0.001)


def stty_all(terminal):
    """What `stty -a` shows for the terminal."""
    return subprocess.run(["stty", "-a"], stdin=terminal.slave, capture_output=True, check=True).stdout


class KeyprobeTest(unittest.TestCase):
    def terminal(self, controlling=True):
        terminal = Terminal()
        terminal.controlling = controlling
        self.addCleanup(terminal.close)
        return terminal

    def start(self, terminal=None, stdin=None, args=(), ignore_hangup=False):
        if stdin is None:
            stdin = terminal.slave if terminal is not None else os.devnull
        run = Run(terminal, stdin, args, ignore_hangup)
        self.addCleanup(run.kill)
        return run

    def stdin_file(self, content):
        handle = tempfile.NamedTemporaryFile(prefix="keyprobe-stdin-")
        self.addCleanup(handle.close)
        handle.write(content)
        handle.flush()
        return handle.name

    def assert_finished(self, terminal, run, code):
        """Ended with this code, printed nothing, left the terminal as it found it."""
        self.assertEqual(run.finish(), (code, b""))
        self.assertEqual(terminal.settings(), terminal.original)
        self.assertEqual(terminal.shown(), b"", "nothing echoed or written to the terminal")


# (case, typed once keyprobe waits, exit code, left unread for the shell)
KEYS = [
    ("escape", ESC, 27, b""),
    ("letter", b"a", 0, b""),
    ("enter", b"\r", 0, b""),
    ("digit", b"7", 0, b""),
    ("ctrl+c is a key, not a signal", b"\x03", 0, b""),
    ("ctrl+s is a key, not flow control", b"\x13", 0, b""),
    ("cursor up", b"\x1b[A", 0, b""),
    ("f1", b"\x1bOP", 0, b""),
    ("f5", b"\x1b[15~", 0, b""),
    ("alt+a", b"\x1ba", 0, b""),
    ("utf-8 character", "é".encode(), 0, b""),
    ("only the first of two keys", b"ab", 0, b"b"),
    ("only the cursor key, not the letter after it", b"\x1b[Ax", 0, b"x"),
]


class Keys(KeyprobeTest):
    def test_keys(self):
        for name, typed, code, left in KEYS:
            with self.subTest(name):
                terminal = self.terminal()
                run = self.start(terminal)
                run.wait_until_reading(terminal)
                terminal.type(typed)
                self.assert_finished(terminal, run, code)
                self.assertEqual(terminal.unread_input(), left)


# (case, typed before keyprobe starts, exit code)
TYPED_BEFORE_START = [
    ("escape", ESC, 27),
    ("letter", b"a", 0),
    ("cursor up", b"\x1b[A", 0),
]


class TypedBeforeStart(KeyprobeTest):
    def test_waiting_key_is_taken(self):
        for name, typed, code in TYPED_BEFORE_START:
            with self.subTest(name):
                terminal = self.terminal()
                terminal.type(typed)
                # Its echo proves the terminal holds the key before keyprobe starts.
                terminal.read_output_until(echo_of(typed))
                run = self.start(terminal)
                self.assert_finished(terminal, run, code)
                self.assertEqual(terminal.unread_input(), b"")


# (case, standard input's content or None for the terminal, arguments, key typed, exit code)
ISOLATION = [
    ("stdin from a file holding a lone escape", ESC, (), b"a", 0),
    ("stdin from a file holding escape and letters", b"\x1bxyz\n", (), ESC, 27),
    ("wildcard and option arguments", None, ("*", "*.txt", "?", "[a-z]*", "--help", "-"), ESC, 27),
]


class Isolation(KeyprobeTest):
    def test_reads_only_the_terminal(self):
        for name, content, args, typed, code in ISOLATION:
            with self.subTest(name):
                terminal = self.terminal()
                stdin = None if content is None else self.stdin_file(content)
                run = self.start(terminal, stdin=stdin, args=args)
                run.wait_until_reading(terminal)
                terminal.type(typed)
                self.assert_finished(terminal, run, code)


# Every signal whose default action ends the process, but SIGKILL, which
# nothing can catch; the C library keeps the real-time signals below SIGRTMIN
# for itself, and they are not valid signals here.
NOT_ENDING = {
    signal.SIGKILL,
    signal.SIGSTOP, signal.SIGTSTP, signal.SIGTTIN, signal.SIGTTOU,  # stop
    signal.SIGCONT,
    signal.SIGCHLD, signal.SIGURG, signal.SIGWINCH,  # ignored by default
}
ENDING = sorted(signal.valid_signals() - NOT_ENDING)


class Signals(KeyprobeTest):
    def test_every_ending_signal_while_waiting_restores_terminal(self):
        for sig in ENDING:
            with self.subTest(signal.Signals(sig).name if sig in signal.Signals._value2member_map_ else sig):
                terminal = self.terminal()
                before = stty_all(terminal)
                run = self.start(terminal)
                run.wait_until_reading(terminal)
                os.kill(run.pid, sig)
                # Still ended by the signal itself, as its caller expects.
                self.assert_finished(terminal, run, -sig)
                self.assertEqual(stty_all(terminal), before)

    @unittest.skipIf(
        os.environ.get("KEYPROBE_UNDER_THREAD_SANITIZER"),
        "under ThreadSanitizer the stop and continue handlers do not run while keyprobe waits for a key",
    )
    def test_stop_and_continue(self):
        # SIGTSTP gives the terminal back before stopping; SIGSTOP cannot be
        # caught, and the shell restores the terminal itself. Either way the
        # key mode is taken again on SIGCONT.
        for stop in (signal.SIGTSTP, signal.SIGSTOP):
            with self.subTest(stop.name):
                terminal = self.terminal()
                before = stty_all(terminal)
                job = Job(terminal)
                self.addCleanup(job.kill)
                job.wait_until_reading(terminal)
                os.kill(job.pid, stop)
                self.assertEqual(job.wait_until_stopped(), stop)
                if stop == signal.SIGSTOP:
                    termios.tcsetattr(terminal.slave, termios.TCSANOW, terminal.original)
                self.assertEqual(stty_all(terminal), before)
                os.kill(job.pid, signal.SIGCONT)
                job.wait_until_reading(terminal)
                terminal.type(ESC)
                self.assertEqual(job.finish(), (27, b""))
                self.assertEqual(stty_all(terminal), before)
                self.assertEqual(terminal.shown(), b"", "nothing echoed or written to the terminal")

    def test_stop_that_the_system_discards(self):
        # Started on its own, keyprobe's process group has no parent in its
        # session to continue it, so the system does not stop it: it takes its
        # key mode again at once and goes on waiting.
        terminal = self.terminal()
        run = self.start(terminal)
        run.wait_until_reading(terminal)
        os.kill(run.pid, signal.SIGTSTP)
        wait_until_handled(run.pid, signal.SIGTSTP)
        run.wait_until_reading(terminal)
        terminal.type(ESC)
        self.assert_finished(terminal, run, 27)


class NoTerminal(KeyprobeTest):
    def test_without_controlling_terminal(self):
        run = self.start(stdin=os.devnull)
        self.assertEqual(run.finish(), (0, b""))

    def test_terminal_on_stdin_that_is_not_controlling(self):
        terminal = self.terminal(controlling=False)
        terminal.type(ESC)
        terminal.read_output_until(echo_of(ESC))
        run = self.start(terminal)
        self.assertEqual(run.finish(), (0, b""))
        self.assertEqual(terminal.unread_input(), ESC, "standard input must not be read")

    def test_terminal_hung_up_while_waiting(self):
        # With SIGHUP ignored, as under nohup, losing the terminal is a read error: status 0.
        terminal = self.terminal()
        run = self.start(terminal, ignore_hangup=True)
        run.wait_until_reading(terminal)
        terminal.hang_up()
        self.assertEqual(run.finish(), (0, b""))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    KEYPROBE = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0], *sys.argv[2:]], verbosity=2)
