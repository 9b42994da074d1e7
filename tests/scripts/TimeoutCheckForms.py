#!/usr/bin/env python3
"""TestTimeouts.py reads the time-outs README.md gives a test in each form:
in a throwaway tree with a CMakeLists.txt that sets two time-outs and adds a
test without one, a scripts/test with its ctest --timeout, and a README.md
with the time-out sentence, each README text below passes or fails the
check as listed.
Usage: TimeoutCheckForms.py REPOSITORY"""
import os
import subprocess
import sys
import tempfile

CMAKE = """add_test(NAME Slow COMMAND slow.sh)
set_tests_properties(Slow PROPERTIES TIMEOUT 3600)
add_test(NAME Plain COMMAND plain.sh)
add_test(NAME test_${folder}_whole COMMAND test_${folder})
set_tests_properties(test_${folder}_whole PROPERTIES TIMEOUT 1800)
"""
SENTENCE = ("A program run whole fails after half an hour, `Slow` after an hour, any other test after five "
            "minutes.")

# (README.md's text beside the sentence, or in its place; passes)
CASES = [
    ("", True),
    ("`tests/e2e/Slow.sh` starts a game fifty times (some four minutes; it has an hour).", True),
    ("`tests/e2e/Slow.sh` starts a game fifty times (some four minutes; it has twenty minutes).", False),
    ("`tests/e2e/Slow.sh` starts a game fifty times (some four minutes; it has twenty).", False),
    ("`Slow` gets half an hour.", False),
    ("`Slow` has a time-out of 3600 s.", True),
    ("`Plain` has five minutes.", True),
    ("`Plain` has an hour.", False),
    ("`test_vm_whole` fails after half an hour.", True),
    ("`test_vm_whole` gets 20 minutes.", False),
    ("The build has twenty minutes of work, and `Unknown` has an hour.", True),
    ("`Slow` took ten minutes, then the check ran.", True),
]


def run(root, readme):
    with open(os.path.join(root, "README.md"), "w", encoding="utf-8") as f:
        f.write(readme + "\n")
    result = subprocess.run([sys.executable, os.path.join(sys.argv[1], "tests", "scripts", "TestTimeouts.py"), root],
                            capture_output=True, text=True)
    return result.returncode == 0, result.stdout


status = 0
with tempfile.TemporaryDirectory() as root:
    os.makedirs(os.path.join(root, "scripts"))
    with open(os.path.join(root, "CMakeLists.txt"), "w", encoding="utf-8") as f:
        f.write(CMAKE)
    with open(os.path.join(root, "scripts", "test"), "w", encoding="utf-8") as f:
        f.write("ctest --timeout 300\n")
    for text, passes in CASES:
        passed, output = run(root, SENTENCE + "\n\n" + text)
        if passed != passes:
            print(f"FAIL: {'passed' if passed else 'failed'}: {text!r}\n{output}")
            status = 1
    # The sentence without one of the time-outs.
    passed, output = run(root, SENTENCE.replace("`Slow` after an hour, ", ""))
    if passed:
        print(f"FAIL: passed without Slow's time-out in the sentence\n{output}")
        status = 1
sys.exit(status)
