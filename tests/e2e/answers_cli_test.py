#!/usr/bin/env python3
"""quizzel-answers, run as a sysop runs it, on answers files written by hand as the door writes
them: the CSV read back by Python's csv module and the JSON by its json module, a board's
QUIZZEL.CNF, the notes and exit codes for files that are no answers file or are torn, a file
that nodes append to while it is read, the bookmark of `new`, and the summary page opened in a
real headless Chromium, its screenshot checked for the bars.

    answers_cli_test.py BINARY [unittest arguments, e.g. a TestCase name]
"""
import csv
import fcntl
import io
import json
import os
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zlib

BINARY = None
SEP = b"*" * 62 + b"\r\n"


def record(from_line, pairs):
    """One record as the door appends it: CP437 bytes, CR LF."""
    out = SEP + b"From: " + from_line + b"\r\n"
    for q, a in pairs:
        out += b"Q: " + q + b"\r\nA: " + a + b"\r\n"
    return out


# The hand-written files: one record, several (one of a caller with accents and line drawing,
# one of an older script's questions), a torn one.
ONE = record(b"JOHN SMITH, 04-01-91 (14:07)", [(b"What is your phone number?", b"555-1234"), (b"How did you hear about us?", b"a friend")])
ACCENTS = record(b"J\x82R\x93ME \x90MILE, 12-31-25 (23:59)",
                 [(b"What is your phone number?", b"+33 1 23"), (b"How did you hear about us?", b"\xc9\xcd\xcd\xbb la \"BBS\", \x82t\x82")])
OLDER = record(b"OLD TIMER, 06-15-89 (09:30)", [(b"What is your phone number?", b"555-0000"), (b"Your modem?", b"2400, of course")])
TORN = SEP + b"From: CUT SHORT, 01-01-92 (10:00)\r\nQ: What is your phone number?\r\nQ: How did you hear about us?\r\nA: glued"
MANY = ONE + ACCENTS + OLDER


def run(*args, stdin=None, env=None, timeout=120):
    full_env = dict(os.environ)
    full_env.update(env or {})
    p = subprocess.run([BINARY, *args], input=stdin, capture_output=True, env=full_env, timeout=timeout)
    return p.returncode, p.stdout.decode("utf-8"), p.stderr.decode("utf-8")


