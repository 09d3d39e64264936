// libFuzzer target for rivizi-lsp: the server (transport, protocol,
// documents, the answers) runs in this process on input made of the
// fuzzer's bytes; its analyses run as child processes of the rivizi-lsp
// built beside it (RIVIZI_LSP_CHILD), as in a real session.
//
// A case whose first byte is below 128 is raw input: the bytes after it
// are what the editor sends (after an initialize request when that byte
// is odd), framing and JSON included.  Any other case is an edit script:
// a document's first text, then operations (edits of ranges anywhere,
// whole texts, a change file opened, requests at any position, renames
// to any name), each request with an id of its own; the server must
// answer every request exactly once, with valid JSON, end with status 0
// after shutdown and exit, and no analysis may crash (one ended for its
// time, on a machine too busy, is counted apart and allowed).
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "lsp/analyser.h"
#include "lsp/server.h"
#include "lsp/transport.h"

namespace {

using nlohmann::json;

std::string frame(const json& m) {
  const std::string body = m.dump(-1, ' ', false, json::error_handler_t::replace);
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

const char* child() {
  const char* c = std::getenv("RIVIZI_LSP_CHILD");
  return c != nullptr ? c : RIVIZI_LSP_CHILD;
}

// Runs a server on the input; returns its output and status.
std::string serve(const std::string& input, int* status, int* failed) {
  const int in = memfd_create("in", 0), out = memfd_create("out", 0);
  if (in < 0 || out < 0 || write(in, input.data(), input.size()) != static_cast<ssize_t>(input.size())) std::abort();
  lseek(in, 0, SEEK_SET);
  lsp::Transport transport(in, out);
  lsp::Analyser analyser(child(), 5000);
  lsp::Server server(transport, analyser);
  *status = server.run();
  *failed = analyser.failed_runs();
  std::string s(static_cast<size_t>(lseek(out, 0, SEEK_END)), '\0');
  if (pread(out, s.data(), s.size(), 0) != static_cast<ssize_t>(s.size())) std::abort();
  close(in);
  close(out);
  return s;
}

// A little reader of the fuzzer's bytes.
struct Bytes {
  const uint8_t* p;
  size_t n;
  int byte() { return n > 0 ? (--n, *p++) : 0; }
  std::string text(size_t most) {
    const size_t k = std::min<size_t>(most, n);
    std::string s(reinterpret_cast<const char*>(p), k);
    p += k;
    n -= k;
    return s;
  }
};

void edit_script(Bytes b) {
  const std::string uri = "file:///nowhere/fuzz.qev";
  const json doc = {{"uri", uri}};
  std::string input = frame({{"jsonrpc", "2.0"}, {"id", 0}, {"method", "initialize"}, {"params", json::object()}});
  input += frame({{"jsonrpc", "2.0"}, {"method", "textDocument/didOpen"},
                  {"params", {{"textDocument", {{"uri", uri}, {"languageId", "qev"}, {"version", 1},
                                                {"text", b.text(static_cast<size_t>(b.byte()) * 8)}}}}}});
  int id = 1, version = 1;
  static const char* const kRequests[] = {"textDocument/definition", "textDocument/references",
                                          "textDocument/hover", "textDocument/completion",
                                          "textDocument/prepareRename", "textDocument/rename",
                                          "textDocument/documentSymbol"};
  while (b.n > 0) {
    const int op = b.byte() % 10;
    const int l1 = b.byte() % 40, c1 = b.byte() % 90, l2 = b.byte() % 40, c2 = b.byte() % 90;
    const std::string text = b.text(static_cast<size_t>(b.byte() % 64));
    const json at = {{"line", l1}, {"character", c1}};
    if (op < 7) {
      json params = {{"textDocument", doc}, {"position", at}, {"newName", text},
                     {"context", {{"includeDeclaration", (c2 & 1) != 0}}}};
      input += frame({{"jsonrpc", "2.0"}, {"id", id++}, {"method", kRequests[op]}, {"params", params}});
    } else if (op == 7) {
      const json range = {{"start", at}, {"end", {{"line", l2}, {"character", c2}}}};
      input += frame({{"jsonrpc", "2.0"}, {"method", "textDocument/didChange"},
                      {"params", {{"textDocument", {{"uri", uri}, {"version", ++version}}},
                                  {"contentChanges", {{{"range", range}, {"text", text}}}}}}});
    } else if (op == 8) {
      input += frame({{"jsonrpc", "2.0"}, {"method", "textDocument/didChange"},
                      {"params", {{"textDocument", {{"uri", uri}, {"version", ++version}}},
                                  {"contentChanges", {{{"text", text}}}}}}});
    } else {
      input += frame({{"jsonrpc", "2.0"}, {"method", "textDocument/didOpen"},
                      {"params", {{"textDocument", {{"uri", "file:///nowhere/fuzz.chg"}, {"version", 1}, {"text", text}}}}}});
    }
  }
  input += frame({{"jsonrpc", "2.0"}, {"id", id}, {"method", "shutdown"}});
  input += frame({{"jsonrpc", "2.0"}, {"method", "exit"}});
  int status = 0, failed = 0;
  const std::string out = serve(input, &status, &failed);
  if (status != 0 || failed != 0) std::abort();
  // Every request answered once: ids 0 (initialize) to id (shutdown).
  std::map<int, int> replies;
  size_t at = 0;
  while (at < out.size()) {
    const size_t head = out.find("\r\n\r\n", at);
    if (head == std::string::npos || out.compare(at, 16, "Content-Length: ") != 0) std::abort();
    const size_t n = std::stoul(out.substr(at + 16, head - at - 16));
    const json m = json::parse(out.substr(head + 4, n), nullptr, false);
    if (m.is_discarded() || !m.is_object()) std::abort();
    if (m.contains("id")) ++replies[m["id"].get<int>()];
    at = head + 4 + n;
  }
  if (static_cast<int>(replies.size()) != id + 1) std::abort();
  for (const auto& [k, count] : replies)
    if (k < 0 || k > id || count != 1) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Bytes b{data + 1, size - 1};
  if (data[0] >= 128) {
    edit_script(b);
    return 0;
  }
  std::string input;
  if (data[0] & 1) input = frame({{"jsonrpc", "2.0"}, {"id", 0}, {"method", "initialize"}, {"params", json::object()}});
  input += b.text(b.n);
  int status = 0, failed = 0;
  serve(input, &status, &failed);
  if (failed != 0) std::abort();
  return 0;
}
