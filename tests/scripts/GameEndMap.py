#!/usr/bin/env python3
"""The map of a game's end in src/vm/GameEnd.h names real code: every
"folder/File Routine" it gives is found in src/folder/File.cpp or .h, and
every other name of code in it (a name with an underscore, or a lower-case
letter followed by a capital: RunPasses, GameRunning, game_end) is found as a
whole word in some file of src besides the map itself. So a routine renamed,
moved or removed fails here instead of leaving the map stale.
Usage: GameEndMap.py REPOSITORY"""
import os
import re
import sys

root = sys.argv[1]
src = os.path.join(root, "src")
header = os.path.join(src, "vm", "GameEnd.h")
with open(header, encoding="utf-8") as f:
    comment = []
    for line in f:
        if not line.startswith("//"):
            break
        comment.append(line[2:].strip())
# File names (a test's path) are no names of code.
text = re.sub(r"\S+/\S+\.\w+", " ", " ".join(comment))

texts = {}
for folder, _, files in os.walk(src):
    for name in files:
        path = os.path.join(folder, name)
        if path != header and name.endswith((".cpp", ".h")):
            with open(path, encoding="utf-8", errors="replace") as f:
                texts[os.path.relpath(path, src)] = f.read()


def has_word(body, word):
    return re.search(r"(?<![\w])" + re.escape(word) + r"(?![\w])", body) is not None


failures = []
placed = re.findall(r"\b([a-z]+)/([A-Z]\w*) ([A-Za-z_]\w*)", text)
for folder, module, routine in placed:
    bodies = [texts.get(f"{folder}/{module}{ext}", "") for ext in (".cpp", ".h")]
    if not any(bodies):
        failures.append(f"{folder}/{module}: no such file in src")
    elif not any(has_word(body, routine) for body in bodies):
        failures.append(f"{folder}/{module} {routine}: not in src/{folder}/{module}.cpp or .h")

names = set(re.findall(r"\b[A-Za-z_]\w*\b", text))
code_names = {n for n in names if "_" in n.strip("_") or re.search(r"[a-z][A-Z]", n)}
for name in sorted(code_names):
    if not any(has_word(body, name) for body in texts.values()):
        failures.append(f"{name}: named by the map, found nowhere in src")

for failure in failures:
    print("FAIL:", failure)
print(f"GameEndMap: {len(placed)} placed routines and {len(code_names)} names checked, {len(failures)} missing")
sys.exit(1 if failures else 0)