class Files(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="quizzel-answers-")
        self.state = os.path.join(self.dir, "state")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def write(self, name, data):
        path = os.path.join(self.dir, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def answers(self, *args, timeout=120):
        return run(*args, env={"XDG_STATE_HOME": self.state}, timeout=timeout)


class ReadBack(Files):
    def test_csv_read_back_by_the_csv_module(self):
        path = self.write("ANSWERS.TXT", MANY)
        code, out, err = self.answers("export", "--csv", path)
        self.assertEqual((code, err), (0, ""))
        self.assertIn("\r\n", out)
        rows = list(csv.reader(io.StringIO(out, newline="")))
        self.assertEqual(rows[0], ["record", "caller", "date", "What is your phone number?", "How did you hear about us?", "Your modem?"])
        self.assertEqual(rows[1], ["1", "JOHN SMITH", "1991-04-01T14:07", "555-1234", "a friend", ""])
        # Accents and line drawing in UTF-8; a phone number a spreadsheet would take as a formula kept as text.
        self.assertEqual(rows[2], ["2", "JéRôME ÉMILE", "2025-12-31T23:59", "'+33 1 23", "╔══╗ la \"BBS\", été", ""])
        # The older script's question in a column of its own.
        self.assertEqual(rows[3], ["3", "OLD TIMER", "1989-06-15T09:30", "555-0000", "", "2400, of course"])
        code, raw, _ = self.answers("export", "--csv", "--raw", path)
        self.assertEqual(list(csv.reader(io.StringIO(raw, newline="")))[2][3], "+33 1 23")

    def test_json_read_back_by_the_json_module(self):
        path = self.write("ANSWERS.TXT", MANY + TORN)
        code, out, err = self.answers("export", "--json", path)
        self.assertEqual(code, 0)
        records = json.loads(out)
        self.assertEqual([r["record"] for r in records], [1, 2, 3])
        self.assertEqual(records[1]["caller"], "JéRôME ÉMILE")
        self.assertEqual(records[1]["date"], "2025-12-31T23:59")
        self.assertEqual(records[1]["answers"][1], {"question": "How did you hear about us?", "answer": "╔══╗ la \"BBS\", été"})
        self.assertEqual([a["question"] for a in records[2]["answers"]], ["What is your phone number?", "Your modem?"])
        self.assertIn(":19: the last record is not whole", err)

    def test_list_and_show(self):
        path = self.write("ANSWERS.TXT", MANY)
        code, out, err = self.answers("list", path)
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(out.splitlines(), [
            "     1  JOHN SMITH                      1991-04-01 14:07  2 questions, 2 answered",
            "     2  JéRôME ÉMILE                    2025-12-31 23:59  2 questions, 2 answered",
            "     3  OLD TIMER                       1989-06-15 09:30  2 questions, 2 answered",
        ])
        code, out, _ = self.answers("list", "--name", "émile", path)
        self.assertEqual([l.split()[0] for l in out.splitlines()], ["2"])
        code, out, _ = self.answers("list", "--since", "1990-01-01", "--until", "12-31-99", path)
        self.assertEqual([l.split()[0] for l in out.splitlines()], ["1"])
        code, out, _ = self.answers("show", "2", path)
        self.assertEqual(out, "Record 2 (line 7)\nFrom: JéRôME ÉMILE, 12-31-25 (23:59)\nQ: What is your phone number?\n"
                              "A: +33 1 23\nQ: How did you hear about us?\nA: ╔══╗ la \"BBS\", été\n")
        code, out, _ = self.answers("show", "--name", "m", path)
        self.assertEqual(out.count("Record "), 3)

    def test_standard_input(self):
        code, out, _ = run("export", "--csv", "-", stdin=ONE)
        self.assertEqual(code, 0)
        self.assertEqual(list(csv.reader(io.StringIO(out, newline="")))[1][1], "JOHN SMITH")


class Faults(Files):
    def test_torn_records_are_said_with_their_lines_and_the_rest_is_read(self):
        glued = SEP + b"From: A, 01-01-91 (10:00)\r\nQ: Do you run a bo" + ONE
        path = self.write("ANSWERS.TXT", b"stray text\r\n" + glued + ACCENTS)
        code, out, err = self.answers("list", path)
        self.assertEqual(code, 0)
        self.assertEqual([l.split()[0] for l in out.splitlines()], ["1", "2", "3"])
        self.assertEqual(err.splitlines(), [
            f"quizzel-answers: {path}:1: not part of a record (no line of 62 asterisks before it)",
            f"quizzel-answers: {path}:4: record 1 was cut short: the next record begins on the same line",
            f"quizzel-answers: {path}:4: record 1: the question has no answer after it (cut short?)",
        ])

    def test_exit_codes(self):
        answers = self.write("ANSWERS.TXT", ONE)
        text = self.write("README", b"not answers\r\nat all\r\n")
        empty = self.write("EMPTY.TXT", b"")
        # Text with no line end at all (one huge line, a file cut short) is no answers file either.
        one_line = self.write("ONE.LINE", b"x" * 3_000_000)
        fifo = os.path.join(self.dir, "FIFO")
        os.mkfifo(fifo)
        before = os.stat(answers)
        cases = [
            (["list", text], 65, "not an answers file"),
            (["list", os.path.join(self.dir, "NONE.TXT")], 66, "no such file"),
            (["list", self.dir], 66, "not a regular file"),
            (["list", fifo], 66, "not a regular file"),
            (["new", "--peek", fifo], 66, "not a regular file"),
            (["list", one_line], 65, "not an answers file"),
            (["show", "9", answers], 1, "no record 9 in"),
            (["show", "--name", "nobody", answers], 1, "no record of a caller named like nobody"),
            (["lsit", answers], 64, "unknown command lsit"),
            (["summary", "--html", os.path.join(self.dir, "no", "such", "x.html"), answers], 73, "x.html"),
            (["list", empty], 0, ""),
        ]
        for args, code, said in cases:
            with self.subTest(args=args):
                got, _, err = self.answers(*args, timeout=20)
                self.assertEqual(got, code)
                self.assertIn(said, err)
        after = os.stat(answers)
        self.assertEqual((before.st_mtime_ns, before.st_size), (after.st_mtime_ns, after.st_size))

    def test_the_answers_file_is_never_written_over(self):
        # The bookmark or the page named as the answers file itself (a slip of the sysop's),
        # by its own path or by another name for it: refused before anything is written.
        answers = self.write("QUIZ/ANSWERS.TXT", ONE + ACCENTS)
        other_name = os.path.join(self.dir, "same.txt")
        os.link(answers, other_name)
        for args in (["new", "--bookmark", answers, answers], ["new", "--bookmark", other_name, answers],
                     ["summary", "--html", answers, answers], ["summary", "--html", other_name, answers]):
            with self.subTest(args=args):
                code, out, err = self.answers(*args)
                self.assertEqual((code, out), (64, ""))
                self.assertIn("is the answers file itself", err)
                with open(answers, "rb") as f:
                    self.assertEqual(f.read(), ONE + ACCENTS)
                self.assertTrue(os.path.samefile(answers, other_name))

    def test_the_page_goes_where_its_name_leads(self):
        # As other tools write a file they are given: through a link to the file it names (a
        # page the web server shows), into a FIFO as it stands (a reader waiting there).
        answers = self.write("ANSWERS.TXT", ONE + ACCENTS)
        page = self.write("www/summary.html", b"old page")
        link = os.path.join(self.dir, "summary.html")
        os.symlink(page, link)
        code, _, err = self.answers("summary", "--html", link, answers)
        self.assertEqual((code, err), (0, ""))
        self.assertTrue(os.path.islink(link))
        with open(page, "rb") as f:
            self.assertTrue(f.read().startswith(b"<!DOCTYPE html>"))

        fifo = os.path.join(self.dir, "page.fifo")
        os.mkfifo(fifo)
        got = []
        reader = threading.Thread(target=lambda: got.append(open(fifo, "rb").read()), daemon=True)
        reader.start()
        code, _, err = self.answers("summary", "--html", fifo, answers, timeout=20)
        reader.join(timeout=20)
        self.assertEqual((code, err), (0, ""))
        self.assertTrue(stat.S_ISFIFO(os.lstat(fifo).st_mode))
        self.assertTrue(got and got[0].startswith(b"<!DOCTYPE html>"))

    def test_output_that_cannot_be_written(self):
        # Large enough that the exports hand pieces of a megabyte straight to the file.
        path = self.write("ANSWERS.TXT", ONE * 30000)
        for args in (["list"], ["export", "--csv"], ["export", "--json"]):
            with self.subTest(args=args), open("/dev/full", "wb") as full:
                p = subprocess.run([BINARY, *args, path], stdout=full, stderr=subprocess.PIPE, timeout=120)
                self.assertEqual(p.returncode, 74)
                self.assertIn(b"the output could not be written", p.stderr)

    def test_help_and_version(self):
        code, out, err = run("--help")
        self.assertEqual((code, err), (0, ""))
        self.assertTrue(out.startswith("usage: quizzel-answers COMMAND"))
        code, out, _ = run("--version")
        self.assertEqual(code, 0)
        self.assertRegex(out, r"^quizzel-answers \d+(\.\d+)+\n$")


class Board(Files):
    def board(self, cnf, script=None):
        self.write("quizzel.cnf", cnf)  # the door finds its files in any case
        if script is not None:
            self.write("quiz/sample.quz", script)
        return self.dir

    def test_the_answers_file_of_a_board(self):
        script = b"h1\r\nh2\r\nh3\r\nh4\r\nh5\r\n;info\r\n\\?\r\nWhat is your phone number?\r\nHow did you hear about us?\r\n"
        self.write("quiz/answers.txt", ONE + record(b"LONG, 01-01-90 (10:00)", [(b"a", b"1"), (b"b", b"2"), (b"c", b"3")]))
        # The names as the door takes them: blanks and control characters after them are no part of them.
        for cnf in (b"INTERRUPT\r\nC:\\QUIZ\\SAMPLE.QUZ\r\nC:\\QUIZ\\ANSWERS.TXT\r\n20\r\n",
                    b"INTERRUPT\r\nC:\\QUIZ\\SAMPLE.QUZ  \r\nC:\\QUIZ\\ANSWERS.TXT \t\r\n20\r\n"):
            with self.subTest(cnf=cnf):
                board = self.board(cnf, script)
                code, out, err = self.answers("list", "--board", board)
                self.assertEqual(code, 0)
                self.assertEqual(len(out.splitlines()), 2)
                path = os.path.join(board, "quiz", "answers.txt")
                self.assertEqual(err, f"quizzel-answers: {path}:7: record 2 holds 3 questions, the script only 2 (an older script's record?)\n")

    def test_what_the_board_refuses(self):
        cases = [
            (b"I\r\nC:\\S\r\nD:\\ANSWERS.TXT\r\n", "line 3: D:\\ANSWERS.TXT is on drive D:, not on the board"),
            (b"I\r\nC:\\S\r\n", "line 3 names no answers file"),
        ]
        for cnf, said in cases:
            with self.subTest(cnf=cnf):
                code, _, err = self.answers("list", "--board", self.board(cnf))
                self.assertEqual(code, 78)
                self.assertIn(said, err)
        # A .. stops at the board's top, as the door's does: the file is the board's own.
        self.write("etc/passwd", ONE)
        code, out, _ = self.answers("list", "--board", self.board(b"I\r\nC:\\S\r\nC:\\..\\..\\etc\\passwd\r\n"))
        self.assertEqual(code, 0)
        self.assertIn("JOHN SMITH", out)
        os.remove(os.path.join(self.dir, "quizzel.cnf"))
        code, _, err = self.answers("list", "--board", self.dir)
        self.assertEqual(code, 78)
        self.assertIn("QUIZZEL.CNF: no such file", err)


class Bookmark(Files):
    def test_new_shows_what_came_since_and_notices_a_replaced_file(self):
        path = self.write("ANSWERS.TXT", ONE)
        code, out, err = self.answers("new", path)
        self.assertEqual((code, out.count("Record "), err), (0, 1, ""))
        code, out, err = self.answers("new", path)
        self.assertEqual((code, out), (0, ""))
        self.assertIn("no new records", err)

        with open(path, "ab") as f:
            f.write(ACCENTS + OLDER)
        code, out, _ = self.answers("new", "--peek", path)
        self.assertEqual([l for l in out.splitlines() if l.startswith("Record")], ["Record 2 (line 7)", "Record 3 (line 13)"])
        code, out, _ = self.answers("new", path)
        self.assertEqual(out.count("Record "), 2)

        # Replaced by another file as long: the bookmark no longer fits, and every record is new.
        self.write("ANSWERS.TXT", OLDER + ACCENTS + ONE)
        code, out, err = self.answers("new", path)
        self.assertEqual((code, out.count("Record ")), (0, 3))
        self.assertIn("is not as new last read it", err)
        # Cut to less than the bookmark's offset.
        self.write("ANSWERS.TXT", ONE)
        code, out, err = self.answers("new", path)
        self.assertEqual(out.count("Record "), 1)
        self.assertIn("is shorter than when new last read it", err)

    def test_a_bookmark_edited_by_hand_is_noticed_not_misread(self):
        path = self.write("ANSWERS.TXT", ONE + ACCENTS + OLDER)
        bookmark = os.path.join(self.dir, "mark")
        self.assertEqual(self.answers("new", "--bookmark", bookmark, path)[0], 0)
        with open(bookmark) as f:
            saved = dict(l.split("=", 1) for l in f.read().splitlines() if "=" in l)
        mid_record = len(ONE) + 70
        cases = [
            # a check of no bytes (it always covers the 4096 before the offset, or all there are)
            ({"offset": str(mid_record), "check": "0:cbf29ce484222325"}, "is not as new last read it"),
            # numbers no file of that offset can have
            ({"records": "9223372036854775807"}, "records does not fit"),
            ({"line": "9223372036854775807"}, "line does not fit"),
        ]
        for edit, said in cases:
            with self.subTest(edit=edit):
                settings = dict(saved, **edit)
                with open(bookmark, "w") as f:
                    f.write("".join(f"{k}={v}\n" for k, v in settings.items()))
                code, out, err = self.answers("new", "--peek", "--bookmark", bookmark, path)
                self.assertEqual(code, 0)
                self.assertIn(said, err)
                self.assertIn("every record counts as new", err)
                self.assertEqual([l for l in out.splitlines() if l.startswith("Record ")],
                                 ["Record 1 (line 1)", "Record 2 (line 7)", "Record 3 (line 13)"])

    def test_a_record_being_written_is_shown_once_it_is_whole(self):
        path = self.write("ANSWERS.TXT", ONE + ACCENTS[:100])
        code, out, err = self.answers("new", path)
        self.assertEqual(out.count("Record "), 1)
        self.assertIn(":7: the last record is not whole", err)
        with open(path, "ab") as f:
            f.write(ACCENTS[100:])
        code, out, err = self.answers("new", path)
        self.assertEqual((out.splitlines()[0], err), ("Record 2 (line 7)", ""))


def node_appends(path, count, stop):
    """A node appending records as the door does: the whole file locked, the record in pieces."""
    with open(path, "ab") as f:
        for i in range(count):
            if stop.is_set():
                return
            rec = record(b"NODE CALLER %d, 01-01-91 (10:00)" % i, [(b"One?", b"y"), (b"Two?", b"n"), (b"Three?", b"%d" % i)])
            fcntl.lockf(f, fcntl.LOCK_EX)
            for at in range(0, len(rec), 40):
                f.write(rec[at:at + 40])
                f.flush()
                time.sleep(0.001)
            fcntl.lockf(f, fcntl.LOCK_UN)
            time.sleep(0.002)  # the next caller's record comes later


def lists_while_appended(test, prefill, count, *options):
    """`list` again and again while a node appends `count` records to a file of `prefill` (records of
    three questions, all answered): every reading numbers its records one after another, each whole,
    and the last reading has them all."""
    path = test.write("ANSWERS.TXT", prefill)
    before = prefill.count(SEP)
    stop = threading.Event()
    writer = threading.Thread(target=node_appends, args=(path, count, stop))
    writer.start()
    try:
        readings = 0
        while writer.is_alive() or readings == 0:
            code, out, err = test.answers("list", *options, path)
            test.assertEqual((code, err), (0, ""))
            lines = out.splitlines()
            test.assertEqual([int(l.split()[0]) for l in lines], list(range(1, len(lines) + 1)))
            for l in lines:
                test.assertTrue(l.endswith("3 questions, 3 answered"), l)
            readings += 1
    finally:
        stop.set()
        writer.join()
    code, out, _ = test.answers("list", *options, path)
    test.assertEqual(len(out.splitlines()), before + count)
    test.assertGreater(readings, 1)


class Appending(Files):
    def test_a_file_appended_to_while_it_is_read(self):
        lists_while_appended(self, b"", 300)

    def test_a_lock_held_for_good_is_waited_for_then_read_past(self):
        path = self.write("ANSWERS.TXT", ONE)
        with open(path, "ab") as f:
            fcntl.lockf(f, fcntl.LOCK_EX)
            started = time.monotonic()
            code, out, err = self.answers("list", path)
            waited = time.monotonic() - started
        self.assertEqual((code, len(out.splitlines())), (0, 1))
        self.assertIn("another program held the file locked for 3 s: it is read as it stands", err)
        self.assertGreater(waited, 2)

    def test_the_wait_for_a_lock_ends_with_the_alarm_blocked(self):
        # Started by a program that blocks SIGALRM (the mask is inherited across exec): the
        # wait still ends.
        path = self.write("ANSWERS.TXT", ONE)
        with open(path, "ab") as f:
            fcntl.lockf(f, fcntl.LOCK_EX)
            p = subprocess.run([BINARY, "list", path], capture_output=True, timeout=30,
                               preexec_fn=lambda: signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGALRM]))
        self.assertEqual((p.returncode, len(p.stdout.splitlines())), (0, 1))
        self.assertIn(b"another program held the file locked for 3 s", p.stderr)


