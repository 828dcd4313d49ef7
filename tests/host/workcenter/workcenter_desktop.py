#!/usr/bin/python3
"""The built workcenter as a user meets it, under Xvfb, driven by xdotool.

    workcenter_desktop.py --build BUILD_DIR [--backend embedded|hubsrvd-postgres]

embedded: a scratch demo installation of this computer (SQLite, in-process server).
hubsrvd-postgres: the same demo data in a scratch PostgreSQL database on the cluster of
TV_PG_TEST_DSN, served by hubsrvd as a separate process; exits 77 (skipped) without the variable.

The scenario logs in with a wrong password (refused: the main window never appears), then with
the right one, opens RVMI32 from the program list with the keyboard, enters a document of two
equipment lines with the keyboard and the look-up window, saves it and prints it to PDF (its
text read back with pdftotext), follows the first line's equipment link with Ctrl+click into the
equipment master (EQTI01) and closes that, closes the window, opens the program again, goes to the document
and prints it again, closes it, logs out and leaves.
"""
import argparse
import os
import re
import shutil
import signal
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time
import zlib

SKIPPED = 77


class Failure(Exception):
    pass


class Desktop:
    """A private X display (Xvfb) for the shell's windows."""

    def __init__(self):
        read_fd, write_fd = os.pipe()
        # The screen is also kept in a file, so a failing scenario leaves a picture of it.
        self.fbdir = tempfile.mkdtemp(prefix="wc-screen-")
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x900x24", "-nolisten", "tcp",
             "-fbdir", self.fbdir],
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

    def save_picture(self, path):
        """The screen as PNG (the frame buffer file is XWD: a header, then 32-bit pixels)."""
        data = open(os.path.join(self.fbdir, "Xvfb_screen0"), "rb").read()
        h = struct.unpack(">25I", data[:100])
        header, width, height, bytes_per_line, colours = h[0], h[4], h[5], h[12], h[19]
        start = header + colours * 12
        rows = bytearray()
        for y in range(height):
            line = data[start + y * bytes_per_line:start + y * bytes_per_line + width * 4]
            rows += b"\x00"
            pixels = bytearray(width * 3)
            pixels[0::3], pixels[1::3], pixels[2::3] = line[2::4], line[1::4], line[0::4]
            rows += pixels

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                    + chunk(b"IDAT", zlib.compress(bytes(rows))) + chunk(b"IEND", b""))

    def underlines(self, left, top, width, height, colour=(0, 0, 255), length=20):
        """Horizontal runs of at least `length` pixels of about `colour` inside the rectangle,
        as (x, y, run length), top to bottom: a link's underline drawn on the screen."""
        data = open(os.path.join(self.fbdir, "Xvfb_screen0"), "rb").read()
        h = struct.unpack(">25I", data[:100])
        header, screen_w, screen_h, bytes_per_line, colours = h[0], h[4], h[5], h[12], h[19]
        start = header + colours * 12
        runs = []
        for y in range(max(0, top), min(screen_h, top + height)):
            line = data[start + y * bytes_per_line:start + y * bytes_per_line + screen_w * 4]
            x, end = max(0, left), min(screen_w, left + width)
            run = 0
            while x <= end:
                near = x < end and all(abs(line[x * 4 + 2 - i] - colour[i]) < 48 for i in range(3))
                if near:
                    run += 1
                elif run:
                    if run >= length:
                        runs.append((x - run, y, run))
                    run = 0
                x += 1
        return runs

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(10)
        shutil.rmtree(self.fbdir, ignore_errors=True)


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
                        QT_QPA_PLATFORM="xcb", TV_WORKCENTER_HEARTBEAT_MS="1000",
                        TV_REPORT_PDF=os.path.join(self.home, "printed.pdf"))
        self.printed = self.env["TV_REPORT_PDF"]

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
        self.desktop = desktop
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

    def geometry(self, window):
        """(left, top, width, height) of a window on the screen."""
        values = dict(line.split("=", 1) for line in self.xdotool("getwindowgeometry", "--shell", window).split())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def ctrl_click_at(self, x, y):
        self.xdotool("mousemove", str(x), str(y))
        time.sleep(0.3)
        self.xdotool("keydown", "ctrl")
        try:
            self.xdotool("mousemove", str(x), str(y + 1))  # the grid arms the link under a held Ctrl
            time.sleep(0.3)
            self.xdotool("click", "1")
        finally:
            self.xdotool("keyup", "ctrl")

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
LOOKUP_TITLE = "查询窗口"
EQUIPMENT_TITLE = "设备信息维护"
REMARK = "desktop entry"
# Where Enter stops on a body line after the equipment (the cells a user walks through), and
# what is typed at some of them: the cut-off time (first line) and the period's volume.
BODY_STOPS = ["TL005", "TL006C1", "TL006C2", "TL007C1", "TL007C2", "TL008", "TL009", "TL010", "TL011",
              "TL012", "TL012C", "TL013", "TL021", "TL022", "TL023", "TL024", "TL025", "TL026", "TL027"]


