// The protocol spoken to the built server: what it does with input that
// breaks the rules (and that it reads on afterwards), unknown methods,
// cancellation, the order of initialize, shutdown and exit, and the
// documents' life (edits, a change file beside the source).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include <string>

#include "server_process.h"

namespace {

using json = nlohmann::json;

int error_code(const json& reply) { return reply.contains("error") ? reply["error"].value("code", 0) : 0; }

// A request any initialized server answers at once with null.
void ask_hover(ServerProcess& s, int id) {
  s.request(id, "textDocument/hover",
            {{"textDocument", {{"uri", "file:///nowhere.qev"}}}, {"position", {{"line", 0}, {"character", 0}}}});
}

TEST(Protocol, InputThatBreaksTheRulesGetsAnErrorAndTheServerReadsOn) {
  struct Case {
    const char* what;
    std::string bytes;
    int code;
    json id;  // of the error reply
  } cases[] = {
      {"a length that is no number", "Content-Length: abc\r\n\r\n{\"jsonrpc\":\"2.0\"}", -32700, nullptr},
      {"no length", "Content-Type: application/json\r\n\r\n", -32700, nullptr},
      {"a header line without a colon", "hello\r\n\r\n", -32700, nullptr},
      {"a length beyond the limit", "Content-Length: 999999999999\r\n\r\n", -32700, nullptr},
      {"a body that is no JSON", ServerProcess::frame("{\"jsonrpc\": \"2.0\", "), -32700, nullptr},
      {"JSON that is no object", ServerProcess::frame("[1, 2, 3]"), -32600, nullptr},
      {"no jsonrpc member", ServerProcess::frame(R"({"id": 7, "method": "shutdown"})"), -32600, 7},
      {"a method that is no string", ServerProcess::frame(R"({"jsonrpc": "2.0", "id": 8, "method": 5})"), -32600, 8},
      {"an id that is an object", ServerProcess::frame(R"({"jsonrpc": "2.0", "id": {}, "method": "shutdown"})"), -32600, nullptr},
      {"an unknown method", ServerProcess::frame(R"({"jsonrpc": "2.0", "id": 9, "method": "no/such"})"), -32601, 9},
      {"parameters of the wrong type",
       ServerProcess::frame(R"({"jsonrpc": "2.0", "id": 10, "method": "textDocument/definition",
                               "params": {"textDocument": {"uri": "file:///a.qev"}, "position": "start"}})"),
       -32602, 10},
      {"a negative line",
       ServerProcess::frame(R"({"jsonrpc": "2.0", "id": 11, "method": "textDocument/hover",
                               "params": {"textDocument": {"uri": "file:///a.qev"}, "position": {"line": -1, "character": 0}}})"),
       -32602, 11},
  };
  ServerProcess s;
  s.initialize();
  int id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s.send_bytes(c.bytes);
    const json error = s.reply();
    EXPECT_EQ(error_code(error), c.code) << error.dump();
    EXPECT_EQ(error["id"], c.id);
    EXPECT_TRUE(error["error"]["message"].is_string());
    ask_hover(s, ++id);
    const json answer = s.reply();
    EXPECT_EQ(answer["id"], id);
    EXPECT_TRUE(answer.contains("result") && answer["result"].is_null()) << answer.dump();
  }
}

TEST(Protocol, UnknownNotificationsAndResponsesAreLeftUnanswered) {
  ServerProcess s;
  s.initialize();
  s.notify("no/such");
  s.notify("$/setTrace", {{"value", "off"}});
  s.send({{"jsonrpc", "2.0"}, {"id", 55}, {"result", nullptr}});  // a response to nothing
  ask_hover(s, 2);
  EXPECT_EQ(s.reply()["id"], 2);
}

TEST(Protocol, RequestsBeforeInitializeAreRefused) {
  ServerProcess s;
  ask_hover(s, 3);
  EXPECT_EQ(error_code(s.reply()), -32002);
  s.initialize();
  s.request(4, "initialize");
  EXPECT_EQ(error_code(s.reply()), -32602);  // only once
}

