#!/usr/bin/env python3
"""tavro-grade as a teacher runs it: its reports read back by real readers
(JUnit by an XML parser, JSON by a JSON parser, CSV by a CSV reader), its
exit statuses, the kit's own files left alone, the same output at any number
of workers, and every example of res/examples, as source and as the HEX file
the build made of it, passing its case file.

Usage: cli_test.py TAVRO-GRADE EXAMPLES-DIR BUILT-EXAMPLES-DIR [unittest arguments]
"""
import csv
import json
import os
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

GRADE = None
EXAMPLES = None

CASES = """title = "Add with carry"
limit = 10000

[[case]]
name = "no carry"
memory = { "4100" = "12 34" }
expect.memory = { "4102" = "46 00" }
expect.ends = "stop"

[[case]]
name = "carry & <more>"
points = 2
memory = { "4100" = "9C A5" }
expect.memory = { "4102" = "41 01" }
expect.ends = "stop"
"""

RIGHT = [0x21, 0x00, 0x41, 0x7E, 0x23, 0x86, 0x23, 0x77, 0x3E, 0x00, 0xCE, 0x00, 0x23, 0x77, 0xCF]
WRONG = RIGHT[:10] + [0xC6] + RIGHT[11:]  # ADI for ACI: the carry is lost
ENDLESS = RIGHT[:14] + [0xC3, 0x0E, 0x40]


def ihex(data, address=0x4000):
    lines = []
    for i in range(0, len(data), 16):
        chunk = data[i:i + 16]
        at = address + i
        body = [len(chunk), at >> 8, at & 0xFF, 0] + chunk
        lines.append(":" + "".join("%02X" % b for b in body + [(-sum(body)) & 0xFF]))
    return "\n".join(lines + [":00000001FF"]) + "\n"


