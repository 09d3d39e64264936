#!/usr/bin/env python3
"""Checks a page written by rivizi-html against the document it came from.

    check_page.py PAGE DOC

- every internal link leads to an anchor of the page, and no anchor is there
  twice;
- one anchor per module of the document, and the index has one entry per
  index entry of the document;
- the text a reader sees holds no control sequence of the document's code
  vocabulary, and the renderer knew every control sequence (no unknown ones
  shown);
- every MathML element stands inside a formula (a browser's parser ends a
  formula early at html it does not expect there, and the rest of the
  formula would fall out of it).
Prints the figures and exits with 1 on the first kind of fault found.
"""
import html.parser
import re
import sys


MATHML = {"mi", "mn", "mo", "mtext", "mspace", "mrow", "msub", "msup", "msubsup", "munder", "mover", "munderover",
          "mfrac", "msqrt"}


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.ids, self.hrefs, self.text = [], [], []
        self.module_ids = []
        self.unknown = 0
        self.index_entries = 0
        self.stack = []       # (tag, hides its text from the check)
        self.in_index = False
        self.math_depth = 0
        self.stray_mathml = 0

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        cls = (a.get("class") or "").split()
        if "id" in a:
            self.ids.append(a["id"])
            if tag == "section" and "module" in cls:
                self.module_ids.append(a["id"])
            if a["id"] == "index":
                self.in_index = True
            elif tag == "section":
                self.in_index = False
        if tag == "a" and a.get("href", "").startswith("#"):
            self.hrefs.append(a["href"][1:])
        if "cs" in cls:
            self.unknown += 1
        if tag == "li" and self.in_index:
            self.index_entries += 1
        if tag == "math":
            self.math_depth += 1
        elif tag in MATHML and self.math_depth == 0:
            self.stray_mathml += 1
        if tag in ("br", "wbr", "meta", "img", "hr", "input", "link", "mspace"):
            return
        hidden = tag in ("style", "script", "title") or "str" in cls or "verb" in cls
        self.stack.append((tag, hidden))

    def handle_endtag(self, tag):
        if tag == "math" and self.math_depth:
            self.math_depth -= 1
        while self.stack:
            t, _ = self.stack.pop()
            if t == tag:
                break

    def handle_data(self, data):
        if not any(h for _, h in self.stack):
            self.text.append(data)


def main():
    page_path, doc_path = sys.argv[1], sys.argv[2]
    raw = open(page_path, encoding="utf-8").read()
    doc = open(doc_path, "rb").read()
    p = Page()
    p.feed(raw)
    faults = []
    if "\x01" in raw or "\x02" in raw:
        faults.append("link markers left in the page")
    ids = set(p.ids)
    if len(ids) != len(p.ids):
        faults.append("an anchor is there twice")
    broken = sorted({h for h in p.hrefs if h not in ids})
    if broken:
        faults.append("links to missing anchors: " + ", ".join(broken[:10]))
    modules = len(re.findall(rb"^\\[MN][0-9]+", doc, re.M))
    if len(p.module_ids) != modules:
        faults.append(f"{len(p.module_ids)} module anchors for {modules} modules")
    index_part = doc.split(b"\\inx", 1)[1].split(b"\\fin", 1)[0] if b"\\inx" in doc else b""
    entries = len(re.findall(rb"^\\:", index_part, re.M))
    if p.index_entries != entries:
        faults.append(f"{p.index_entries} index entries on the page for {entries} in the document")
    text = "".join(p.text)
    left = re.findall(r"\\(?:[A-Za-z]+|[|\\&.=^_#$%:*\[\]0-9])", text)
    if left:
        faults.append("control sequences in the visible text: " + " ".join(sorted(set(left))[:10]))
    if p.stray_mathml:
        faults.append(f"{p.stray_mathml} MathML elements outside a formula")
    if p.unknown:
        faults.append(f"{p.unknown} control sequences unknown to the renderer")
    print(f"{page_path}: {len(p.module_ids)} modules, {len(p.hrefs)} internal links, "
          f"{len(ids)} anchors, {p.index_entries} index entries")
    for f in faults:
        print(f"  FAULT: {f}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