TEST(Protocol, ARequestCancelledBeforeItRunsGetsRequestCancelled) {
  ServerProcess s;
  s.initialize();
  // Both in one write: the cancellation has arrived when the request's turn comes.
  const std::string hover = json{{"jsonrpc", "2.0"}, {"id", 5}, {"method", "textDocument/hover"},
                                 {"params", {{"textDocument", {{"uri", "file:///a.qev"}}}, {"position", {{"line", 0}, {"character", 0}}}}}}
                                .dump();
  const std::string cancel = json{{"jsonrpc", "2.0"}, {"method", "$/cancelRequest"}, {"params", {{"id", 5}}}}.dump();
  s.send_bytes(ServerProcess::frame(hover) + ServerProcess::frame(cancel));
  const json r = s.reply();
  EXPECT_EQ(r["id"], 5);
  EXPECT_EQ(error_code(r), -32800);
  // A cancellation of a request already answered changes nothing.
  s.notify("$/cancelRequest", {{"id", 1}});
  ask_hover(s, 6);
  EXPECT_FALSE(s.reply().contains("error"));
}

TEST(Protocol, ShutdownThenExitEndsWithStatusZero) {
  ServerProcess s;
  s.initialize();
  s.request(2, "shutdown");
  const json r = s.reply();
  EXPECT_TRUE(r.contains("result") && r["result"].is_null());
  ask_hover(s, 3);
  EXPECT_EQ(error_code(s.reply()), -32600);  // nothing after shutdown
  s.notify("exit");
  EXPECT_EQ(s.wait_exit(), 0);
}

TEST(Protocol, ExitWithoutShutdownOrTheInputsEndEndsWithStatusOne) {
  {
    ServerProcess s;
    s.initialize();
    s.notify("exit");
    EXPECT_EQ(s.wait_exit(), 1);
  }
  {
    ServerProcess s;
    s.initialize();
    s.send_bytes("Content-Length: 40\r\n\r\n{\"jsonrpc\"");  // cut short
    s.close_input();
    EXPECT_EQ(s.wait_exit(), 1);
  }
}

TEST(Protocol, TheArgumentsOfTheCommandLine) {
  struct Case {
    const char* argument;
    bool serves;  // speaks the protocol, as with none
    int status;
  } cases[] = {
      {nullptr, true, 0},
      {"--stdio", true, 0},  // what clients add when they name the transport
      {"--socket=9000", false, 64},
      {"stdio", false, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument ? c.argument : "none");
    ServerProcess s(c.argument);
    if (c.serves) {
      s.initialize();
      s.request(2, "shutdown");
      EXPECT_TRUE(s.reply().contains("result"));
      s.notify("exit");
    }
    EXPECT_EQ(s.wait_exit(), c.status);
  }
}

// A scratch folder with files in it, removed at the end.
class Folder {
 public:
  Folder() {
    char name[] = "/tmp/rivizi-lsp-test-XXXXXX";
    path_ = mkdtemp(name);
  }
  ~Folder() { std::filesystem::remove_all(path_); }
  std::string write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ + "/" + name, std::ios::binary) << text;
    return "file://" + path_ + "/" + name;
  }
  std::string uri(const std::string& name) const { return "file://" + path_ + "/" + name; }

 private:
  std::string path_;
};

json range(int line, int from, int to) {
  return {{"start", {{"line", line}, {"character", from}}}, {"end", {{"line", line}, {"character", to}}}};
}

void open(ServerProcess& s, const std::string& uri, const std::string& text) {
  s.notify("textDocument/didOpen", {{"textDocument", {{"uri", uri}, {"languageId", "qev"}, {"version", 1}, {"text", text}}}});
}

TEST(Documents, EditsAreAnalysedFromTheUnsavedText) {
  ServerProcess s;
  s.initialize();
  const std::string uri = "file:///tmp/never-saved.qev";
  open(s, uri, "@ Текст.\n@p program P; @> begin end.\n");
  json d = s.diagnostics(uri);
  ASSERT_EQ(d.size(), 1u) << d.dump();
  EXPECT_EQ(d[0]["message"], "Лишняя @>");
  EXPECT_EQ(d[0]["severity"], 1);
  EXPECT_EQ(d[0]["range"], range(1, 15, 16));
  EXPECT_EQ(d[0]["source"], "rivizi");  // both programs say it; shown once
  // The stray "@>" taken out (an edit of a range), then a line with an
  // unknown code typed in its place (the whole text).
  s.notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 2}}},
                                      {"contentChanges", {{{"range", range(1, 13, 16)}, {"text", ""}}}}});
  EXPECT_EQ(s.diagnostics(uri), json::array());
  s.notify("textDocument/didChange",
           {{"textDocument", {{"uri", uri}, {"version", 3}}},
            {"contentChanges", {{{"text", "@ Текст.\n@p program P;\n@q begin end.\n"}}}}});
  d = s.diagnostics(uri);
  ASSERT_EQ(d.size(), 1u) << d.dump();
  EXPECT_EQ(d[0]["message"], "Неизвестный управляющий код");
  EXPECT_EQ(d[0]["range"]["start"]["line"], 2);
  // Closed: its diagnostics are withdrawn.
  s.notify("textDocument/didClose", {{"textDocument", {{"uri", uri}}}});
  EXPECT_EQ(s.diagnostics(uri), json::array());
}

