#!/usr/bin/python3
"""The built workcenter as a user meets it, under Xvfb, driven by xdotool.

    workcenter_desktop.py --build BUILD_DIR [--backend embedded|hubsrvd-postgres]

embedded: a scratch demo installation of this computer (SQLite, in-process server).
hubsrvd-postgres: the same demo data in a scratch PostgreSQL database on the cluster of
TV_PG_TEST_DSN, served by hubsrvd as a separate process; exits 77 (skipped) without the variable.

The scenario logs in with a wrong password (refused: the main window never appears), then with
the right one, opens RVMI32 from the program list with the keyboard, sees its window, closes it,
logs out and leaves. Helpers (Desktop, Installation, User) are meant for longer scenarios:
typing whole documents, reading back what was saved.
"""
import argparse
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

SKIPPED = 77


class Failure(Exception):
    pass


class Desktop:
    """A private X display (Xvfb) for the shell's windows."""

    def __init__(self):
        read_fd, write_fd = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x900x24", "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        deadline = time.time() + 20
        while time.time() < deadline and not number.endswith(b"\n"):
            chunk = os.read(read_fd, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_fd)
        if not number.strip():
            self.stop()
            raise Failure("Xvfb did not start")
        self.display = ":" + number.decode().strip()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(10)


class Installation:
    """A scratch demo installation with its client folder; the demo users' passwords as printed."""

    def __init__(self, build, backend):
        self.build = build
        self.backend = backend
        self.home = tempfile.mkdtemp(prefix="wc-desktop-")
        self.passwords = {}
        self.daemon = None
        self.pg_database = None
        self.pg_dsn = None
        client = os.path.join(self.home, "client")
        os.makedirs(os.path.join(client, "MultiLanguage"))
        shutil.copytree(os.path.join(build, "share", "tarvo", "MultiLanguage", "ENG"),
                        os.path.join(client, "MultiLanguage", "ENG"))
        server_ini = os.path.join(self.home, "VeltraneS.ini")
        if backend == "embedded":
            out = self.admin(["init", "--demo", "--data-dir", self.home])
            with open(server_ini, "w") as f:
                f.write("[DBE Setting]\nMainDBType=SQLITE\nDataDir=%s\n" % self.home)
            host, port = "127.0.0.1", 211
        else:
            base = os.environ["TV_PG_TEST_DSN"]
            self.pg_database = "wcdesk%d" % os.getpid()
            self.psql(base, "CREATE DATABASE %s" % self.pg_database)
            self.pg_dsn = re.sub(r"dbname=\S+", "", base).strip() + " dbname=" + self.pg_database
            out = self.admin(["init", "--demo", "--postgres", self.pg_dsn])
            with open(server_ini, "w") as f:
                f.write("[DBE Setting]\nMainDBType=POSTGRESQL\nMainConnectString=%s\n"
                        "[Network]\nListenAddress=127.0.0.1\nLogFile=%s\n"
                        % (self.pg_dsn, os.path.join(self.home, "hubsrvd.log")))
            self.server_ini = server_ini
            self.start_daemon(0)
            # "localhost", not 127.0.0.1: the shell and the modules take that address as the
            # embedded server of this computer.
            host, port = "localhost", self.port
        for line in out.splitlines():
            m = re.match(r"^\s+(\w+)\s+(\S+)$", line)
            if m:
                self.passwords[m.group(1)] = m.group(2)
        if "admin" not in self.passwords:
            raise Failure("tarvo-admin printed no demo passwords:\n" + out)
        with open(os.path.join(client, "VeltraneC.ini"), "w") as f:
            f.write("[Server Information]\r\nComputerName=%s\r\nServerPort=%d\r\n"
                    "[CodePage]\r\nUICodePage=936\r\n[WorkCenter]\r\nCompany=DEMO\r\n" % (host, port))
        with open(os.path.join(self.home, "registry.ini"), "w") as f:
            f.write("[HKEY_LOCAL_MACHINE\\Software\\KLB\\Veltrane]\nClientPath=%s/\n" % client)
        self.env = dict(os.environ, TV_REGISTRY=os.path.join(self.home, "registry.ini"),
                        TV_SERVER_INI=server_ini, TV_DATA_DIR=self.home, TV_CODEPAGE="936",
                        QT_QPA_PLATFORM="xcb", TV_WORKCENTER_HEARTBEAT_MS="1000")

    def start_daemon(self, port):
        port_file = os.path.join(self.home, "port")
        if os.path.exists(port_file):
            os.remove(port_file)
        self.daemon = subprocess.Popen(
            [os.path.join(self.build, "bin", "hubsrvd"), "--config", self.server_ini, "--port", str(port),
             "--port-file", port_file], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: os.path.exists(port_file), 20, "hubsrvd to listen")
        self.port = int(open(port_file).read().strip())

    def kill_daemon(self):
        """The server goes away without a word, as a crashed or unplugged one does."""
        self.daemon.kill()
        self.daemon.wait(10)

    def admin(self, args):
        r = subprocess.run([os.path.join(self.build, "bin", "tarvo-admin")] + args,
                           capture_output=True, text=True, timeout=120)
        if r.returncode != 0:
            raise Failure("tarvo-admin %s failed: %s" % (" ".join(args), r.stderr))
        return r.stdout

    @staticmethod
    def psql(dsn, sql):
        r = subprocess.run(["psql", dsn, "-AtXq", "-c", sql], capture_output=True, text=True, timeout=60)
        if r.returncode != 0:
            raise Failure("psql failed: " + r.stderr)
        return r.stdout

    def query(self, sql):
        """Rows of a statement on the installation (system tables unqualified, company tables
        as DEMO.TABLE on SQLite and demo.table on PostgreSQL)."""
        if self.backend == "embedded":
            db = sqlite3.connect(os.path.join(self.home, "system.db"))
            try:
                db.execute("ATTACH DATABASE ? AS DEMO", (os.path.join(self.home, "DEMO.db"),))
                return db.execute(sql).fetchall()
            finally:
                db.close()
        out = self.psql(self.pg_dsn, "SET search_path TO demo, system; " + sql)
        return [tuple(line.split("|")) for line in out.splitlines() if line]

    def remove(self):
        if self.daemon and self.daemon.poll() is None:
            self.daemon.terminate()
            self.daemon.wait(20)
        if self.pg_database:
            try:
                self.psql(os.environ["TV_PG_TEST_DSN"], "DROP DATABASE IF EXISTS %s WITH (FORCE)" % self.pg_database)
                for role in ("_reader", "_writer"):
                    self.psql(os.environ["TV_PG_TEST_DSN"], "DROP ROLE IF EXISTS %s%s" % (self.pg_database, role))
            except Failure:
                pass
        shutil.rmtree(self.home, ignore_errors=True)


