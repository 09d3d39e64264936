#!/usr/bin/env python3
"""Large generated inputs that drive every table of RIVIZI to its capacity.

A mutation fuzzer rarely builds inputs big enough to fill the name table,
the token memory or the output stack, so this script writes them directly
and runs each through the sanitizer build (fuzz/out/bin/rivizi-repro, made
by `fuzz/run.sh build`). A case passes when the program ends through its
own exit path with one of the statuses 0..3 (the one named for the case)
and nothing appears on standard error.

    fuzz/stress.py [NAME...]     run all cases, or the named ones
    fuzz/stress.py --list        list the cases
    fuzz/stress.py --write DIR   only write the test cases into DIR
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
BIN = os.path.join(HERE, "out", "bin", "rivizi-repro")
SEP = b"@@@@CHANGE@@@@\n"


def lines(*parts):
    return ("\n".join(parts) + "\n").encode("latin-1")


def ident(n, prefix="v"):
    """A distinct identifier for every n (letters only after the prefix)."""
    s = ""
    n += 1
    while n:
        n, r = divmod(n - 1, 26)
        s = chr(97 + r) + s
    return prefix + s


CASES = {}


def case(status, full=None):
    """status: the exit status (None: any of 0..3); full: the store whose
    capacity must be reported as exceeded."""
    def register(fn):
        CASES[fn.__name__] = (status, full, fn)
        return fn
    return register


# ---------------------------------------------------------------- capacities

@case(3, "номеров разделов")
def many_modules():
    # More modules than there are module numbers.
    return b"".join(b"@ m.\n" for _ in range(2100))


@case(3, "имён")
def many_names():
    # More identifiers than name-table entries.
    out = [b"@ names.\n@p\n"]
    for i in range(0, 5200, 10):
        out.append((" ".join(ident(i + k) for k in range(10)) + "\n").encode())
    return b"".join(out)


@case(3, "памяти байтов")
def many_name_bytes():
    # Long identifiers, one pair per module, fill a byte bank before the
    # name table is full.
    return b"".join(b"@ |" + (b"w%05d" % i) + b"x" * 120 + b"|\n" for i in range(800))


@case(3, "перекрёстных ссылок")
def many_xrefs():
    # Every module uses the same 20 identifiers: more than 30000 references.
    names = " ".join(ident(k) for k in range(20))
    return b"".join(("@ |" + names + "|\n").encode() for _ in range(1700))


@case(3, "кусочков/лексем/текстов")
def many_scraps_statements():
    # One code part with more scraps than the scrap store holds.
    body = b"".join(b"x := x + 1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9 + 10 + 11 + 12;\n" for _ in range(1200))
    return b"@ tokens.\n@p\n" + body


@case(3, "лексем")
def many_tokens_in_comments():
    # Long comments fill the token memory while a comment is copied.
    body = b"".join(b"x := 1; {" + b"c" * 120 + b"}\n" for _ in range(300))
    return b"@ comments.\n@p\n" + body


@case(3, "лексем/такстов/кусочков")
def many_tokens_before_comment():
    # The token memory is nearly full when the next comment begins.
    body = b"".join(b"{" + b"c" * 140 + b"}\n" for _ in range(300))
    return b"@ comments.\n@p x := 1;\n" + body


@case(3, "кусочков/лексем/текстов")
def many_scraps_in_comment():
    # A comment with a thousand Pascal fragments in one code part.
    body = b"".join(b"{ |a| |b| |c| |d| |e| |f| |g| |h| |i| |j| }\n" for _ in range(150))
    return b"@ comments.\n@p x := 1;\n" + body


@case(3, "кусочков/лексем/текстов")
def many_scraps_unreduced():
    # Scraps that the grammar cannot combine pile up.
    body = b"".join(b") ] ) ] ) ] ) ] ) ] ) ] ) ] ) ] ) ] ) ]\n" for _ in range(120))
    return b"@ scraps.\n@p\n" + body


@case(3, "стека")
def deep_begin_nesting():
    depth = 150
    body = "begin " * depth + "x := 1" + " end" * depth + ";"
    out = ["@ nesting.", "@p"]
    for i in range(0, len(body), 120):
        out.append(body[i:i + 120])
    return lines(*out)


@case(None)
def deep_parentheses():
    depth = 140
    body = "x := " + "(" * depth + "1" + ")" * depth + ";"
    out = ["@ parens.", "@p"]
    for i in range(0, len(body), 120):
        out.append(body[i:i + 120])
    return lines(*out)


@case(2)
def deep_comment_with_pascal():
    # Comments inside Pascal inside comments, many levels deep.
    depth = 60
    text = "{a |" * depth + "x" + "| b}" * depth
    out = ["@ deep.", "@p y := 1;"]
    for i in range(0, len(text), 100):
        out.append(text[i:i + 100])
    return lines(*out)


@case(2)
def deep_braces_in_comment():
    # Braces nested far deeper than 255 inside one comment (the depth is
    # kept in eight bits; what happens past that is free, but it must end).
    text = "{" * 600 + "}" * 600
    out = ["@ braces.", "@p x := 1;"]
    for i in range(0, len(text), 100):
        out.append(text[i:i + 100])
    out.append("@ next.")
    return lines(*out)


@case(None)
def deep_pascal_in_documentation():
    # Deeply nested comments and bars inside documentation text.
    text = "|{|" * 80
    return lines("@ doc " + text[:140], text[:140], "@ end.")


@case(None)
def module_name_pascal_fills_buffer():
    # Pascal text inside a module name is copied after the current line of
    # 149 characters, up to the end of the line buffer; a module name inside
    # that text is scanned from the copy.
    words = ["|a"] + ["a"] * 180 + ["@<x", "'|'", "y|"]
    rows = [" ".join(words[0:60]), " ".join(words[60:120]), " ".join(words[120:]) + "@>"]
    return lines("@ Use.", "@p @<" + rows[0], rows[1], rows[2], "@ " + "t" * 147)


@case(1)
def module_name_too_long():
    name = " ".join(ident(i, "n") for i in range(120))
    out = ["@ Use.", "@p @<"]
    for i in range(0, len(name), 100):
        out.append(name[i:i + 100])
    out[-1] += "@>"
    out += ["@ Def.", "@<"]
    for i in range(0, len(name), 100):
        out.append(name[i:i + 100])
    out[-1] += "@>="
    out.append("x := 1")
    return lines(*out)


@case(None)
def module_name_all_at_signs():
    # "@@" pairs in a name longer than the name store.
    name = "@@" * 260
    out = ["@ Use.", "@p @<"]
    for i in range(0, len(name), 100):
        out.append(name[i:i + 100])
    out[-1] += "@>"
    return lines(*out)


@case(None)
def module_name_nested_pascal():
    # Module names whose Pascal text names further modules.
    out = ["@ Names."]
    for i in range(60):
        out.append("@p @<M%d |@<M%d |x|@>|@>" % (i, i + 1))
    return lines(*out)


@case(None)
def long_lines():
    out = ["@ long " + "x" * 300, "@p " + "y := 1; " * 40, "{" + "z" * 200 + "}", "'" + "q" * 200]
    return lines(*out)


@case(None)
def long_control_texts():
    out = ["@ entries."]
    for i in range(200):
        out.append("@^" + ident(i, "e") * 3 + "@> @." + "t" * 100 + "@> @:" + "u" * 30)
    return lines(*out)


@case(1)
def long_output_lines():
    # Documentation without blanks: every line must be broken by force.
    return lines("@ " + "a" * 140, "b" * 149, "\\" * 149, "%" * 149, "%\\" * 70)


@case(0)
def index_many_similar_names():
    # Names sharing long prefixes exercise the index sort.
    out = []
    for i in range(400):
        out.append("@ |" + "p" * 50 + ident(i, "") + "| |P" + "p" * 49 + ident(i, "") + "|")
    return lines(*out)


@case(0)
def index_cyrillic_case_mix():
    # Two-letter Cyrillic names in every mix of capital and small letters.
    letters = bytes(range(128, 176)) + bytes(range(224, 248))
    out = []
    for i in range(len(letters)):
        row = [bytes([letters[i], letters[j]]) for j in range(i, len(letters))]
        for k in range(0, len(row), 20):
            out.append(b"@ |" + b"| |".join(row[k:k + 20]) + b"|\n")
    return b"".join(out)


@case(2)
def change_file_many_groups():
    src = b"".join(b"@ m%d.\n@p x%d := 1;\n" % (i, i) for i in range(600))
    chg = b"".join(b"@x\n@p x%d := 1;\n@y\n@p x%d := 2; {changed}\n@z\n" % (i, i) for i in range(0, 600, 2))
    chg += b"@x\nnever matched\n@y\n@z\n"
    return src + SEP + chg


@case(2)
def change_file_long_group():
    src = b"".join(b"line %d\n" % i for i in range(3000))
    chg = b"@x\nline 0\n" + b"".join(b"other %d\n" % i for i in range(1, 2999)) + b"@y\n@ new.\n@z\n"
    return b"@ start.\n" + src + SEP + chg


@case(None)
def change_file_markers_everywhere():
    src = lines("@ a.", "@x", "@y", "@z", "@p x := 1;")
    chg = lines("@y", "@z", "@x", "@ a.", "@x", "@z", "@y", "@x", "@y", "@z", "@x")
    return src + SEP + chg


@case(None)
def assembler_everywhere():
    out = ["@ asm @( doc name @>"]
    out += ["  mov ax, %d" % i for i in range(50)]
    out += ["@a", "  nop"] * 50
    out += ["@ @(Asm " + "n" * 140, "more@>=", "  push", "@e q == 1", "@p @(Asm@>"]
    return lines(*out)


@case(None)
def skip_marker_lines():
    out = ["@s dropped", "@ kept.", "  @s dropped too", "@S", "@p x := 1;"] * 300
    return lines(*out)


@case(0)
def only_blank_and_control_chars():
    return b" \t\x01\x02\x1b\r\n" * 5000 + b"@ x.\n"


@case(0)
def ctrl_z_ends_file():
    return b"@ a.\n@p x := 1;\x1a\n@ garbage \xff\xfe {{{{ |||| @<"


@case(None)
def every_byte_value():
    # Every byte but the line end and Ctrl-Z (which ends the file).
    every = bytes(c for c in range(256) if c not in (10, 26))
    return b"@ all " + every + b"\n@p " + every[33:] + b"\n"


def write_case(name, fn, folder):
    path = os.path.join(folder, name + ".case")
    with open(path, "wb") as f:
        f.write(fn())
    return path


def run_case(name, status, full, fn, tmp):
    path = write_case(name, fn, tmp)
    scratch = tempfile.mkdtemp(dir=tmp)
    env = dict(os.environ,
               RIVIZI_FUZZ_DIR=scratch, RIVIZI_FUZZ_SHOW="1",
               ASAN_OPTIONS="abort_on_error=1:detect_leaks=0:symbolize=1",
               UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1")
    try:
        p = subprocess.run([BIN, path], env=env, capture_output=True, timeout=60)
    except subprocess.TimeoutExpired:
        return False, "timed out after 60 s"
    problems = []
    if status is None and not 0 <= p.returncode <= 3:
        problems.append("status %d, expected 0..3" % p.returncode)
    if status is not None and p.returncode != status:
        problems.append("status %d, expected %d" % (p.returncode, status))
    if p.stderr:
        problems.append("standard error:\n" + p.stderr.decode("utf-8", "replace")[-3000:])
    console = p.stdout.decode("cp866", "replace")
    if full and ("! Простите, вместимость %s превышена" % full) not in console:
        problems.append("no report that the capacity of \"%s\" was exceeded" % full)
    tail = console.strip().splitlines()[-1:] or [""]
    return not problems, "; ".join(problems) or tail[0]


def main(argv):
    if argv[:1] == ["--list"]:
        for name, (status, full, _) in CASES.items():
            print(name, status, full or "")
        return 0
    if argv[:1] == ["--write"]:
        os.makedirs(argv[1], exist_ok=True)
        for name, (_, _, fn) in CASES.items():
            print(write_case(name, fn, argv[1]))
        return 0
    if not os.access(BIN, os.X_OK):
        print("build first: fuzz/run.sh build", file=sys.stderr)
        return 2
    names = argv or list(CASES)
    failed = 0
    with tempfile.TemporaryDirectory() as tmp:
        for name in names:
            status, full, fn = CASES[name]
            ok, note = run_case(name, status, full, fn, tmp)
            failed += not ok
            print("%-34s %s  %s" % (name, "ok  " if ok else "FAIL", note))
    print("%d passed, %d failed" % (len(names) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