TEST(Documents, AMessageOnlyThePascalProgramGivesIsMarkedAsItsOwn) {
  ServerProcess s;
  s.initialize();
  const std::string uri = "file:///tmp/never-saved-names.qev";
  open(s, uri, "@ Имена.\n@p program P; var a_b, ab: integer; begin end.\n");
  const json d = s.diagnostics(uri);
  ASSERT_EQ(d.size(), 1u) << d.dump();
  EXPECT_EQ(d[0]["message"], "Без знаков подчёркивания имена совпадают: ab, a_b");
  EXPECT_EQ(d[0]["severity"], 2);
  EXPECT_EQ(d[0]["source"], "rivizi-pas");
}

TEST(Documents, TheChangeFileBesideTheSourceIsReadAndItsOpenTextPreferred) {
  Folder f;
  const std::string source = "@ Начало.\n@p program P;\nbegin end.\n";
  const std::string uri = f.write("prog.qev", source);
  f.write("prog.chg", "@x\nнет такой строки\n@y\nзамена\n@z\n");
  ServerProcess s;
  s.initialize();
  open(s, uri, source);
  EXPECT_EQ(s.diagnostics(uri), json::array());
  json d = s.diagnostics(f.uri("prog.chg"));
  ASSERT_EQ(d.size(), 1u) << d.dump();
  EXPECT_EQ(d[0]["message"], "Запись файла изменений не соответствует входному файлу");
  EXPECT_EQ(d[0]["range"], range(1, 15, 16));  // at the end of the line that did not match
  // The editor's text of the change file wins over the file.
  open(s, f.uri("prog.chg"), "@x\nbegin end.\n@y\nbegin @> end.\n@z\n");
  EXPECT_EQ(s.diagnostics(uri), json::array());
  d = s.diagnostics(f.uri("prog.chg"));
  ASSERT_EQ(d.size(), 1u) << d.dump();
  EXPECT_EQ(d[0]["message"], "Лишняя @>");
  EXPECT_EQ(d[0]["range"], range(3, 7, 8));  // the ">" after the "@"
}

TEST(Documents, AChangeFileNamedInTheOptionsIsRead) {
  Folder f;
  const std::string source = "@ Начало.\n@p program P;\nbegin end.\n";
  const std::string uri = f.write("prog.qev", source);
  f.write("prog.chg", "@x\nbegin end.\n@y\nbegin @> end.\n@z\n");  // not this one
  f.write("fixes.chg", "@x\nbegin end.\n@y\nbegin end; @q\n@z\n");
  ServerProcess s;
  s.initialize({{"changeFile", "fixes.chg"}});
  open(s, uri, source);
  EXPECT_EQ(s.diagnostics(uri), json::array());
  const json d = s.diagnostics(f.uri("fixes.chg"));
  ASSERT_EQ(d.size(), 1u) << d.dump();
  EXPECT_EQ(d[0]["message"], "Неизвестный управляющий код");
  EXPECT_EQ(d[0]["range"], range(3, 12, 13));  // the reading stands after "@q", at the end of the line: its last character
}

