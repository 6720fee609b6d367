"""The fuzzing campaign's own checks held to what they promise, on stand-ins. Its replay (fuzz/campaign.py
--replay), on stand-ins for the program: an input whose run differs from the model's in its status, its
standard output or its standard error alone is a difference, and a run that agrees is none. Its check of where
AFL++ started, on stand-in seed folders and queues: every input of the example and the tables must be a seed,
and every seed the start of an input in the queue. Its check that AFL++ fuzzed for the time asked, on stand-in
figures. Its verdict on what AFL++ kept, on stand-in findings: a crash or a hang fails the campaign, as does a
queue that differs from the model, nothing kept, or fewer inputs judged than kept. These start no min-removals."""

import os
import stat
import subprocess
import sys
import tempfile
import unittest

from harness import ProgramTest, not_under_qemu, unix_only

FUZZ = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "fuzz")
CAMPAIGN = os.path.join(FUZZ, "campaign.py")
# The campaign tells the harness, as it is imported, that it runs the fuzz build: not this suite's business.
_environment = dict(os.environ)
sys.path.insert(0, FUZZ)
import campaign  # noqa: E402

os.environ.clear()
os.environ.update(_environment)
# One input and what the model says of it: the answer 1, nothing on standard error, status 0.
INPUT = b"1\n3\n5 5 7\n"
# (what, the stand-in's shell script, whether the replay must find a difference)
STAND_INS = [
    ("a run as the model says", 'printf "1\\n"', False),
    ("a status alone differing", 'printf "1\\n"; exit 1', True),
    ("standard output alone differing", 'printf "1 \\n"', True),
    ("standard error alone differing", 'printf "1\\n"; echo note >&2', True),
]


@unix_only("shell scripts to stand in for the program")
class Replay(ProgramTest):
    def test_a_difference_in_any_one_respect_is_found(self):
        with tempfile.TemporaryDirectory() as scratch:
            data = os.path.join(scratch, "input")
            with open(data, "wb") as f:
                f.write(INPUT)
            for what, script, differs in STAND_INS:
                with self.subTest(what):
                    program = os.path.join(scratch, "stand-in")
                    with open(program, "w") as f:
                        f.write(f"#!/bin/sh\ncat >/dev/null\n{script}\n")
                    os.chmod(program, stat.S_IRWXU)
                    done = subprocess.run(
                        [sys.executable, CAMPAIGN, "--replay", program, data], capture_output=True, text=True
                    )
                    said = f"fuzz: {int(differs)} differences from the model in 1 inputs judged of 1\n"
                    self.assertEqual((done.stdout.endswith(said), done.returncode), (True, int(differs)), done)


@unix_only("shell scripts to stand in for the program")
@not_under_qemu("the campaign replays with a stand-in started as a native program is")
class Verdict(ProgramTest):
    def test_a_crash_a_hang_or_a_difference_fails_the_campaign(self):
        # Stand-in findings, as AFL++ leaves them: inputs in its queue, crashes and hangs folders (each beside a
        # README.txt of its own, not an input), and its figures. The stand-in program answers 1 to anything, as
        # the model does to INPUT; OTHER is an input the model answers otherwise.
        other = b"1\n1\n9\n"
        # (what, the queue, the crashes, the hangs, the inputs AFL++ says it kept, whether the campaign fails)
        cases = [
            ("a queue as the model says", [INPUT], [], [], 1, False),
            ("a crash", [INPUT], [INPUT], [], 2, True),
            ("a hang", [INPUT], [], [INPUT], 2, True),
            ("a queue that differs from the model", [INPUT, other], [], [], 2, True),
            ("fewer inputs found than AFL++ says it kept", [INPUT], [], [], 2, True),
            ("nothing kept", [], [], [], 0, True),
        ]
        for what, queue, crashes, hangs, count, fails in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as scratch:
                program = os.path.join(scratch, "stand-in")
                with open(program, "w") as f:
                    f.write('#!/bin/sh\ncat >/dev/null\nprintf "1\\n"\n')
                os.chmod(program, stat.S_IRWXU)
                findings = os.path.join(scratch, "findings")
                for folder, inputs in (("queue", queue), ("crashes", crashes), ("hangs", hangs)):
                    os.makedirs(os.path.join(findings, "default", folder))
                    with open(os.path.join(findings, "default", folder, "README.txt"), "w") as f:
                        f.write("not an input\n")
                    for number, data in enumerate(inputs):
                        with open(os.path.join(findings, "default", folder, f"id:{number:06},orig:seed"), "wb") as f:
                            f.write(data)
                stats = {
                    "execs_done": "100",
                    "run_time": "2",
                    "corpus_found": "0",
                    "corpus_count": str(count - len(crashes) - len(hangs)),
                    "saved_crashes": str(len(crashes)),
                    "saved_hangs": str(len(hangs)),
                }
                lines, failed = campaign.verdict(findings, stats, program)
                self.assertEqual(failed, fails, lines)
                said = f"{len(crashes)} crashes, {len(hangs)} hangs, {int(other in queue)} differences from the model"
                self.assertIn(said, lines[0])
                if fails:
                    self.assertEqual(lines[-1], f"fuzz: FAILED; the inputs are under {findings}")
                if other in queue:
                    self.assertTrue(lines[1].startswith(f"fuzz: differs from the model: {findings}"), lines)


class Seeds(ProgramTest):
    def test_every_input_of_the_tables_must_be_a_seed_started_from(self):
        with tempfile.TemporaryDirectory() as seeds:
            campaign.write_seeds(seeds)
            names = sorted(os.listdir(seeds))
            queue = [f"queue/id:{n:06},time:0,execs:0,orig:{name}" for n, name in enumerate(names)]
            with self.subTest("every seed written and started from"):
                self.assertIsNone(campaign.unseeded(seeds, queue))
            with self.subTest("a seed not started from"):
                self.assertIsNotNone(campaign.unseeded(seeds, queue[:-1]))
            os.remove(os.path.join(seeds, names[-1]))
            with self.subTest("an input of the tables not written"):
                self.assertIsNotNone(campaign.unseeded(seeds, queue[:-1]))


class RunTime(ProgramTest):
    def test_a_campaign_shorter_than_asked_fails(self):
        # AFL++'s figures in whole seconds: the time asked passes, a second less does not.
        for run_time, fails in ((90, False), (91, False), (89, True), (0, True)):
            with self.subTest(f"{run_time} s of 90"):
                said = campaign.cut_short({"run_time": str(run_time)}, 90)
                self.assertEqual(
                    said, f"fuzz: AFL++ fuzzed for {run_time} s (fuzzer_stats), not the 90 s asked" if fails else None
                )


if __name__ == "__main__":
    unittest.main()
