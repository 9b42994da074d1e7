#!/usr/bin/env python3
"""README.md's sentence on the tests' time-outs names every time-out the
build gives a test: each TIMEOUT in the CMakeLists.txt files (the programs
run whole by their pattern, test_${folder}_whole) with its length, and the
time-out scripts/test gives ctest for every other test; and it names no test
without one. Every other time-out README.md gives a test ("`Name` ... has an
hour", "... gets twenty minutes", "a time-out of ...", "fails after ...",
the test named by its name or its script's path, the nearest before the
length in its sentence) is that test's. So a time-out added, changed or
removed fails here instead of leaving README.md stale.
Usage: TestTimeouts.py REPOSITORY"""
import os
import re
import sys

root = sys.argv[1]

WORDS = {1: "one", 2: "two", 3: "three", 4: "four", 5: "five", 6: "six", 7: "seven", 8: "eight", 9: "nine",
         10: "ten", 12: "twelve", 15: "fifteen", 20: "twenty", 30: "thirty", 40: "forty", 45: "forty-five",
         50: "fifty", 60: "sixty", 90: "ninety"}


def lengths(seconds):
    """The ways the README may say a length of time."""
    said = [f"{seconds} s", f"{seconds} seconds"]
    if seconds % 60 == 0:
        minutes = seconds // 60
        said += ["a minute", "one minute"] if minutes == 1 else [f"{minutes} minutes"]
        if minutes in WORDS and minutes > 1:
            said.append(f"{WORDS[minutes]} minutes")
    if seconds == 1800:
        said.append("half an hour")
    if seconds % 3600 == 0:
        hours = seconds // 3600
        said += ["an hour", "one hour"] if hours == 1 else [f"{hours} hours"]
        if hours in WORDS and hours > 1:
            said.append(f"{WORDS[hours]} hours")
    return said


def commands(text):
    """Each CMake command (name, arguments) of a file, comments left out."""
    text = re.sub(r"#[^\n]*", "", text)
    for match in re.finditer(r"\b(\w+)\s*\(", text):
        depth, at = 1, match.end()
        while depth and at < len(text):
            depth += {"(": 1, ")": -1}.get(text[at], 0)
            at += 1
        yield match.group(1), text[match.end():at - 1]


failures = []
timeouts = []  # (what the README calls the tests, seconds)
tests = set()  # the tests the CMakeLists.txt files add by a plain name
for folder, dirs, files in os.walk(root):
    dirs[:] = [d for d in dirs if d not in ("build", ".git")]
    if "CMakeLists.txt" not in files:
        continue
    path = os.path.join(folder, "CMakeLists.txt")
    with open(path, encoding="utf-8") as f:
        for name, arguments in commands(f.read()):
            if name == "add_test":
                tests.update(re.findall(r"^\s*NAME\s+(\w+)\s", arguments))
            found = re.findall(r"(?<![\w$])TIMEOUT\s+(\S+)", arguments)
            if not found:
                continue
            words = arguments.split()
            if name != "set_tests_properties" or "PROPERTIES" not in words or not found[0].isdigit():
                failures.append(f"{os.path.relpath(path, root)}: a TIMEOUT this check cannot read, in {name}")
                continue
            for test in words[:words.index("PROPERTIES")]:
                subject = "program run whole" if test == "test_${folder}_whole" else f"`{test}`"
                timeouts.append((subject, int(found[0])))

with open(os.path.join(root, "scripts", "test"), encoding="utf-8") as f:
    default = re.search(r"--timeout\s+(\d+)", f.read())
if default is None:
    failures.append("scripts/test gives ctest no --timeout")
else:
    timeouts.append(("any other test", int(default.group(1))))

with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
    readme = " ".join(f.read().split())
sentence = re.search(r"[^.]*\bfails after\b[^.]*\.", readme)
if sentence is None:
    print("FAIL: README.md has no sentence on the time-outs (\"... fails after ...\")")
    sys.exit(1)
sentence = sentence.group(0)
for subject, seconds in timeouts:
    said = "|".join(re.escape(length) for length in lengths(seconds))
    if not re.search(re.escape(subject) + r"[^,;]*? after (" + said + r")\b", sentence):
        failures.append(f"README.md does not say {subject} fails after {lengths(seconds)[-1]} ({seconds} s)")
named = {subject for subject, _ in timeouts}
for test in re.findall(r"`(\w+)` after", sentence):
    if f"`{test}`" not in named:
        failures.append(f"README.md gives `{test}` a time-out no CMakeLists.txt sets")

# The time-outs README.md gives a test anywhere else.
NUMBERS = {word: number for number, word in WORDS.items()}
UNITS = {"s": 1, "second": 1, "seconds": 1, "minute": 60, "minutes": 60, "hour": 3600, "hours": 3600}
NUMBER = r"(?:\d+|" + "|".join(sorted(NUMBERS, key=len, reverse=True)) + ")"
LENGTH = r"(half an hour|an hour|a minute|" + NUMBER + r"\s+(?:" + "|".join(UNITS) + r"))\b"
CLAIM = r"\b(?:has|gets|time-out (?:of|is)|fails after)\s+"
seconds_of = {subject.strip("`"): seconds for subject, seconds in timeouts}
SUBJECT = (r"program run whole|any other test|`(?:[\w./-]*/)?(\w+)(?:\.sh)?`")


def length_seconds(length):
    if length in ("half an hour", "an hour", "a minute"):
        return {"half an hour": 1800, "an hour": 3600, "a minute": 60}[length]
    number, unit = length.split()
    return (int(number) if number.isdigit() else NUMBERS[number]) * UNITS[unit]


def subject_seconds(match):
    """The time-out of the test a match of SUBJECT names, None for no test."""
    name = match.group(1) or match.group(0)
    if name in seconds_of:
        return seconds_of[name]
    if re.fullmatch(r"test_\w+_whole", name):
        return seconds_of.get("program run whole")
    return seconds_of.get("any other test") if name in tests else None


for other in re.split(r"(?<=[.!?])\s+", readme):
    for claim in re.finditer(CLAIM + r"(?:" + LENGTH + r"|(" + NUMBER + r")\s*[),;.])", other):
        subjects = [m for m in re.finditer(SUBJECT, other[:claim.start()]) if subject_seconds(m) is not None]
        if not subjects:
            continue
        subject = subjects[-1].group(0)
        if claim.group(2) is not None:
            failures.append(f"README.md gives {subject} a time-out without its unit: \"{claim.group(0)}\"")
        elif length_seconds(claim.group(1)) != subject_seconds(subjects[-1]):
            failures.append(f"README.md gives {subject} {claim.group(1)}; the build gives it "
                            f"{lengths(subject_seconds(subjects[-1]))[-1]}")
for failure in failures:
    print("FAIL:", failure)
print(f"TestTimeouts: {len(timeouts)} time-outs, {len(failures)} wrong")
sys.exit(1 if failures else 0)