// The fixture planted.qev opened under a URI, its three diagnostics in.
void open_planted(ServerProcess& s, const std::string& uri) {
  std::ifstream in(std::string(RIVIZI_LSP_FIXTURES) + "/planted.qev", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  s.initialize();
  open(s, uri, text);
  ASSERT_EQ(s.diagnostics(uri).size(), 3u);
}

// Answers that come right after an edit, before the edited text has been
// read again, are the last reading's with their lines moved by the edit;
// once read again, the same.  The requests are sent with the edits in one
// write, and again later.
TEST(Documents, AnswersFollowTheLinesOfEdits) {
  const std::string uri = "file:///tmp/planted-moved.qev";
  ServerProcess s;
  open_planted(s, uri);
  auto lines_of = [](const json& locations) {
    std::vector<int> out;
    for (const json& l : locations) out.push_back(l["range"]["start"]["line"].get<int>());
    std::sort(out.begin(), out.end());
    return out;
  };
  auto edit = [&](json range, const std::string& text) {
    return ServerProcess::frame(json{{"jsonrpc", "2.0"}, {"method", "textDocument/didChange"},
                                     {"params", {{"textDocument", {{"uri", uri}, {"version", 2}}},
                                                 {"contentChanges", {{{"range", range}, {"text", text}}}}}}}
                                    .dump());
  };
  auto definition = [&](int id, int line, int character) {
    return ServerProcess::frame(json{{"jsonrpc", "2.0"}, {"id", id}, {"method", "textDocument/definition"},
                                     {"params", {{"textDocument", {{"uri", uri}}},
                                                 {"position", {{"line", line}, {"character", character}}}}}}
                                    .dump());
  };
  // Two lines put in before the first: the use of "Главный цикл" is now on
  // line 8, its definitions on lines 13 and 16.
  s.send_bytes(edit(range(0, 0, 0), "новая строка\nещё одна\n") + definition(10, 8, 10));
  EXPECT_EQ(lines_of(s.reply()["result"]), (std::vector<int>{13, 16}));
  // Lines 12 and 13 ("@*" and the first definition) made one line with an
  // unknown code: the definition in the edited lines answers at their
  // first, the second moves up by one.
  s.send_bytes(edit({{"start", {{"line", 12}, {"character", 0}}}, {"end", {{"line", 14}, {"character", 0}}}}, "@q\n") +
               definition(11, 8, 10));
  EXPECT_EQ(lines_of(s.reply()["result"]), (std::vector<int>{12, 15}));
  // Once the text is read again (its diagnostics have the unknown code),
  // the first definition is no more.
  for (int k = 0; k < 10; ++k) {
    const json d = s.diagnostics(uri);
    if (!d.is_array()) break;
    if (std::any_of(d.begin(), d.end(), [](const json& x) { return x["message"] == "Неизвестный управляющий код"; }))
      break;
  }
  s.send_bytes(definition(12, 8, 10));
  EXPECT_EQ(lines_of(s.reply()["result"]), (std::vector<int>{15}));
}

// A module name renamed to a name that would merge it with another module
// name, clash with one (one name beginning the other) or make another
// name's abbreviation ambiguous is refused, as is a name that cannot be
// written; the source is left as it is.
TEST(Documents, RenamesThatWouldSpoilTheSourceAreRefused) {
  const std::string uri = "file:///tmp/planted-renamed.qev";
  ServerProcess s;
  open_planted(s, uri);
  const std::string no = "переименование невозможно: ";
  struct Case {
    const char* name;
    std::string refusal;  // "" for a rename that is done
  } cases[] = {
      {"Главный цикл", no + "раздел с именем <Главный цикл> уже есть: переименование слило бы два раздела"},
      {" Нет   такого ", no + "раздел с именем <Нет такого> уже есть: переименование слило бы два раздела"},
      {"Главный", no + "имя несовместимо с именем раздела <Главный цикл>: одно из них начинает другое"},
      {"Нет такого раздела", no + "имя несовместимо с именем раздела <Нет такого>: одно из них начинает другое"},
      {"Главный вход", no + "сокращение <Главный...> раздела <Главный цикл> подошло бы и к новому имени"},
      {"Глав", no + "имя несовместимо с именем раздела <Главный цикл>: одно из них начинает другое"},
      {"Новое...", no + "новое имя пишется полностью, без многоточия"},
      {"", no + "пустое имя раздела"},
      {" \t ", no + "пустое имя раздела"},
      {"а@>б", no + "в имени раздела не может быть @ (и @>)"},
      {"Глобальные переменные", ""},  // its own name
      {"Главные переменные", ""},     // "Главный..." does not fit it
  };
  int id = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // On the use of "Глобальные переменные" in line 5.
    s.request(++id, "textDocument/rename",
              {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 5}, {"character", 4}}}, {"newName", c.name}});
    const json r = s.reply();
    if (c.refusal.empty()) {
      ASSERT_TRUE(r.contains("result")) << r.dump();
      EXPECT_EQ(r["result"]["changes"][uri].size(), 2u);
    } else {
      EXPECT_EQ(error_code(r), -32803) << r.dump();
      EXPECT_EQ(r["error"]["message"], c.refusal);
    }
  }
}

}  // namespace
