#!/usr/bin/env python3
"""docs/architecture.md's list of services records is the list the code
declares: every header of src that declares a services record (a struct
named ...Services, or a record checked by SERVICES_RECORD_LISTED) is named
in the rule on paths upward, and every header in that rule's list of
records declares one. So a record added, moved or removed fails here
instead of leaving the map of paths upward stale.
Usage: ServicesRecordList.py REPOSITORY"""
import os
import re
import sys

root = sys.argv[1]
src = os.path.join(root, "src")

declared = set()
for folder, _, files in os.walk(src):
    for name in files:
        if not name.endswith(".h"):
            continue
        path = os.path.join(folder, name)
        with open(path, encoding="utf-8", errors="replace") as f:
            body = f.read()
        # The macro's own definition is no record.
        body = re.sub(r"#define SERVICES_RECORD_LISTED.*", "", body)
        if re.search(r"^struct \w+Services \{", body, re.M) or re.search(r"\bSERVICES_RECORD_LISTED\(\w+", body):
            declared.add(os.path.relpath(path, src).replace(os.sep, "/"))

with open(os.path.join(root, "docs", "architecture.md"), encoding="utf-8") as f:
    doc = f.read()
start = doc.find("- Where a lower layer must reach a higher one")
if start < 0:
    print("FAIL: docs/architecture.md has no rule on the paths upward")
    sys.exit(1)
end = doc.find("\n- ", start + 1)
rule = " ".join(doc[start:end if end >= 0 else len(doc)].split())
named = set(re.findall(r"`(\w+/\w+\.h)`", rule))
listed_at = rule.find("(")
listed = set(re.findall(r"`(\w+/\w+\.h)`", rule[listed_at:rule.find(")", listed_at)]))

failures = []
for header in sorted(declared - named):
    failures.append(f"src/{header} declares a services record the rule does not name")
for header in sorted(listed - declared):
    failures.append(f"{header}: listed as a services record, but declares none in src")
for failure in failures:
    print("FAIL:", failure)
print(f"ServicesRecordList: {len(declared)} records declared, {len(listed)} listed, {len(failures)} wrong")
sys.exit(1 if failures else 0)