def wait_for(condition, seconds, what):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if condition():
            return
        time.sleep(0.1)
    raise Failure("timed out waiting for " + what)


class User:
    """Sits at the display and works the shell's windows with keys and clicks."""

    def __init__(self, desktop, installation):
        self.display = desktop.display
        self.installation = installation
        env = dict(installation.env, DISPLAY=self.display)
        self.log = open(os.path.join(installation.home, "workcenter.log"), "w")
        self.shell = subprocess.Popen([os.path.join(installation.build, "bin", "workcenter")], env=env,
                                      stdout=self.log, stderr=subprocess.STDOUT)

    def xdotool(self, *args, check=True):
        r = subprocess.run(["xdotool"] + list(args), env=dict(os.environ, DISPLAY=self.display),
                           capture_output=True, text=True, timeout=30)
        if check and r.returncode != 0:
            raise Failure("xdotool %s: %s" % (" ".join(args), r.stderr.strip()))
        return r.stdout

    def windows(self, name):
        """Ids of the visible windows whose title matches the regular expression."""
        out = self.xdotool("search", "--onlyvisible", "--name", name, check=False)
        return [w for w in out.split() if w]

    def visible_titles(self):
        titles = []
        for w in self.xdotool("search", "--onlyvisible", "--name", ".", check=False).split():
            titles.append(self.xdotool("getwindowname", w, check=False).strip())
        return titles

    def expect_only(self, *patterns):
        """Fails when a visible window matches none of the patterns (an error box, say)."""
        stray = [t for t in self.visible_titles() if not any(re.search(p, t) for p in patterns)]
        if stray:
            raise Failure("unexpected windows: %s" % stray)

    def wait_window(self, name, seconds=30):
        found = []
        wait_for(lambda: found.extend(self.windows(name)) or found, seconds, "a window named " + name)
        return found[0]

    def wait_no_window(self, name, seconds=15):
        wait_for(lambda: not self.windows(name), seconds, "no window named " + name)

    def focus(self, name):
        window = self.wait_window(name)
        # No window manager runs on the display: focus the window directly.
        self.xdotool("windowfocus", "--sync", window)
        time.sleep(0.2)
        return window

    def type_text(self, text):
        self.xdotool("type", "--delay", "15", text)

    def press(self, *keys):
        for key in keys:
            self.xdotool("key", key)
            time.sleep(0.1)

    def click(self, window, x, y):
        self.xdotool("mousemove", "--window", window, str(x), str(y))
        self.xdotool("click", "1")

    def log_in(self, user, password, company="DEMO"):
        window = self.focus("^" + LOGIN_TITLE + "$")
        # Into the user field (where the login window's resource puts it), over what it holds;
        # Tab selects what the next fields hold (the company comes from the settings).
        self.click(window, 200, 28)
        self.press("ctrl+a")
        self.type_text(user)
        self.press("Tab")
        self.type_text(password)
        self.press("Tab")
        self.type_text(company)
        self.press("Return")

    def log_in_again(self, password):
        """After a lost connection: user and company stay, the password field has the focus."""
        self.focus("^" + LOGIN_TITLE + "$")
        self.type_text(password)
        self.press("Return")

    def finish(self, seconds=20):
        try:
            return self.shell.wait(seconds)
        finally:
            self.log.close()

    def kill(self):
        if self.shell.poll() is None:
            self.shell.kill()
            self.shell.wait(10)
        if not self.log.closed:
            self.log.close()