class Grade(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(prefix="tavro-grade-test-")
        self.dir = self.scratch.name
        # The kit's folder, with a user's image and log in it.
        self.kit = self.path("kit")
        os.mkdir(self.kit)
        self.write("kit/Tavro.mem", bytes(range(256)) * 256)
        self.write("kit/TavroLog.txt", "the user's log\n")
        self.write("add.toml", CASES)
        os.mkdir(self.path("class"))
        self.write("class/alice.hex", ihex(RIGHT))
        self.write("class/bob.hex", ihex(WRONG))
        self.write("class/carol.hex", ":0100000076\n")
        self.write("class/dave.bin", bytes(ENDLESS))
        self.write("class/notes.txt", "not a program")

    def tearDown(self):
        self.scratch.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, content):
        mode = "wb" if isinstance(content, bytes) else "w"
        with open(self.path(name), mode) as f:
            f.write(content)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def run_grade(self, *args):
        env = dict(os.environ, TMPDIR=self.kit)
        return subprocess.run([GRADE, *args], cwd=self.dir, env=env, capture_output=True, text=True, timeout=120)

    def test_junit_is_read_back_by_an_xml_parser(self):
        r = self.run_grade("--junit", "out.xml", "add.toml", "class")
        self.assertEqual(r.returncode, 0, r.stderr)
        root = ET.fromstring(self.read("out.xml"))
        self.assertEqual(root.tag, "testsuites")
        self.assertEqual(root.get("name"), "Add with carry")
        self.assertEqual((root.get("tests"), root.get("failures"), root.get("errors")), ("8", "3", "2"))
        suites = root.findall("testsuite")
        self.assertEqual([s.get("name") for s in suites], ["alice", "bob", "carol", "dave"])
        for s in suites:
            cases = s.findall("testcase")
            self.assertEqual([c.get("name") for c in cases], ["no carry", "carry & <more>"])
            self.assertEqual(int(s.get("tests")), len(cases))
            self.assertEqual(int(s.get("failures")), sum(1 for c in cases if c.find("failure") is not None))
            self.assertEqual(int(s.get("errors")), sum(1 for c in cases if c.find("error") is not None))
        alice, bob, carol, dave = suites
        self.assertEqual([list(c) for c in alice.findall("testcase")], [[], []])
        failure = bob.findall("testcase")[1].find("failure")
        self.assertEqual(failure.get("message"), "4103: expected 01, found 00")
        self.assertEqual(failure.text, "4103: expected 01, found 00\n")
        self.assertIsNone(bob.findall("testcase")[0].find("failure"))
        error = carol.find("testcase").find("error")
        self.assertEqual(error.get("message"),
                         "class/carol.hex line 1: the record's length byte says 1 byte of data, but it holds 0 bytes")
        self.assertEqual([c.find("failure").get("message") for c in dave.findall("testcase")],
                         ["did not end within 10,000 instructions"] * 2)

    def test_json_is_read_back_by_a_json_parser(self):
        r = self.run_grade("--json", "bob.json", "add.toml", "class/bob.hex")
        self.assertEqual(r.returncode, 0, r.stderr)
        bob = json.loads(self.read("bob.json"))
        self.assertEqual(bob["score"], 1)
        self.assertEqual([(t["name"], t["score"], t["max_score"], t["status"]) for t in bob["tests"]],
                         [("no carry", 1, 1, "passed"), ("carry & <more>", 0, 2, "failed")])
        self.assertEqual(bob["tests"][1]["output"], "4103: expected 01, found 00\n")

        r = self.run_grade("--json-dir", "results", "add.toml", "class")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(sorted(os.listdir(self.path("results"))),
                         ["alice.json", "bob.json", "carol.json", "dave.json"])
        scores = {}
        for name in os.listdir(self.path("results")):
            doc = json.loads(self.read("results/" + name))
            self.assertEqual(len(doc["tests"]), 2)
            self.assertEqual(sum(t["max_score"] for t in doc["tests"]), 3)
            scores[name] = doc["score"]
        self.assertEqual(scores, {"alice.json": 3, "bob.json": 1, "carol.json": 0, "dave.json": 0})
        carol = json.loads(self.read("results/carol.json"))
        self.assertTrue(carol["output"].startswith("class/carol.hex line 1: "))

        # --json is for one submission.
        r = self.run_grade("--json", "two.json", "add.toml", "class/alice.hex", "class/bob.hex")
        self.assertEqual(r.returncode, 1)
        self.assertIn("use --json-dir", r.stderr)
        self.assertFalse(os.path.exists(self.path("two.json")))

    def test_csv_is_read_back_by_a_csv_reader(self):
        r = self.run_grade("--csv", "grades.csv", "add.toml", "class")
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(self.path("grades.csv"), newline="") as f:
            rows = list(csv.reader(f))
        self.assertEqual(rows[0], ["submission", "no carry", "carry & <more>", "score", "max_score", "feedback"])
        self.assertEqual(rows[1], ["alice", "1", "2", "3", "3", ""])
        self.assertEqual(rows[2], ["bob", "1", "0", "1", "3", "carry & <more>: 4103: expected 01, found 00"])
        self.assertEqual(rows[3][:5], ["carol", "", "", "0", "3"])
        self.assertEqual(rows[4][5], "no carry: did not end within 10,000 instructions | "
                                     "carry & <more>: did not end within 10,000 instructions")

    def test_table_and_exit_statuses(self):
        r = self.run_grade("add.toml", "class")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.splitlines()[:7], [
            "Add with carry", "",
            "Submission  no carry  carry & <more>  Score",
            "alice              1               2    3/3",
            "bob                1               0    1/3",
            "carol              -               -    0/3",
            "dave               0               0    0/3"])

        self.write("bad.toml", CASES.replace('expect.ends = "stop"\n\n', 'expect.ends = "halt"\n\n'))
        r = self.run_grade("bad.toml", "class")
        self.assertEqual((r.returncode, r.stdout), (1, ""))
        self.assertEqual(r.stderr, 'tavro-grade: bad.toml line 8: expect.ends must be "stop" or "monitor", not "halt"\n')
        for args in (["--frob", "add.toml", "class"], ["add.toml"], [], ["-j", "0", "add.toml", "class"],
                     ["--csv"], ["add.toml", "empty"]):
            os.makedirs(self.path("empty"), exist_ok=True)
            with self.subTest(args=args):
                r = self.run_grade(*args)
                self.assertEqual((r.returncode, r.stdout), (1, ""))
                self.assertIn("tavro-grade: ", r.stderr)

        # An output that cannot be written: status 4, the others written.
        r = self.run_grade("--csv", "missing/grades.csv", "--junit", "out.xml", "add.toml", "class")
        self.assertEqual(r.returncode, 4)
        self.assertIn("cannot write missing/grades.csv: No such file or directory", r.stderr)
        self.assertTrue(r.stdout.startswith("Add with carry\n"))
        ET.fromstring(self.read("out.xml"))
        r = subprocess.run(GRADE + " add.toml class >/dev/full", shell=True, cwd=self.dir,
                           env=dict(os.environ, TMPDIR=self.kit), capture_output=True, text=True)
        self.assertEqual(r.returncode, 4, r.stderr)
        self.assertIn("the table could not be written", r.stderr)

    def test_the_kits_own_files_are_left_alone(self):
        before = {n: self.read("kit/" + n) for n in os.listdir(self.kit)}
        stamps = {n: os.stat(os.path.join(self.kit, n)).st_mtime_ns for n in before}
        r = self.run_grade("--trace", "traces", "--csv", "g.csv", "add.toml", "class")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual({n: self.read("kit/" + n) for n in os.listdir(self.kit)}, before)
        self.assertEqual({n: os.stat(os.path.join(self.kit, n)).st_mtime_ns for n in before}, stamps)
        # The failing cases' traces went where they were asked to.
        self.assertEqual(sorted(os.listdir(self.path("traces"))), ["bob", "dave"])
        self.assertEqual(sorted(os.listdir(self.path("traces/dave"))), ["1-no-carry.log", "2-carry-more.log"])
        first = self.read("traces/bob/2-carry-more.log").decode().splitlines()[0]
        self.assertEqual(first, "PC:4000 SP:20FF  A:00 B:00 C:00 D:00 E:00 H:00 L:00 M:00  CF:0 ZF:0 PF:0  op:21 lxi H")

    def test_any_number_of_workers_gives_the_same_output(self):
        outputs = []
        for jobs in ("1", "2", "5"):
            r = self.run_grade("-j", jobs, "--csv", "g%s.csv" % jobs, "--junit", "j%s.xml" % jobs,
                               "add.toml", "class", "class/bob.hex", "class/alice.hex@4000")
            self.assertEqual(r.returncode, 0, r.stderr)
            outputs.append((r.stdout, self.read("g%s.csv" % jobs), self.read("j%s.xml" % jobs)))
        self.assertEqual(outputs[0], outputs[1])
        self.assertEqual(outputs[0], outputs[2])
        # A file given twice goes by its path both times; a HEX file with
        # @ADDR is one that cannot be read.
        rows = [line.split("  ")[0] for line in outputs[0][0].splitlines()[3:9]]
        self.assertEqual(rows, ["class/alice.hex", "class/bob.hex", "carol", "dave", "class/bob.hex", "class/alice.hex"])
        self.assertIn("\nclass/alice.hex: class/alice.hex is an Intel HEX file, which holds its own addresses: "
                      "give it without @4000\n", outputs[0][0])

    def test_every_example_passes_its_case_file(self):
        # Each example's source, and the HEX file the build assembled of it.
        programs = sorted(n[:-4] for n in os.listdir(EXAMPLES) if n.endswith(".asm"))
        self.assertTrue(programs)
        for name, program in [(n, p) for n in programs for p in (os.path.join(EXAMPLES, n + ".asm"),
                                                                    os.path.join(BUILT, n + ".hex"))]:
            with self.subTest(program=program):
                cases = os.path.join(EXAMPLES, name + ".toml")
                self.assertTrue(os.path.exists(cases), "no case file for " + name)
                out = self.path(name + ".json")
                r = self.run_grade("--json", out, cases, program)
                self.assertEqual(r.returncode, 0, r.stderr)
                doc = json.loads(self.read(out))
                self.assertGreater(len(doc["tests"]), 0)
                failed = [t["name"] + ": " + t["output"] for t in doc["tests"] if t["status"] != "passed"]
                self.assertEqual(failed, [])
                self.assertEqual(doc["score"], sum(t["max_score"] for t in doc["tests"]))


if __name__ == "__main__":
    GRADE = os.path.abspath(sys.argv[1])
    EXAMPLES = os.path.abspath(sys.argv[2])
    BUILT = os.path.abspath(sys.argv[3])
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:], verbosity=2)