def look_up(user, window_name, text):
    """F2 on the focused field: the look-up window, filtered by the text, Enter takes the row."""
    user.press("F2")
    user.focus("^" + LOOKUP_TITLE)
    time.sleep(0.5)  # the window puts the focus into its filter once shown
    user.type_text(text)
    time.sleep(1.5)  # the filter asks the server on each key
    user.press("Return")
    user.wait_no_window("^" + LOOKUP_TITLE)
    user.focus(window_name)


def printed_text(user, installation):
    """Ctrl+Shift+P prints the current document; the report program writes the PDF."""
    if os.path.exists(installation.printed):
        os.remove(installation.printed)
    user.press("ctrl+shift+p")
    wait_for(lambda: os.path.exists(installation.printed) and os.path.getsize(installation.printed) > 0, 30,
             "the printed PDF")
    time.sleep(0.5)
    r = subprocess.run(["pdftotext", "-layout", installation.printed, "-"], capture_output=True, text=True, timeout=30)
    if r.returncode != 0:
        raise Failure("pdftotext: " + r.stderr)
    return r.stdout


def enter_document(user, installation, window_name, equipment, volumes, remark=REMARK):
    """F5, the header by keys and look-ups, the lines by Enter from cell to cell, F12."""
    user.focus(window_name)
    user.press("F5")
    time.sleep(1)
    look_up(user, window_name, "R501")  # the document type numbers the document
    user.press("ctrl+a")
    user.type_text("20240520")
    user.press("Return", "Return")
    user.type_text(remark)
    user.press("Return")  # the remark is the last header field: into the lines
    for line, (code, volume) in enumerate(zip(equipment, volumes)):
        look_up(user, window_name, code)
        for stop in BODY_STOPS:
            user.press("Return")
            if stop == "TL008":
                user.type_text(volume)
            if stop == "TL007C2" and line == 0:
                user.type_text("083000")
        if line < len(equipment) - 1:
            user.press("Return")  # leaving the last cell starts the next line
    user.press("F12")
    rows = []
    wait_for(lambda: rows.extend(installation.query(
        "SELECT TK001, TK002 FROM EQTTK WHERE TK009 = '%s'" % remark)) or rows, 30, "the saved document")
    if len(rows) != 1:
        raise Failure("the document was saved %d times" % len(rows))
    doc_type, number = rows[0]
    lines = installation.query("SELECT TL004, TL008 FROM EQTTL WHERE TL001 = '%s' AND TL002 = '%s' ORDER BY TL003"
                               % (doc_type, number))
    got = [(str(a), str(int(float(b)))) for a, b in lines]
    if got != list(zip(equipment, volumes)):
        raise Failure("saved lines %s, typed %s" % (got, list(zip(equipment, volumes))))
    return number


def last_document(user, window_name):
    """Ctrl+End: the last document of the list, the newest number of the demo's type."""
    user.focus(window_name)
    user.press("ctrl+End")
    time.sleep(1)


def check_printed(text, number, equipment):
    for expected in [number] + list(equipment):
        if expected not in text:
            raise Failure("the printed document lacks %r:\n%s" % (expected, text))