# ---- A large file, read by several threads ----------------------------------------------------------

def large_file(records):
    """Records of two scripts with accents and formula-like answers, every 97th torn and glued onto the
    next, text between records, a record without its From: line, and a torn last one: over 4 MB, so that
    the commands read it with several threads."""
    stars = b"*" * 62
    out = [b"a line before the first record\r\n"]
    for i in range(records):
        answers = [(b"What is your phone number?", b"=555-%04d" % i), (b"How did you hear about us?", b"a friend, \"%d\" \x82t\x82" % i)]
        if i % 5 == 0:
            answers.append((b"Your modem?", b"2400"))
        rec = record(b"CALLER %d, %02d-%02d-%02d (10:%02d)" % (i, i % 12 + 1, i % 28 + 1, i % 100, i % 60), answers)
        if i % 97 == 0:
            rec = rec[:rec.rindex(b"\r\nA: ")] + b"\r\nA: cut sh"  # the next record glued onto it
        elif i % 89 == 0:
            rec += b"text" + stars + b"\r\nnot a From: line\r\n"
        elif i % 83 == 0 and (i - 1) % 97 != 0:  # (after a torn record, no From: line would leave it unglued)
            rec = SEP + rec[rec.index(b"\r\nQ: ") + 2:]
        out.append(rec)
    out.append(SEP + b"From: STILL WRITING, 01-01-91 (10:00)\r\nQ: One?\r\n")
    return b"".join(out)


