#!/usr/bin/env python3
"""Checks the pages of a printed page (its text, as pdftotext -layout gives
it, one page per form feed) against the page it was printed from.

    check_print.py TEXT PAGE

A page must not end with the beginning of a module: its number alone, its
number and only one line of its first paragraph, its heading, or the first
line of a definition or code ("<name> =" or "<name> +=") whose code is on
the next page.  The page number the print adds at the foot is not part of
the text.  Prints the pages looked at and each fault, exits with 1 on one.
"""
import html
import re
import sys


def normal(s):
    return " ".join(s.split())


def main():
    text = open(sys.argv[1], encoding="utf-8").read()
    page = open(sys.argv[2], encoding="utf-8").read()
    headings = [normal(html.unescape(re.sub(r"<[^>]*>", "", h)))
                for h in re.findall(r'<h2 class="title">(.*?)</h2>', page, re.S)]
    numbers = set(re.findall(r'<span class="num">([0-9]+)\.</span>', page))
    faults = []
    pages = [p for p in text.split("\f") if p.strip()]
    for n, p in enumerate(pages, 1):
        lines = [normal(line) for line in p.splitlines() if line.strip()]
        while lines and re.fullmatch(r"[0-9]+", lines[-1]):
            lines.pop()  # the page number
        if not lines:
            continue
        last = lines[-1]
        start = re.match(r"([0-9]+)\.(?: |$)", last)
        if start and start.group(1) in numbers:
            faults.append(f"page {n} ends where module {start.group(1)} begins: {last[:60]}")
        elif last.endswith("≡"):
            faults.append(f"page {n} ends with the first line of a definition: {last[:60]}")
        elif any(h.startswith(last) or last.startswith(h) for h in headings):
            faults.append(f"page {n} ends with a heading: {last[:60]}")
    print(f"{sys.argv[1]}: {len(pages)} printed pages, {len(headings)} headings")
    for f in faults:
        print(f"  FAULT: {f}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