def follow_equipment_link(user, desktop, window_name, equipment):
    """Ctrl+click on the first line's equipment, drawn as a link in the lines: the equipment
    master opens in the shell for that equipment (its title names the condition); Esc closes it."""
    window = user.focus(window_name)
    time.sleep(1)  # the window repaints after the print
    left, top, width, height = user.geometry(window)
    # Links are blue and underlined; the lines sit below the header, the first line on top.
    runs = [r for r in desktop.underlines(left, top + height // 3, width, height * 2 // 3 - 30) if r[1] > top + 60]
    if not runs:
        raise Failure("no link drawn in the document's lines")
    x, y, length = runs[0]
    first_rows = sorted({r[1] for r in runs})
    picture = os.path.join(user.installation.build, "screenshots", "desktop-link-%s.png" % user.installation.backend)
    os.makedirs(os.path.dirname(picture), exist_ok=True)
    desktop.save_picture(picture)
    user.ctrl_click_at(x + length // 2, y - 5)
    title = user.xdotool("getwindowname", user.wait_window("^" + EQUIPMENT_TITLE, 30)).strip()
    m = re.search(r"MJ002='([^']*)'", title)
    if not m:
        raise Failure("the equipment master opened without the link's condition: %r" % title)
    # The first underlined line is the first line, unless the current line draws its cell in the
    # selection's colours; then it is the second.
    expected = equipment[0] if len(first_rows) >= len(equipment) else None
    if m.group(1) not in equipment or (expected and m.group(1) != expected):
        raise Failure("the link opened equipment %s, the line holds %s" % (m.group(1), expected or equipment))
    user.focus("^" + EQUIPMENT_TITLE)
    user.press("Escape")
    user.wait_no_window("^" + EQUIPMENT_TITLE)
    user.focus(window_name)
    user.expect_only("^" + MAIN_TITLE + "$", window_name)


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
    equipment, volumes = ["EQ-001", "EQ-002"], ["10", "20"]
    number = enter_document(user, installation, window_name, equipment, volumes)
    # After a save the window starts the next document; Esc gives it up (nothing typed, so
    # nothing is asked), Ctrl+R reads the documents again, Ctrl+End goes to the saved one.
    time.sleep(1)
    user.focus(window_name)
    user.press("Escape")
    time.sleep(1)
    user.expect_only("^" + MAIN_TITLE + "$", window_name)
    user.press("ctrl+r")
    time.sleep(1)
    last_document(user, window_name)
    check_printed(printed_text(user, installation), number, equipment)
    follow_equipment_link(user, user.desktop, window_name, equipment)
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
        # The window goes on over the new login: a document typed in it now is saved with F12
        # (once: enter_document finds exactly one) and is the one printed below.
        # Other equipment: the first document's lines are not approved yet, which holds theirs.
        equipment, volumes = ["EQ-003", "EQ-006"], ["30", "40"]
        number = enter_document(user, installation, window_name, equipment, volumes, REMARK + " after login")
        time.sleep(1)
        user.focus(window_name)
        user.press("Escape")
        time.sleep(1)
        user.expect_only("^" + MAIN_TITLE + "$", window_name)
    # Esc closes the window; the shell stays.
    user.focus(window_name)
    user.press("Escape")
    user.wait_no_window(window_name)
    user.wait_window("^" + MAIN_TITLE + "$")
    # Opened again, the window lists the document; it is the last one, printed again.
    user.focus("^" + MAIN_TITLE + "$")
    user.type_text("RVMI32")
    user.press("Return")
    user.wait_window(window_name, 60)
    last_document(user, window_name)
    check_printed(printed_text(user, installation), number, equipment)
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
        print("workcenter on %s: logged in, entered, saved, printed, followed an equipment link, found and "
              "printed again a document in RVMI32, logged out" % args.backend)
        return 0
    except Failure as e:
        print("FAILED: %s" % e)
        picture = os.path.join(os.path.abspath(args.build), "screenshots", "desktop-%s-failed.png" % args.backend)
        try:
            os.makedirs(os.path.dirname(picture), exist_ok=True)
            desktop.save_picture(picture)
            print("the screen at the failure: " + picture)
        except (OSError, struct.error) as err:
            print("no picture of the screen: %s" % err)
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