class Threads(Files):
    def test_a_large_file_reads_the_same_with_any_number_of_threads(self):
        data = large_file(40000)
        self.assertGreater(len(data), 4 << 20)
        path = self.write("ANSWERS.TXT", data)
        commands = [["list"], ["export", "--csv"], ["export", "--json"], ["export", "--csv", "--raw", "--name", "caller 1"],
                    ["list", "--since", "1990-01-01"]]
        for command in commands:
            with self.subTest(command=command):
                one = self.answers(*command, "--threads", "1", path)
                self.assertEqual(one[0], 0)
                self.assertIn("the next record begins on the same line", one[2])
                self.assertIn("more notes left out", one[2])
                for threads in ([], ["--threads", "3"], ["--threads", "8"]):
                    self.assertEqual(self.answers(*command, *threads, path), one, threads)
        code, out, _ = self.answers("export", "--csv", path)
        rows = list(csv.reader(io.StringIO(out, newline="")))
        self.assertEqual(rows[0][3:], ["What is your phone number?", "How did you hear about us?", "Your modem?"])
        self.assertEqual(len(rows), 40001)
        self.assertEqual(rows[2][3:5], ["'=555-0001", 'a friend, "1" été'])
        code, out, _ = self.answers("export", "--json", path)
        records = json.loads(out)
        self.assertEqual([r["record"] for r in records], list(range(1, 40001)))

    def test_a_large_file_appended_to_while_it_is_read(self):
        prefill = b"".join(record(b"EARLIER CALLER %d, 01-01-91 (10:00)" % i, [(b"One?", b"y"), (b"Two?", b"n"), (b"Three?", b"%d" % i)])
                           for i in range(60000))
        self.assertGreater(len(prefill), 4 << 20)
        lists_while_appended(self, prefill, 200, "--threads", "4")