LOGIN_TITLE = "登录工作中心"
MAIN_TITLE = "工作中心"


def scenario(user, installation):
    # A wrong password: the login window stays, no main window comes.
    user.log_in("admin", "not-" + installation.passwords["admin"])
    time.sleep(3)
    if user.windows("^" + MAIN_TITLE + "$"):
        raise Failure("a wrong password opened the work center")
    user.wait_window("^" + LOGIN_TITLE + "$")
    # The right one: the user field still holds the name (it is typed again over the selection).
    user.log_in("admin", installation.passwords["admin"])
    user.wait_window("^" + MAIN_TITLE + "$")
    user.wait_no_window("^" + LOGIN_TITLE + "$")
    # RVMI32 from the list: type-ahead on its code, Enter opens it.
    program_name = installation.query("SELECT MB002 FROM ADMMB WHERE MB001 = 'RVMI32'")[0][0]
    if int(installation.query("SELECT COUNT(*) FROM EQTTK")[0][0]) == 0:
        raise Failure("the demo installation holds no running-volume documents")
    user.focus("^" + MAIN_TITLE + "$")
    user.type_text("RVMI32")
    user.press("Return")
    window_name = "^" + re.escape(program_name)
    user.wait_window(window_name, 60)
    time.sleep(1)  # a message box the program might raise while it opens
    user.expect_only("^" + MAIN_TITLE + "$", window_name)
    if installation.daemon:
        # The server goes away under the open window: the shell says so and asks for a new
        # login; the program window stays open meanwhile, and after it the services answer again.
        installation.kill_daemon()
        installation.start_daemon(installation.port)
        user.wait_window("^Error$", 30)
        user.focus("^Error$")
        user.press("Return")
        user.wait_window("^" + LOGIN_TITLE + "$")
        if not user.windows(window_name):
            raise Failure("the program window went with the connection")
        user.log_in_again(installation.passwords["admin"])
        user.wait_no_window("^" + LOGIN_TITLE + "$")
        time.sleep(2)  # a heartbeat or two on the new connection
        user.expect_only("^" + MAIN_TITLE + "$", window_name)
    # Esc closes the browse window; the shell stays.
    user.focus(window_name)
    user.press("Escape")
    user.wait_no_window(window_name)
    user.wait_window("^" + MAIN_TITLE + "$")
    # Log out (Ctrl+L), then leave from the login window (Esc).
    user.focus("^" + MAIN_TITLE + "$")
    user.press("ctrl+l")
    user.wait_window("^" + LOGIN_TITLE + "$")
    user.wait_no_window("^" + MAIN_TITLE + "$")
    user.focus("^" + LOGIN_TITLE + "$")
    user.press("Escape")
    code = user.finish()
    if code != 0:
        raise Failure("workcenter ended with %d" % code)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--backend", default="embedded", choices=["embedded", "hubsrvd-postgres"])
    args = parser.parse_args()
    if args.backend != "embedded" and not os.environ.get("TV_PG_TEST_DSN"):
        print("TV_PG_TEST_DSN is not set: skipped")
        return SKIPPED
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            print(tool + " is not installed (scripts/setup-deps installs it)")
            return 1
    desktop = Desktop()
    installation = None
    user = None
    try:
        installation = Installation(os.path.abspath(args.build), args.backend)
        user = User(desktop, installation)
        scenario(user, installation)
        print("workcenter on %s: logged in, opened and closed RVMI32, logged out" % args.backend)
        return 0
    except Failure as e:
        print("FAILED: %s" % e)
        if installation:
            log = os.path.join(installation.home, "workcenter.log")
            if os.path.exists(log):
                print("--- workcenter output ---\n" + open(log, errors="replace").read())
        return 1
    finally:
        if user:
            user.kill()
        if installation:
            installation.remove()
        desktop.stop()


if __name__ == "__main__":
    sys.exit(main())
