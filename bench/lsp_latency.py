#!/usr/bin/env python3
"""Times rivizi-lsp's answers on one large source, as an editor asks them.

    lsp_latency.py RIVIZI-LSP SOURCE.qev RUNS

The source (UTF-8) is opened; then, RUNS times each, the server is asked
for a definition, references, a hover and a rename on a module name, a
definition and references of an identifier, a completion after "@<", the
document symbols, and a hover after an edit (the edit re-read first).  For
each kind the slowest time from the request's last byte to the reply's
last byte is printed in milliseconds, and the time from opening to the
first diagnostics.  Exits 1 when an answer took longer than 100 ms.
"""
import json
import os
import re
import subprocess
import sys
import time

LIMIT_MS = 100


def frame(message):
    body = json.dumps(message, ensure_ascii=False).encode()
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


class Session:
    def __init__(self, program):
        self.p = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.buffer = b""
        self.next_id = 1

    def send(self, message):
        self.p.stdin.write(frame(message))
        self.p.stdin.flush()

    def read(self):
        while True:
            head = self.buffer.find(b"\r\n\r\n")
            if head >= 0:
                n = int(self.buffer[:head].split(b":")[1])
                if len(self.buffer) >= head + 4 + n:
                    body = self.buffer[head + 4:head + 4 + n]
                    self.buffer = self.buffer[head + 4 + n:]
                    return json.loads(body)
            chunk = os.read(self.p.stdout.fileno(), 1 << 20)
            if not chunk:
                raise SystemExit("the server ended")
            self.buffer += chunk

    def request(self, method, params):
        """The reply and the milliseconds it took."""
        i = self.next_id
        self.next_id += 1
        start = time.perf_counter()
        self.send({"jsonrpc": "2.0", "id": i, "method": method, "params": params})
        while True:
            m = self.read()
            if m.get("id") == i and "method" not in m:
                return m, (time.perf_counter() - start) * 1000

    def diagnostics(self, start):
        while True:
            m = self.read()
            if m.get("method") == "textDocument/publishDiagnostics":
                return m["params"]["diagnostics"], (time.perf_counter() - start) * 1000


def main():
    program, source, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
    text = open(source, encoding="utf-8").read()
    lines = text.split("\n")
    uri = "file://" + os.path.abspath(source)

    def first(pattern, offset=0):
        for n, line in enumerate(lines):
            m = re.search(pattern, line)
            if m:
                return {"line": n, "character": m.start() + offset}
        raise SystemExit("no " + pattern + " in the source")

    module_name = first(r"@<", 3)
    identifier = first(r"^@d ", 3)
    completion_line = len(lines) - 1
    s = Session(program)
    s.request("initialize", {"capabilities": {}})
    s.send({"jsonrpc": "2.0", "method": "initialized", "params": {}})
    start = time.perf_counter()
    s.send({"jsonrpc": "2.0", "method": "textDocument/didOpen",
            "params": {"textDocument": {"uri": uri, "languageId": "qev", "version": 1, "text": text + "@<Шаг\n"}}})
    found, opened = s.diagnostics(start)
    doc = {"uri": uri}
    asks = [
        ("definition of a module name", "textDocument/definition", {"position": module_name}),
        ("references of a module name", "textDocument/references",
         {"position": module_name, "context": {"includeDeclaration": True}}),
        ("hover on a module name", "textDocument/hover", {"position": module_name}),
        ("rename of a module name", "textDocument/rename", {"position": module_name, "newName": "Новое имя"}),
        ("definition of an identifier", "textDocument/definition", {"position": identifier}),
        ("references of an identifier", "textDocument/references",
         {"position": identifier, "context": {"includeDeclaration": True}}),
        ("completion after @<", "textDocument/completion",
         {"position": {"line": completion_line, "character": 5}}),
        ("document symbols", "textDocument/documentSymbol", {}),
    ]
    slowest = {}
    version = 1
    for _ in range(runs):
        for what, method, params in asks:
            params = dict(params, textDocument=doc)
            reply, ms = s.request(method, params)
            if "error" in reply or reply.get("result") in (None, []):
                raise SystemExit("no answer to " + what + ": " + json.dumps(reply)[:200])
            slowest[what] = max(slowest.get(what, 0), ms)
        # An edit (a blank typed at the end of the first line), then a hover:
        # the answer waits for the edited text to be read again.
        version += 1
        s.send({"jsonrpc": "2.0", "method": "textDocument/didChange",
                "params": {"textDocument": {"uri": uri, "version": version},
                           "contentChanges": [{"range": {"start": {"line": 0, "character": len(lines[0])},
                                                         "end": {"line": 0, "character": len(lines[0])}},
                                               "text": " "}]}})
        reply, ms = s.request("textDocument/hover", {"textDocument": doc, "position": module_name})
        slowest["hover after an edit"] = max(slowest.get("hover after an edit", 0), ms)
    s.request("shutdown", None)
    s.send({"jsonrpc": "2.0", "method": "exit"})
    s.p.wait()
    print("%-32s %8.1f ms  (%d diagnostics)" % ("open to first diagnostics", opened, len(found)))
    for what, ms in slowest.items():
        print("%-32s %8.1f ms" % (what, ms))
    worst = max(slowest.values())
    print("slowest answer %.1f ms: %s" % (worst, "within" if worst <= LIMIT_MS else "OVER"),
          "the %d ms allowed" % LIMIT_MS)
    return 0 if worst <= LIMIT_MS else 1


if __name__ == "__main__":
    sys.exit(main())