# ---- The summary page in a real browser ---------------------------------------------------------

BAR = (0x1F, 0x6F, 0xEB)
REST_BAR = (0x8C, 0x95, 0x9F)


def png_pixels(data):
    """Width, height and rows of (r, g, b) of an 8-bit RGB or RGBA PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    assert depth == 8 and colour in (2, 6), (depth, colour)
    step = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * step
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - step] if x >= step else 0
            b = previous[x]
            c = previous[x - step] if x >= step else 0
            if kind == 1:
                line[x] = (line[x] + a) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + b) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append([tuple(line[i:i + 3]) for i in range(0, stride, step)])
        previous = line
    return width, height, rows


def bars(rows):
    """The bars top to bottom: (colour, width in pixels) of each run of rows holding one."""
    found, inside = [], False
    for row in rows:
        run = None
        for colour in (BAR, REST_BAR):
            n = sum(1 for p in row if p == colour)
            if n:
                run = (colour, n)
        if run and not inside:
            found.append(run)
        inside = run is not None
    return found


def chromium():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    return os.environ.get("CHROMIUM")


class SummaryPage(Files):
    def test_the_bars_are_drawn_in_a_real_browser(self):
        browser = chromium()
        if not browser:
            self.skipTest("no chromium")
        file = b"".join(record(b"C%d, 01-01-91 (10:00)" % i, [(b"Modem?", m), (b"Year?", y)])
                        for i, (m, y) in enumerate([(b"Y", b"1991"), (b"y", b"1989"), (b"Y ", b"1991"), (b"N", b"1990")]))
        path = self.write("ANSWERS.TXT", file)
        page = os.path.join(self.dir, "summary.html")
        code, _, err = self.answers("summary", "--top", "2", "--html", page, path)
        self.assertEqual((code, err), (0, ""))

        shot = os.path.join(self.dir, "shot.png")
        pdf = os.path.join(self.dir, "summary.pdf")
        flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--user-data-dir=" + os.path.join(self.dir, "profile"),
                 "--force-device-scale-factor=1", "--hide-scrollbars", "--window-size=900,900"]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            flags.append("--no-sandbox")
        url = "file://" + page
        for extra in (["--screenshot=" + shot], ["--print-to-pdf=" + pdf, "--no-pdf-header-footer"]):
            subprocess.run([browser, *flags, *extra, url], capture_output=True, timeout=120, cwd=self.dir)
        self.assertTrue(os.path.exists(shot), "chromium made no screenshot")
        with open(shot, "rb") as f:
            _, _, rows = png_pixels(f.read())
        # Modem: Y (3 of 4, its spellings counted as one) and N; Year: 1991 twice, 1989, the rest (1990) grey.
        got = bars(rows)
        self.assertEqual([c for c, _ in got], [BAR, BAR, BAR, BAR, REST_BAR], got)
        self.assertEqual([w for _, w in got], [225, 75, 150, 75, 75], got)
        with open(pdf, "rb") as f:
            self.assertEqual(f.read(5), b"%PDF-")


if __name__ == "__main__":
    BINARY = sys.argv.pop(1)
    unittest.main(verbosity=2)
