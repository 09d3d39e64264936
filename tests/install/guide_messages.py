#!/usr/bin/env python3
"""Every message rivizi, rivizi-html and rivizi-pas can print is explained in the user guide.

Collects the message texts from the program's sources and fails, listing
them, when doc/guide.ru.md lacks one. A message text is a string literal
(adjacent literals joined, as the compiler joins them) that holds a Russian
letter and
  - begins with "! " (errors, warnings, fatal reports, usage errors) or
    with "(" (the verdicts), or
  - is an argument of one of the calls in MESSAGE_CALLS (the capacity words,
    the tails of "Файл ... не существует", the reasons of a failed write),
    or
  - stands in a table of such texts: a braced list of literals in a
    declaration whose name ends in REASON or REASONS, or in _TEXTS or
    _FORMS (the console's corrected texts and the forms of its nouns).
Leading and trailing blanks do not count, and in the guide runs of blanks
are one blank and "\\|" (a bar inside a Markdown table) is "|".

The capacity words must also be in the LIMITS sections of both manual pages
of rivizi.

    guide_messages.py SOURCE_ROOT [-v]
"""
import pathlib
import re
import sys

# rivizi's subsystems, rivizi-html and rivizi-pas.
SOURCE_DIRS = ["driver", "input", "names", "scanner", "output", "translate", "phases", "cli", "html", "program"]
MESSAGE_CALLS = {"CAPACITY_EXCEEDED", "PRINT_MISSING", "WRITE_FAILURE", "FILE_FAILURE"}
CYRILLIC = re.compile("[\u0400-\u04ff]")


def tokens(text):
    """C++ tokens that matter here: string literals (with their position),
    identifiers and single punctuation characters; comments, character
    literals and blanks are dropped."""
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^()\\ ]{0,16})\(', text[i:])
            end = text.find(")" + m.group(1) + '"', i + m.end())
            yield ("str", text[i + m.end():end])
            i = end + len(m.group(1)) + 2
        elif c == '"':
            j, out = i + 1, []
            while j < n and text[j] != '"':
                if text[j] == "\\":
                    nxt = text[j + 1]
                    out.append({"n": "\n", "t": "\t", "\\": "\\", '"': '"', "'": "'"}.get(nxt, "\\" + nxt))
                    j += 2
                else:
                    out.append(text[j])
                    j += 1
            yield ("str", "".join(out))
            i = j + 1
        elif c == "'":
            j = i + 1
            while j < n and text[j] != "'":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
        elif c.isdigit():
            # A number, digit separators (4'000) and suffixes included.
            j = i
            while j < n and (text[j].isalnum() or text[j] in "_.'"):
                j += 1
            i = j
        elif c.isalpha() or c == "_":
            j = i
            while j < n and (text[j].isalnum() or text[j] == "_"):
                j += 1
            yield ("id", text[i:j])
            i = j
        elif c.isspace():
            i += 1
        else:
            yield ("punct", c)
            i += 1


def joined(tok_list):
    """Joins adjacent string literals into one token."""
    out = []
    for kind, value in tok_list:
        if kind == "str" and out and out[-1][0] == "str":
            out[-1] = ("str", out[-1][1] + value)
        else:
            out.append((kind, value))
    return out


def messages_of(text):
    """(message, is_capacity_word) pairs of one source file."""
    toks = joined(list(tokens(text)))
    found = []
    calls = []       # stack of (name or None) for each open parenthesis
    table = None     # brace depth of a REASON table being read
    depth = 0
    last_id = None
    for k, (kind, value) in enumerate(toks):
        if kind == "punct":
            if value == "(":
                calls.append(toks[k - 1][1] if k > 0 and toks[k - 1][0] == "id" else None)
            elif value == ")" and calls:
                calls.pop()
            elif value == "{":
                depth += 1
                if table is None and last_id and re.search(r"(REASONS?|_TEXTS|_FORMS)$", last_id):
                    table = depth
            elif value == "}":
                if table == depth:
                    table = None
                depth -= 1
            elif value == ";":
                last_id = None
            continue
        if kind == "id":
            last_id = value
            continue
        if not CYRILLIC.search(value):
            continue
        text_ = value.strip()
        call = next((c for c in reversed(calls) if c), None)
        in_call = call in MESSAGE_CALLS
        if text_.startswith("! ") or text_.startswith("(") or in_call or table is not None:
            found.append((text_, call == "CAPACITY_EXCEEDED" and not text_.startswith("! ")))
    return found


def normalize(text):
    return re.sub(r"\s+", " ", text.replace("\\|", "|"))


def main():
    root = pathlib.Path(sys.argv[1])
    verbose = "-v" in sys.argv[2:]
    messages, words = {}, set()
    for d in SOURCE_DIRS:
        for path in sorted((root / "src" / d).glob("*.[ch]*")):
            for msg, is_word in messages_of(path.read_text(encoding="utf-8")):
                messages.setdefault(msg, path.relative_to(root))
                if is_word:
                    words.add(msg)
    if len(messages) < 10 or not words:
        print(f"FAIL: only {len(messages)} messages and {len(words)} capacity words found in src/: "
              "the extraction no longer fits the sources")
        return 1
    if verbose:
        for msg, where in messages.items():
            print(f"{where}: {msg}")

    fail = False
    guide = normalize((root / "doc" / "guide.ru.md").read_text(encoding="utf-8"))
    missing = [(m, w) for m, w in messages.items() if normalize(m) not in guide]
    if missing:
        fail = True
        print(f"FAIL: doc/guide.ru.md does not explain {len(missing)} of the program's messages:")
        for m, where in missing:
            print(f"  {m!r}  ({where})")

    for page in ("man/rivizi.1", "man/ru/rivizi.1"):
        text = (root / page).read_text(encoding="utf-8")
        limits = re.search(r'^\.SH "?(LIMITS|ОГРАНИЧЕНИЯ)"?\n(.*?)(?=^\.SH )', text, re.S | re.M)
        if not limits:
            fail = True
            print(f"FAIL: {page} has no LIMITS section")
            continue
        absent = sorted(w for w in words if w not in limits.group(2))
        if absent:
            fail = True
            print(f"FAIL: the LIMITS section of {page} lacks the capacity words: {', '.join(absent)}")

    if not fail:
        print(f"the guide explains all {len(messages)} messages; both manual pages of rivizi "
              f"list all {len(words)} capacity words")
    return 1 if fail else 0


if __name__ == "__main__":
    sys.exit(main())
