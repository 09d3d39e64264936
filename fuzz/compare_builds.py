#!/usr/bin/env python3
"""Runs two builds of rivizi on the same test cases and compares everything
they produce: console bytes, exit status and document bytes.

Meant for changes that must not change behaviour (speed-ups, clean-ups):
build the program before and after the change, then

    fuzz/compare_builds.py OLD_BINARY NEW_BINARY [FILE_OR_FOLDER...]

Test cases are in the fuzzing format (source, optionally the line
"@@@@CHANGE@@@@" and a change file); the default is every saved test case
of the campaign (fuzz/out/campaign/default/queue) and the seeds. Prints each
test case that differs with the first difference, then "N passed, N failed".
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SEP = b"@@@@CHANGE@@@@\n"


def split_case(data):
    at = 0
    while True:
        at = data.find(SEP, at)
        if at < 0:
            return data, None
        if at == 0 or data[at - 1:at] == b"\n":
            return data[:at], data[at + len(SEP):]
        at += 1


def run(binary, data, folder):
    source, change = split_case(data)
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(folder):
        os.unlink(os.path.join(folder, name))
    with open(os.path.join(folder, "prog.qev"), "wb") as f:
        f.write(source)
    args = [binary, "prog.qev", "nul", "out.pav"]
    if change is not None:
        with open(os.path.join(folder, "prog.chg"), "wb") as f:
            f.write(change)
        args[2] = "prog.chg"
    try:
        p = subprocess.run(args, cwd=folder, stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=30)
        status, console, errors = p.returncode, p.stdout, p.stderr
    except subprocess.TimeoutExpired:
        status, console, errors = "timeout", b"", b""
    document = None
    path = os.path.join(folder, "out.pav")
    if os.path.exists(path):
        with open(path, "rb") as f:
            document = f.read()
    return status, console, errors, document


def first_difference(a, b):
    if a is None or b is None:
        return "one build wrote no document"
    n = next((i for i in range(min(len(a), len(b))) if a[i] != b[i]), min(len(a), len(b)))
    line = a[:n].count(b"\n") + 1
    return "line %d: %r | %r" % (line, a[n - 20 if n > 20 else 0:n + 40], b[n - 20 if n > 20 else 0:n + 40])


def cases(paths):
    if not paths:
        paths = [os.path.join(HERE, "out", "campaign", "default", "queue"), os.path.join(HERE, "seeds")]
    for p in paths:
        if os.path.isdir(p):
            for name in sorted(os.listdir(p)):
                full = os.path.join(p, name)
                if os.path.isfile(full):
                    yield full
        elif os.path.isfile(p):
            yield p


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    old, new = (os.path.abspath(b) for b in argv[:2])
    passed = failed = 0
    with tempfile.TemporaryDirectory() as tmp:
        for path in cases(argv[2:]):
            with open(path, "rb") as f:
                data = f.read()
            a = run(old, data, os.path.join(tmp, "old"))
            b = run(new, data, os.path.join(tmp, "new"))
            problems = []
            if a[0] != b[0]:
                problems.append("status %s | %s" % (a[0], b[0]))
            if a[1] != b[1]:
                problems.append("console " + first_difference(a[1], b[1]))
            if a[2] != b[2]:
                problems.append("standard error differs")
            if a[3] != b[3]:
                problems.append("document " + first_difference(a[3], b[3]))
            if problems:
                failed += 1
                print("== %s\n   %s" % (path, "\n   ".join(problems)))
            else:
                passed += 1
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
