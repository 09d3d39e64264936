/*
 * Runs the language server's protocol loop on one thread and hands the slow engine analyses to
 * another. Incoming messages are checked and queued, then handled one at a time: notifications
 * change the open documents and mark their sources stale, requests are answered from an analysis.
 * While the queue is empty a stale source is analysed in a background job, which reports through a
 * pipe that the loop polls together with the input. Between analyses the line edits are recorded,
 * and places are moved through them in either direction, so the last result keeps answering while
 * the user types. An edit that cannot be followed by lines makes the next request wait for a fresh
 * analysis.
 */
#include "lsp/server.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "lsp/control_codes.h"
#include "lsp/uri.h"
#include "platform/platform.h"

namespace lsp {

namespace {

using json = nlohmann::json;

// The protocol's error codes.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kInternalError = -32603;
constexpr int kServerNotInitialized = -32002;
constexpr int kRequestCancelled = -32800;
constexpr int kRequestFailed = -32803;

// Parameters that are not what a request needs: the reply says which.
struct BadParams {
  // Appended to a fixed prefix in the error reply; for a notification it is dropped with the
  // message.
  std::string what;
};
// A request understood but not done (a rename that would spoil the
// source): the reply says why.
struct Refused {
  std::string why;
};

// Returns a reference into j, so j must outlive the use of the result. A missing or wrongly typed
// field throws BadParams, which handle() turns into an invalid-params reply; callers therefore
// need no checks of their own.
const json& member(const json& j, const char* key, json::value_t type) {
  if (!j.is_object()) throw BadParams{"ожидался объект"};
  const auto it = j.find(key);
  // The JSON library stores a parsed 5 as unsigned and -5 as signed, so an exact type comparison
  // would turn away ordinary line numbers. Asking for number_integer accepts both.
  const bool number = type == json::value_t::number_integer;
  if (it == j.end() || (number ? !(it->is_number_integer() || it->is_number_unsigned()) : it->type() != type))
    throw BadParams{std::string("нет поля \"") + key + "\" нужного типа"};
  return *it;
}
std::string text_member(const json& j, const char* key) { return member(j, key, json::value_t::string).get<std::string>(); }
// Reads a line or column: a negative value throws, one above INT_MAX becomes INT_MAX. A position
// far past the end thus stays a large positive int, which the text functions can be given.
int count_member(const json& j, const char* key) {
  const json& n = member(j, key, json::value_t::number_integer);
  // Unsigned values are read as unsigned, since a huge one read as long long could turn negative.
  if (n.is_number_unsigned()) return static_cast<int>(std::min<unsigned long long>(n.get<unsigned long long>(), INT_MAX));
  const long long v = n.get<long long>();
  if (v < 0) throw BadParams{std::string("поле \"") + key + "\" отрицательно"};
  return static_cast<int>(std::min<long long>(v, INT_MAX));
}
std::string document_uri(const json& params) {
  return text_member(member(params, "textDocument", json::value_t::object), "uri");
}

json position(int line, int character) { return {{"line", line}, {"character", character}}; }

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Gives the empty string for a file that cannot be read as well as for an empty one; change_text()
// tests for a regular file first to tell "no file" apart.
std::string read_file(const std::string& name) {
  std::string s;
  if (name.empty() || !platform::is_regular_file(name.c_str())) return s;
  const int fd = platform::open_for_reading(name.c_str());
  if (fd < 0) return s;
  char block[1 << 16];
  for (;;) {
    const long got = platform::read_some(fd, block, sizeof block);
    // The size is tested before each append, so reading stops soon after 64 MiB and the string
    // keeps what was gathered until then.
    if (got <= 0 || s.size() > (64u << 20)) break;
    s.append(block, static_cast<size_t>(got));
  }
  platform::close_file(fd);
  return s;
}

// The first lines of a module's documentation, after its "@ " or "@*".
std::string documentation_lines(const Text& t, const Place& start, int count) {
  // start has its line counted from 1 while Text counts from 0, hence the "- 1" throughout. The
  // place must already be moved to the present text with now(), because the lines are read from t
  // directly.
  std::string out;
  for (int n = start.line - 1, taken = 0; n < t.line_count() && taken < count; ++n) {
    std::string_view l = t.line(n);
    if (n == start.line - 1) {
      // Turns a character column into a byte position within the line: characters to UTF-16 units,
      // units to an offset in the whole text, less the offset of the line's start. The 2 steps
      // over the control code.
      const size_t from = t.offset(n, t.utf16_column(n, start.column + 2)) - t.offset(n, 0);
      l = l.substr(std::min(from, l.size()));
    }
    const size_t lead = l.find_first_not_of(" \t");
    if (lead == std::string_view::npos) {
      // Blank lines before the first text are skipped, while one after it ends the excerpt. Blank
      // lines do not count towards the limit.
      if (taken > 0) break;
      continue;
    }
    // A line opening with one of these codes begins something other than documentation. The first
    // line is exempt, because its own control code was cut off above and what remains is text.
    if (n != start.line - 1 && l[lead] == '@' && lead + 1 < l.size() &&
        std::string_view("dDeEfFpPaA< *").find(l[lead + 1]) != std::string_view::npos)
      break;
    if (!out.empty()) out += '\n';
    out += l.substr(lead);
    ++taken;
  }
  return out;
}

// The title of a part: what follows "@*" up to the first period.
std::string part_title(const Text& t, const Place& start) {
  // Looks at a single line: with no period there, the rest of the line is the title. "@* Input
  // files. They are" gives "Input files". An empty result makes document_symbols() fall back on
  // the module's name or number.
  const int n = start.line - 1;
  std::string_view l = t.line(n);
  const size_t from = t.offset(n, t.utf16_column(n, start.column + 2)) - t.offset(n, 0);
  l = l.substr(std::min(from, l.size()));
  const size_t dot = l.find('.');
  if (dot != std::string_view::npos) l = l.substr(0, dot);
  const size_t a = l.find_first_not_of(" \t");
  if (a == std::string_view::npos) return {};
  const size_t b = l.find_last_not_of(" \t");
  return std::string(l.substr(a, b - a + 1));
}

}  // namespace

// ---------------------------------------------------------------- the loop

Server::Server(Transport& transport, const Analyser& analyser) : transport_(transport), analyser_(analyser) {
  // The close-on-exec flag keeps the pipe out of the engine processes started for analyses. A
  // failed pipe leaves -1 in both ends, which poll ignores and the destructor does not close.
  if (pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
}

// The job's thread uses the job, the analyser and the pipe's writing end, so it is joined before
// the pipe is closed. Destroying a thread that is still joinable would also terminate the process.
Server::~Server() {
  if (job_ && job_->thread.joinable()) job_->thread.join();
  for (int fd : wake_)
    if (fd >= 0) ::close(fd);
}

int Server::run() {
  while (!exit_) {
    // The loop may block only when the queue is empty; with requests waiting it just collects what
    // has already arrived and goes on to the next one.
    if (queue_.empty()) {
      // Nothing waits: an edited source is analysed, in a thread, while
      // the server reads on.
      if (!job_) start_job();
      // With a job running the server must wait for two things, the client and the job's byte in
      // the pipe. Without a job it can simply block in the read below.
      if (job_ && !transport_.ready()) {
        pollfd p[2] = {{transport_.input(), POLLIN, 0}, {wake_[0], POLLIN, 0}};
        while (poll(p, 2, -1) < 0 && errno == EINTR) continue;
        // The finished job is collected before any input is read. Going round again then lets
        // start_job() take up the next stale source; input that arrived at the same time is found
        // on the next turn.
        if (p[1].revents != 0) {
          finish_job();
          continue;
        }
      }
      std::string body, problem;
      const Transport::Read r = transport_.read(body, problem);
      if (r == Transport::Read::end) break;
      // A broken frame has no readable id, so the reply carries null, and the loop goes on with
      // the next message.
      if (r == Transport::Read::framing_error) {
        reply_error(nullptr, kParseError, "ошибка кадра сообщения: " + problem);
        continue;
      }
      receive(body);
    }
    // What has arrived meanwhile is queued, so that a cancellation can
    // reach the request it names before that request runs.
    while (transport_.ready() && queue_.size() < 10000) {
      std::string body, problem;
      const Transport::Read r = transport_.read(body, problem);
      // Leaves just the inner loop, so messages queued before the end of input are still handled.
      if (r == Transport::Read::end) break;
      if (r == Transport::Read::framing_error) reply_error(nullptr, kParseError, "ошибка кадра сообщения: " + problem);
      else receive(body);
    }
    // receive() may have queued nothing, as after a cancellation or a malformed message.
    if (queue_.empty()) continue;
    // Moved out before the pop, which destroys the queue's element.
    const json message = std::move(queue_.front().message);
    queue_.pop_front();
    handle(message);
  }
  if (job_) finish_job();
  // A clean exit takes a shutdown request followed by an exit notification. Input that merely
  // ends, or an exit without shutdown, gives 1.
  return shut_down_ && exit_ ? 0 : 1;
}

// Decides what reaches the queue. Text that is not JSON and malformed requests are answered at
// once, stray responses are dropped, and a cancellation is noted without being queued; the rest
// waits for handle(), which may therefore rely on "method" being a string.
void Server::receive(const std::string& body) {
  // With exceptions switched off, a syntax error yields a discarded value instead of a throw.
  json message = json::parse(body, nullptr, false);
  if (message.is_discarded()) {
    reply_error(nullptr, kParseError, "сообщение не JSON");
    return;
  }
  if (!message.is_object() || message.value("jsonrpc", json()) != "2.0" ||
      !message.contains("method") || !message["method"].is_string()) {
    json id = message.is_object() && message.contains("id") ? message["id"] : json();
    // An id of another type, such as an object or a fraction, cannot be echoed as a valid id, so
    // the error goes out with null.
    if (!id.is_number_integer() && !id.is_string()) id = nullptr;
    // A response from the client (to nothing we asked) needs no answer.
    if (message.is_object() && (message.contains("result") || message.contains("error"))) return;
    reply_error(id, kInvalidRequest, "это не запрос JSON-RPC 2.0");
    return;
  }
  if (message["method"] == "$/cancelRequest") {
    const json& params = message.contains("params") ? message["params"] : json();
    // The id is kept in its dumped form, which holds the number 1 and the string "1" apart;
    // handle() looks it up in the same form.
    if (params.is_object() && params.contains("id") && (params["id"].is_number_integer() || params["id"].is_string()))
      cancelled_.insert(params["id"].dump());
    return;
  }
  queue_.push_back(Pending{std::move(message)});
}

// A message without an id is a notification and gets no reply, even on failure. For a request the
// checks run in a fixed order: the id's type, cancellation, initialization, shutdown. Each path
// answers exactly once.
void Server::handle(const json& message) {
  const std::string method = message["method"].get<std::string>();
  // Missing params become an empty object, so a handler that needs a field reports that field as
  // absent.
  const json params = message.contains("params") ? message["params"] : json::object();
  if (!message.contains("id")) {
    try {
      notification(method, params);
    } catch (const BadParams&) {
      // A notification has no reply: a bad one is dropped.
    } catch (const std::exception&) {
    }
    return;
  }
  const json& id = message["id"];
  if (!id.is_number_integer() && !id.is_string()) {
    reply_error(nullptr, kInvalidRequest, "негодный id запроса");
    return;
  }
  // Erasing both tests for the cancellation and uses it up.
  if (cancelled_.erase(id.dump()) != 0) {
    reply_error(id, kRequestCancelled, "запрос отменён");
    return;
  }
  if (!initialized_ && method != "initialize") {
    reply_error(id, kServerNotInitialized, "сервер ещё не инициализирован");
    return;
  }
  // Requests alone are turned away here; "exit" is a notification and has already been passed on
  // above.
  if (shut_down_) {
    reply_error(id, kInvalidRequest, "сервер завершает работу");
    return;
  }
  // BadParams and Refused do not derive from std::exception, so each needs its own handler;
  // without them they would leave the loop and end the server.
  try {
    // A discarded value means the method is unknown. Null cannot serve for that, since it is a
    // proper result, for example of a hover over nothing.
    json result = request(method, params);
    if (result.is_discarded()) reply_error(id, kMethodNotFound, "неизвестный метод " + method);
    else reply(id, std::move(result));
  } catch (const BadParams& e) {
    reply_error(id, kInvalidParams, "негодные параметры: " + e.what);
  } catch (const Refused& e) {
    reply_error(id, kRequestFailed, e.why);
  } catch (const std::exception& e) {
    reply_error(id, kInternalError, std::string("внутренняя ошибка: ") + e.what());
  }
}

void Server::reply(const json& id, json result) {
  const json m = {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
  // Document text and names may hold bytes that are not UTF-8. With the replace handler they
  // become replacement characters, where the default would throw in the middle of a reply.
  transport_.write(m.dump(-1, ' ', false, json::error_handler_t::replace));
}

void Server::reply_error(const json& id, int code, const std::string& message) {
  const json m = {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
  transport_.write(m.dump(-1, ' ', false, json::error_handler_t::replace));
}

void Server::notify(const std::string& method, json params) {
  const json m = {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
  transport_.write(m.dump(-1, ' ', false, json::error_handler_t::replace));
}

json Server::request(const std::string& method, const json& params) {
  if (method == "initialize") {
    // A second initialize is refused before any state changes, so the change file's name is
    // settled once per session.
    if (initialized_) throw BadParams{"сервер уже инициализирован"};
    initialized_ = true;
    if (params.is_object() && params.contains("initializationOptions")) {
      const json& o = params["initializationOptions"];
      if (o.is_object() && o.contains("changeFile") && o["changeFile"].is_string())
        change_file_ = o["changeFile"].get<std::string>();
    }
    // The position encoding promised here is what the utf16_column and character_column
    // conversions in the handlers depend on; the two must change together.
    return {{"capabilities",
             {{"positionEncoding", "utf-16"},
              {"textDocumentSync", {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
              {"definitionProvider", true},
              {"referencesProvider", true},
              {"hoverProvider", true},
              {"completionProvider", {{"triggerCharacters", {"@", "<"}}}},
              {"documentSymbolProvider", true},
              {"renameProvider", {{"prepareProvider", true}}}}},
            {"serverInfo", {{"name", "rivizi-lsp"}, {"version", "0.9"}}}};
  }
  if (method == "shutdown") {
    shut_down_ = true;
    // Becomes a null result, the reply a client expects to shutdown. Nothing is stopped yet: the
    // loop runs until "exit" or the end of input.
    return nullptr;
  }
  static const std::pair<const char*, json (Server::*)(const json&)> kRequests[] = {
      {"textDocument/definition", &Server::definition},
      {"textDocument/references", &Server::references},
      {"textDocument/hover", &Server::hover},
      {"textDocument/completion", &Server::completion},
      {"textDocument/documentSymbol", &Server::document_symbols},
      {"textDocument/prepareRename", &Server::prepare_rename},
      {"textDocument/rename", &Server::rename},
  };
  for (const auto& [name, handler] : kRequests)
    if (method == name) return (this->*handler)(params);
  return json(json::value_t::discarded);
}

// "exit" is obeyed in any state, even before initialize. Other notifications are ignored before
// initialization and after shutdown, and unknown ones are passed over in silence.
void Server::notification(const std::string& method, const json& params) {
  if (method == "exit") {
    exit_ = true;
    return;
  }
  if (!initialized_ || shut_down_) return;
  if (method == "textDocument/didOpen") {
    const json& doc = member(params, "textDocument", json::value_t::object);
    const json& version = doc.contains("version") ? doc["version"] : json(0);
    open(text_member(doc, "uri"), text_member(doc, "text"), version.is_number_integer() ? version.get<long long>() : 0);
  } else if (method == "textDocument/didChange") {
    change(document_uri(params), params);
  } else if (method == "textDocument/didClose") {
    close(document_uri(params));
  } else if (method == "textDocument/didSave") {
    // A save matters just for a change file that is not open here, as its text is read from disk.
    // Open documents already arrive through their edits.
    const std::string uri = document_uri(params);
    if (documents_.count(uri) == 0 && is_change_file_uri(uri)) note_edit(uri, std::nullopt);
  }
}

// ---------------------------------------------------------------- documents

void Server::open(const std::string& uri, std::string text, long long version) {
  // Opening replaces whatever was held under this name. There is no line edit that leads from the
  // old text to the new, so the places of an earlier analysis are given up.
  documents_[uri] = Document{Text(std::move(text)), version};
  note_edit(uri, std::nullopt);
}

// Applies the changes in turn, each to the text the one before it left, as the protocol counts
// their positions that way. A document that is not open is ignored.
void Server::change(const std::string& uri, const json& params) {
  const auto it = documents_.find(uri);
  if (it == documents_.end()) return;
  const json& changes = member(params, "contentChanges", json::value_t::array);
  std::string text = it->second.text.str();
  for (const json& c : changes) {
    const std::string replacement = text_member(c, "text");
    // Rebuilt for each change, because the line starts shift with every replacement.
    const Text current(text);
    if (c.contains("range")) {
      const json& r = member(c, "range", json::value_t::object);
      const json& from = member(r, "start", json::value_t::object);
      const json& to = member(r, "end", json::value_t::object);
      int l1 = count_member(from, "line"), l2 = count_member(to, "line");
      text = apply_change(current, true, l1, count_member(from, "character"), l2, count_member(to, "character"),
                          replacement);
      // The edit record needs its lines in ascending order and within the text, so reversed ends
      // are swapped and lines past the end are pulled back to the last one.
      if (l2 < l1) std::swap(l1, l2);
      l1 = std::min(l1, current.line_count() - 1);
      l2 = std::min(l2, current.line_count() - 1);
      const int lines = static_cast<int>(std::count(replacement.begin(), replacement.end(), '\n'));
      note_edit(uri, LineEdit{false, l1, l2, l1 + lines});
    } else {
      text = replacement;
      // A replacement of the whole text gives no lines to follow.
      note_edit(uri, std::nullopt);
    }
  }
  const json& doc = member(params, "textDocument", json::value_t::object);
  it->second.text = Text(std::move(text));
  if (doc.contains("version") && doc["version"].is_number_integer()) it->second.version = doc["version"].get<long long>();
}

// Marks the source for a new analysis and records how its lines moved; no edit at all means the
// movement is unknown. An edit of a change file counts for the source it belongs to.
void Server::note_edit(const std::string& uri, std::optional<LineEdit> edit) {
  const std::string source = source_of(uri);
  stale_.insert(source);
  // An edit goes on two lists: the edits since the last finished analysis, and those since the
  // running job took its copy of the text. When the job ends, its list replaces the first, so
  // leaving it out there would misplace the new answers.
  Moves* lists[2] = {&moves_[source], job_ && job_->source == source ? &job_->moves : nullptr};
  for (Moves* m : lists) {
    if (m == nullptr) continue;
    if (!edit) {
      m->lost = true;
      continue;
    }
    LineEdit e = *edit;
    // change() leaves this flag false; here it is known whether the edited document is the source
    // or its change file.
    e.change = uri != source;
    m->edits.push_back(e);
  }
}

void Server::close(const std::string& uri) {
  documents_.erase(uri);
  if (!is_change_file_uri(uri)) {
    analyses_.erase(uri);
    stale_.erase(uri);
    // An empty list takes the closed source's messages off the client's screen. A job still
    // running for it is discarded by finish_job().
    notify("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", json::array()}});
  } else {
    // With the document gone from the table, change_text() falls back on the file on disk, which
    // may differ from what was analysed.
    note_edit(uri, std::nullopt);
  }
}

// Maps a change file to the open source that uses it, and anything else to itself. Callers compare
// the result with uri to learn which of the two they have. A change file whose source is not open
// also maps to itself.
std::string Server::source_of(const std::string& uri) const {
  if (!is_change_file_uri(uri)) return uri;
  for (const auto& [u, d] : documents_)
    if (!is_change_file_uri(u) && change_uri_of(u) == uri) return u;
  return uri;
}

// Without a configured name the default rule applies. An absolute configured name is taken as it
// is; a relative one is put beside the source, so "c" with the source "/a/b/s" gives "/a/b/c".
std::string Server::change_uri_of(const std::string& source_uri) const {
  if (change_file_.empty()) return change_file_uri(source_uri);
  const std::string source = uri_to_path(source_uri);
  const size_t slash = source.rfind('/');
  if (change_file_[0] == '/' || slash == std::string::npos) return path_to_uri(change_file_);
  return path_to_uri(source.substr(0, slash + 1) + change_file_);
}

// An open document wins over the disk, so unsaved edits are analysed. No value means there is no
// change file, which differs from an empty one.
std::optional<std::string> Server::change_text(const std::string& source_uri) const {
  const std::string uri = change_uri_of(source_uri);
  if (const auto it = documents_.find(uri); it != documents_.end()) return it->second.text.str();
  const std::string name = uri_to_path(uri);
  if (name.empty() || !platform::is_regular_file(name.c_str())) return std::nullopt;
  return read_file(name);
}

// Analyses in the calling thread, so the client waits for it. A source that is not open leaves the
// stored analyses as they were.
void Server::refresh(const std::string& source_uri) {
  // The running job read an older text; left alone, it would finish later and overwrite the newer
  // result.
  if (job_ && job_->source == source_uri) finish_job();
  stale_.erase(source_uri);
  const auto it = documents_.find(source_uri);
  if (it == documents_.end() || is_change_file_uri(source_uri)) return;
  const std::optional<std::string> change = change_text(source_uri);
  analyses_[source_uri] = analyser_.analyse(it->second.text.str(), change ? &*change : nullptr);
  // The analysis is of the present text, so no edits separate the two.
  moves_[source_uri] = Moves{};
  // The change file's text as analysed, when it is not an open document.
  if (change && documents_.count(change_uri_of(source_uri)) == 0) change_texts_[source_uri] = Text(*change);
  else change_texts_.erase(source_uri);
  publish(source_uri);
}

// Starts at most one job, for the first stale source that is still open; entries for closed ones
// are dropped on the way. The source leaves the stale set here, and an edit made during the job
// puts it back.
void Server::start_job() {
  for (auto it = stale_.begin(); it != stale_.end();) {
    const std::string source = *it;
    it = stale_.erase(it);
    const auto doc = documents_.find(source);
    if (doc == documents_.end() || is_change_file_uri(source)) continue;
    auto job = std::make_unique<Job>();
    job->source = source;
    // The thread works on copies, so the documents may be edited while it runs.
    job->text = doc->second.text.str();
    job->change = change_text(source);
    job->change_read = job->change && documents_.count(change_uri_of(source)) == 0;
    // The job lives on the heap, so this pointer stays good when its owner is moved into job_
    // below.
    Job* j = job.get();
    const int wake = wake_[1];
    const Analyser& analyser = analyser_;
    job->thread = std::thread([j, wake, &analyser] {
      j->result = analyser.analyse(j->text, j->change ? &*j->change : nullptr);
      // Written after the result is stored; the byte's value does not matter, its arrival wakes
      // the poll in run().
      const char done = 1;
      if (write(wake, &done, 1) != 1) return;
    });
    job_ = std::move(job);
    return;
  }
}

// Needs a job to exist. The join blocks until the analysis is done, so a caller that has not seen
// the wake byte waits here for the engine.
void Server::finish_job() {
  job_->thread.join();
  char done;
  // Takes out the job's byte even when nobody polled for it; left in the pipe, it would announce a
  // job that was already collected.
  if (read(wake_[0], &done, 1) != 1) return;
  std::unique_ptr<Job> job = std::move(job_);
  if (documents_.count(job->source) == 0) return;  // closed meanwhile
  analyses_[job->source] = std::move(job->result);
  // These are the edits made since the job took its copy, exactly what separates its result from
  // the present text.
  moves_[job->source] = std::move(job->moves);
  if (job->change_read) change_texts_[job->source] = Text(*job->change);
  else change_texts_.erase(job->source);
  publish(job->source);
}

// May block for a whole analysis. The pointer is null when the source is not an open document, and
// it holds until that source's analysis is replaced or dropped.
const Analysis* Server::analysis_of(const std::string& source_uri) {
  // The last analysis answers, its lines moved by the edits since; when
  // there is none, or an edit cannot be followed, the answer waits for a
  // new one.
  auto usable = [&] {
    const auto it = analyses_.find(source_uri);
    return it != analyses_.end() && !moves_[source_uri].lost;
  };
  // A running job is awaited first, as its result may be good enough. If edits spoiled that one
  // too, the next line analyses anew.
  if (!usable() && job_ && job_->source == source_uri) finish_job();
  if (!usable()) refresh(source_uri);
  const auto it = analyses_.find(source_uri);
  return it == analyses_.end() ? nullptr : &it->second;
}

int Server::line_now(const std::string& source_uri, bool change, int line) const {
  const auto m = moves_.find(source_uri);
  if (m == moves_.end()) return line;
  int n = line - 1;
  for (const LineEdit& e : m->second.edits) {
    if (e.change != change) continue;
    if (n > e.old_to) n += e.new_to - e.old_to;
    else if (n > e.from) n = e.from;
  }
  return n + 1;
}

int Server::line_then(const std::string& source_uri, bool change, int line) const {
  const auto m = moves_.find(source_uri);
  if (m == moves_.end()) return line;
  int n = line - 1;
  for (auto e = m->second.edits.rbegin(); e != m->second.edits.rend(); ++e) {
    if (e->change != change) continue;
    if (n > e->new_to) n -= e->new_to - e->old_to;
    else if (n > e->from) n = e->from;
  }
  return n + 1;
}

// Lines are moved, columns stay as analysed, so a place on an edited line may be off sideways
// until the next analysis.
Place Server::now(const std::string& source_uri, Place p) const {
  p.line = line_now(source_uri, p.change, p.line);
  p.end_line = line_now(source_uri, p.change, p.end_line);
  return p;
}

void Server::publish(const std::string& source_uri) {
  const Analysis& a = analyses_[source_uri];
  // The first list is for the source, the second for the change file, indexed by Place::change.
  json lists[2] = {json::array(), json::array()};
  for (const Message& m : a.messages()) {
    const Place place = now(source_uri, m.place);
    const Text* t = text_of_place(source_uri, place.change);
    if (t == nullptr) continue;
    const int line = std::max(0, place.line - 1);
    // A column of INT_MAX is cut to the line's end, which gives the line's length in characters.
    const int length = t->character_column(line, INT_MAX);
    // Marks one character. A message at column 12 of a line of 10 characters gives 10 to 10, and
    // is then widened backwards to 9 to 10 so that there is something to underline. On an empty
    // line the range stays empty.
    int from = std::min(place.column, length);
    int to = std::min(from + 1, length);
    if (from == to && from > 0) --from;
    lists[place.change].push_back(
        {{"range", {{"start", position(line, t->utf16_column(line, from))}, {"end", position(line, t->utf16_column(line, to))}}},
         {"severity", static_cast<int>(m.severity)},
         {"source", m.from},
         {"message", m.text}});
  }
  notify("textDocument/publishDiagnostics", {{"uri", source_uri}, {"diagnostics", std::move(lists[0])}});
  const std::string change_uri = change_uri_of(source_uri);
  // When the change file has disappeared, an empty list is sent once more to clear its old
  // messages; the flag remembers whether that is due.
  const bool has_change = text_of_place(source_uri, true) != nullptr;
  if (has_change || published_change_[source_uri])
    notify("textDocument/publishDiagnostics", {{"uri", change_uri}, {"diagnostics", std::move(lists[1])}});
  published_change_[source_uri] = has_change;
}

// ---------------------------------------------------------------- places

const Text* Server::text_of_place(const std::string& source_uri, bool change) const {
  if (!change) {
    const auto it = documents_.find(source_uri);
    return it == documents_.end() ? nullptr : &it->second.text;
  }
  // The open document comes first; otherwise the copy kept from the analysis is used, so that
  // places are measured in the text the engine read, whatever is on disk by now.
  if (const auto it = documents_.find(change_uri_of(source_uri)); it != documents_.end()) return &it->second.text;
  const auto it = change_texts_.find(source_uri);
  return it == change_texts_.end() ? nullptr : &it->second;
}

// Expects a place as the analysis gave it and moves it itself; a place already passed through
// now() would be moved twice.
json Server::range(const std::string& source_uri, const Place& analysed) const {
  const Place p = now(source_uri, analysed);
  const Text* t = text_of_place(source_uri, p.change);
  // Stands in when the text is gone, so that the conversion below has something to work on.
  static const Text kEmpty;
  if (t == nullptr) t = &kEmpty;
  const int a = std::max(0, p.line - 1), b = std::max(0, p.end_line - 1);
  return {{"start", position(a, t->utf16_column(a, p.column))}, {"end", position(b, t->utf16_column(b, p.end_column))}};
}

json Server::location(const std::string& source_uri, const Place& p) const {
  return {{"uri", p.change ? change_uri_of(source_uri) : source_uri}, {"range", range(source_uri, p)}};
}

// The common start of the requests about a position. It finds the source, gets an analysis, and
// looks up what stands there. The sighting is null when nothing does or the document is not open,
// and the analysis is then not to be relied on either.
Server::At Server::at(const json& params) {
  const std::string uri = document_uri(params);
  const json& pos = member(params, "position", json::value_t::object);
  const int line = count_member(pos, "line"), character = count_member(pos, "character");
  At out;
  out.source = source_of(uri);
  out.analysis = analysis_of(out.source);
  const auto doc = documents_.find(uri);
  if (out.analysis == nullptr || doc == documents_.end()) return out;
  // The client counts UTF-16 units in the present text, the engine counts characters; the two
  // differ after a character outside the basic plane.
  const int column = doc->second.text.character_column(line, character);
  const bool change = is_change_file_uri(uri) && out.source != uri;
  // The sightings have the lines of the analysed text, counted from 1, so the client's line goes
  // up by one and then back through the edits.
  out.sighting = out.analysis->at(change, line_then(out.source, change, line + 1), column);
  return out;
}

// ---------------------------------------------------------------- requests

json Server::definition(const json& params) {
  const At a = at(params);
  json out = json::array();
  if (a.sighting == nullptr) return nullptr;
  const Sighting& s = *a.sighting;
  // A module name can be given code in several modules, so each definition is a target. A name
  // never defined gives an empty list.
  if (s.kind == SightingKind::module_name || s.kind == SightingKind::module_definition) {
    for (const Sighting* d : a.analysis->module_name_sightings(s.name))
      if (d->kind == SightingKind::module_definition) out.push_back(location(a.source, d->place));
    return out;
  }
  const std::vector<const Sighting*> all = a.analysis->identifier_sightings(s.name);
  if (a.analysis->macro(s.name) != nullptr) {
    for (const Sighting* d : all)
      if (d->kind == SightingKind::macro_definition) out.push_back(location(a.source, d->place));
    return out;
  }
  // The index knows the defining modules but not the places in them. The identifier's first
  // sighting in such a module stands for its definition, and failing that the module's start.
  for (int m : a.analysis->defining_modules(s.name)) {
    const Sighting* first = nullptr;
    for (const Sighting* d : all)
      if (d->module == m) {
        first = d;
        break;
      }
    if (first != nullptr) out.push_back(location(a.source, first->place));
    else if (const Module* mod = a.analysis->module(m)) out.push_back(location(a.source, mod->start));
  }
  return out;
}

json Server::references(const json& params) {
  const At a = at(params);
  if (a.sighting == nullptr) return nullptr;
  // Declarations are included unless the client says otherwise.
  bool declarations = true;
  if (params.contains("context") && params["context"].is_object()) {
    const json& c = params["context"];
    if (c.contains("includeDeclaration") && c["includeDeclaration"].is_boolean())
      declarations = c["includeDeclaration"].get<bool>();
  }
  const Sighting& s = *a.sighting;
  const bool module_name = s.kind == SightingKind::module_name || s.kind == SightingKind::module_definition;
  json out = json::array();
  for (const Sighting* r : module_name ? a.analysis->module_name_sightings(s.name) : a.analysis->identifier_sightings(s.name)) {
    // An ordinary identifier's definition has no kind of its own, so it stays in the list even
    // when declarations are not wanted.
    const bool declaration = r->kind == SightingKind::module_definition || r->kind == SightingKind::macro_definition;
    if (declaration && !declarations) continue;
    out.push_back(location(a.source, r->place));
  }
  return out;
}

json Server::hover(const json& params) {
  const At a = at(params);
  if (a.sighting == nullptr) return nullptr;
  const Sighting& s = *a.sighting;
  std::string value;
  if (s.kind == SightingKind::module_name || s.kind == SightingKind::module_definition) {
    value = "**@<" + s.name + "@>**";
    const std::vector<int> defining = a.analysis->modules_defining(s.name);
    if (defining.empty()) {
      value += "\n\nНигде не определён.";
    } else {
      value += defining.size() == 1 ? "\n\nРаздел " : "\n\nРазделы ";
      // Joins the numbers with commas: 12 and 15 give "12, 15".
      for (size_t k = 0; k < defining.size(); ++k) value += (k ? ", " : "") + std::to_string(defining[k]);
      value += ".";
      const Module* m = a.analysis->module(defining.front());
      const Text* t = m ? text_of_place(a.source, m->start.change) : nullptr;
      if (t != nullptr) {
        // Up to three lines from the first defining module, read in the present text, hence the
        // move by now().
        const std::string doc = documentation_lines(*t, now(a.source, m->start), 3);
        if (!doc.empty()) value += "\n\n" + doc;
      }
    }
  } else if (const Macro* m = a.analysis->macro(s.name)) {
    value = "**" + s.name + "**";
    for (const Sighting* d : a.analysis->identifier_sightings(s.name)) {
      if (d->kind != SightingKind::macro_definition) continue;
      const Place dp = now(a.source, d->place);
      const Text* t = text_of_place(a.source, dp.change);
      if (t == nullptr) break;
      std::string_view l = t->line(dp.line - 1);
      const size_t byte = t->offset(dp.line - 1, t->utf16_column(dp.line - 1, dp.column)) - t->offset(dp.line - 1, 0);
      // Searches backwards from the macro's name for the "@" of the code that opens its
      // definition, so the excerpt starts there. When that code is not on this line, the whole
      // line is shown.
      size_t at = l.rfind('@', std::min(byte, l.size()));
      if (at == std::string_view::npos) at = 0;
      value += "\n```\n" + std::string(l.substr(at)) + "\n```";
      break;
    }
    if (m->has_value) value += "\n\nЗначение: " + std::to_string(m->value) + ".";
    value += "\n\nОпределён в разделе " + std::to_string(m->module) + ".";
  } else {
    const std::vector<int> defining = a.analysis->defining_modules(s.name);
    value = "**" + s.name + "**";
    if (!defining.empty()) {
      value += defining.size() == 1 ? "\n\nОпределён в разделе " : "\n\nОпределён в разделах ";
      for (size_t k = 0; k < defining.size(); ++k) value += (k ? ", " : "") + std::to_string(defining[k]);
      value += ".";
    }
  }
  return {{"contents", {{"kind", "markdown"}, {"value", value}}}, {"range", range(a.source, s.place)}};
}

// Works on the line as it is typed at this moment; the analysis supplies just the module names,
// which may lag behind the text.
json Server::completion(const json& params) {
  const std::string uri = document_uri(params);
  const json& pos = member(params, "position", json::value_t::object);
  const int line = count_member(pos, "line"), character = count_member(pos, "character");
  const auto doc = documents_.find(uri);
  json items = json::array();
  if (doc == documents_.end()) return {{"isIncomplete", false}, {"items", items}};
  const Text& t = doc->second.text;
  const std::string_view l = t.line(line);
  // The cursor as a byte position in the line, kept within the line's length.
  const size_t cursor = std::min(l.size(), t.offset(line, character) - t.offset(line, 0));
  const std::string_view before = l.substr(0, cursor);
  const std::string_view after = l.substr(cursor);
  // Inside a module name: "@<" (or "@(") before the cursor, no "@>" since.
  size_t open = std::string_view::npos;
  for (size_t k = before.size(); k >= 2; --k)
    if (before[k - 2] == '@' && (before[k - 1] == '<' || before[k - 1] == '(') &&
        before.substr(k).find("@>") == std::string_view::npos) {
      open = k;
      break;
    }
  const std::string source = source_of(uri);
  if (open != std::string_view::npos) {
    std::string typed(before.substr(open));
    // Leading blanks are not part of a name, and a final "..." marks an abbreviation; both are
    // removed so that what remains can be compared as a prefix.
    const size_t lead = typed.find_first_not_of(' ');
    typed = lead == std::string::npos ? std::string() : typed.substr(lead);
    if (typed.size() >= 3 && typed.compare(typed.size() - 3, 3, "...") == 0) typed.resize(typed.size() - 3);
    const Analysis* a = analysis_of(source);
    // The column just after the opener: the bytes before it are counted as characters, then as
    // UTF-16 units. The edit replaces from there to the cursor, including any blanks typed.
    const int from_column = t.utf16_column(line, static_cast<int>(Text(std::string(before.substr(0, open))).character_column(0, INT_MAX)));
    // If "@>" already follows the cursor, it is not inserted a second time.
    const bool closed = starts_with(after, "@>");
    if (a != nullptr) {
      for (const std::string& name : a->module_names()) {
        if (!starts_with(name, typed)) continue;
        const std::vector<int> defining = a->modules_defining(name);
        items.push_back({{"label", name},
                         {"kind", 9},
                         {"detail", defining.empty() ? std::string("не определён") : "раздел " + std::to_string(defining.front())},
                         {"filterText", name},
                         {"textEdit", {{"range", {{"start", position(line, from_column)}, {"end", position(line, character)}}},
                                       {"newText", name + (closed ? "" : "@>")}}}});
      }
    }
    return {{"isIncomplete", false}, {"items", items}};
  }
  // A doubled "@@" is not the start of a code, so nothing is offered after it.
  if (!before.empty() && before.back() == '@' && (before.size() < 2 || before[before.size() - 2] != '@')) {
    // "@" is one UTF-16 unit, so the replaced range begins one before the cursor and takes the
    // typed "@" along; the inserted label brings its own.
    const int at_column = character - 1;
    for (int k = 0; k < kControlCodeCount; ++k) {
      const ControlCode& c = kControlCodes[k];
      const std::string label = "@" + std::string(c.code);
      items.push_back({{"label", label},
                       {"kind", 14},
                       {"detail", std::string(c.description)},
                       {"filterText", label},
                       {"textEdit", {{"range", {{"start", position(line, at_column)}, {"end", position(line, character)}}},
                                     {"newText", label}}}});
    }
  }
  return {{"isIncomplete", false}, {"items", items}};
}

// Builds a tree of two levels: starred modules at the top, those that follow each as its children,
// and modules before the first starred one at the top as well. A change file gets no symbols.
json Server::document_symbols(const json& params) {
  const std::string uri = document_uri(params);
  json out = json::array();
  if (is_change_file_uri(uri)) return out;
  const Analysis* a = analysis_of(uri);
  const Text* t = text_of_place(uri, false);
  if (a == nullptr || t == nullptr) return out;
  const std::vector<Module>& modules = a->modules();
  // Points into out, which moves its elements as it grows. That is harmless because once a part
  // exists, out grows only by a further part, and the pointer is set anew right then.
  json* part = nullptr;
  for (size_t k = 0; k < modules.size(); ++k) {
    const Module& m = modules[k];
    if (m.start.change) continue;  // a module the change file brings has no place in the source
    Place whole = m.start;
    size_t next = k + 1;
    while (next < modules.size() && modules[next].start.change) ++next;
    // A module reaches to the start of the next one that lies in the source, modules from the
    // change file having been passed over.
    if (next < modules.size()) {
      whole.end_line = modules[next].start.line;
      whole.end_column = modules[next].start.column;
    } else {
      // The last module ends with the present text, but range() will move its lines forward;
      // line_then() first takes the line back, so that the move does not count twice.
      whole.end_line = line_then(uri, false, t->line_count());
      whole.end_column = t->character_column(t->line_count() - 1, INT_MAX);
    }
    // The selection covers the two characters of the control code and lies inside the whole range,
    // as the protocol demands.
    Place head = m.start;
    head.end_line = head.line;
    head.end_column = head.column + 2;
    std::string name;
    if (m.starred) name = part_title(*t, now(uri, m.start));
    // A part without a title and a plain module are shown by the module name they define, or else
    // by number.
    if (name.empty()) name = m.name.empty() ? "Раздел " + std::to_string(m.number) : m.name;
    json symbol = {{"name", name},
                   {"detail", "раздел " + std::to_string(m.number)},
                   {"kind", m.starred ? 3 : 2},
                   {"range", range(uri, whole)},
                   {"selectionRange", range(uri, head)}};
    if (m.starred) {
      symbol["children"] = json::array();
      out.push_back(std::move(symbol));
      part = &out.back();
    } else if (part != nullptr) {
      (*part)["children"].push_back(std::move(symbol));
    } else {
      out.push_back(std::move(symbol));
    }
  }
  // A part reaches to the end of its last module.
  for (json& p : out)
    if (p.contains("children") && !p["children"].empty()) p["range"]["end"] = p["children"].back()["range"]["end"];
  return out;
}

// Null tells the editor that nothing here can be renamed. The placeholder is the full name, even
// where the source has an abbreviation.
json Server::prepare_rename(const json& params) {
  const At a = at(params);
  if (a.sighting == nullptr || a.sighting->kind == SightingKind::identifier ||
      a.sighting->kind == SightingKind::macro_definition)
    return nullptr;
  return {{"range", range(a.source, a.sighting->place)}, {"placeholder", a.sighting->name}};
}

// Gives the present text at an analysed place, with its opener and closer. It is empty when the
// text is gone or edits have left the columns outside the line.
std::string Server::written(const std::string& source_uri, const Place& p) const {
  const Place sp = now(source_uri, p);
  const Text* t = text_of_place(source_uri, sp.change);
  if (t == nullptr) return std::string();
  const std::string_view l = t->line(sp.line - 1);
  const size_t from = t->offset(sp.line - 1, t->utf16_column(sp.line - 1, sp.column)) - t->offset(sp.line - 1, 0);
  // For a place that runs over several lines, the rest of its first line is taken.
  const size_t to = sp.end_line != sp.line ? l.size()
                                           : t->offset(sp.line - 1, t->utf16_column(sp.line - 1, sp.end_column)) - t->offset(sp.line - 1, 0);
  return from < to && to <= l.size() ? std::string(l.substr(from, to - from)) : std::string();
}

namespace {

// Blanks as the engine keeps them in a module name: one between words,
// none at the ends.
std::string squeezed(std::string_view text) {
  // Turns " Read \t input " into "Read input": tabs and line breaks become blanks, and a blank is
  // kept only after a nonblank.
  std::string name;
  for (char c : text) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    if (c == ' ' && (name.empty() || name.back() == ' ')) continue;
    name += c;
  }
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

bool ends_with(std::string_view s, std::string_view e) { return s.size() >= e.size() && s.substr(s.size() - e.size()) == e; }

}  // namespace

// An empty result means the rename may go ahead. The sighting must not be null, and name must
// already be squeezed, since it is compared with the engine's names byte by byte.
std::string Server::rename_refusal(const At& a, const std::string& name) const {
  if (name.empty()) return "пустое имя раздела";
  if (name.find('@') != std::string::npos) return "в имени раздела не может быть @ (и @>)";
  if (ends_with(name, "...")) return "новое имя пишется полностью, без многоточия";
  for (const std::string& other : a.analysis->module_names()) {
    // The name being replaced is no obstacle to its successor, so "Read" may become "Read line".
    if (other == a.sighting->name) continue;
    if (other == name) return "раздел с именем <" + other + "> уже есть: переименование слило бы два раздела";
    // Names are matched by their beginnings, so neither may begin the other: "Read" is refused
    // while a module "Read line" exists.
    if (starts_with(other, name) || starts_with(name, other))
      return "имя несовместимо с именем раздела <" + other + ">: одно из них начинает другое";
    // An abbreviation of another name must not come to fit the new name too.
    for (const Sighting* s : a.analysis->module_name_sightings(other)) {
      const std::string w = written(a.source, s->place);
      // An abbreviated use has "@<" or "@(" before the prefix and "...@>" after it, 7 bytes in
      // all. "@<Read...@>" is 11 bytes long, which leaves the 4 of "Read".
      if (w.size() < 7 || !ends_with(w, "...@>")) continue;
      const std::string prefix = squeezed(std::string_view(w).substr(2, w.size() - 7));
      if (starts_with(name, prefix) || starts_with(prefix, name))
        return "сокращение <" + prefix + "...> раздела <" + other + "> подошло бы и к новому имени";
    }
  }
  return std::string();
}

// Changes no document here: it returns edits for the client to apply, which come back as ordinary
// changes. The checks come before any edit is built, so a refused rename gives none.
json Server::rename(const json& params) {
  const std::string new_name = text_member(params, "newName");
  const At a = at(params);
  if (a.sighting == nullptr || a.sighting->kind == SightingKind::identifier ||
      a.sighting->kind == SightingKind::macro_definition)
    throw BadParams{"переименовать можно только имя раздела"};
  // Squeezed before the checks, so that "Read  line" is recognised as the existing "Read line".
  const std::string name = squeezed(new_name);
  const std::string refusal = rename_refusal(a, name);
  if (!refusal.empty()) throw Refused{"переименование невозможно: " + refusal};
  json changes = json::object();
  for (const Sighting* s : a.analysis->module_name_sightings(a.sighting->name)) {
    // Every use is written out in full: an abbreviation of the old name
    // need not abbreviate the new one.
    const std::string w = written(a.source, s->place);
    // Keeps the opener the use was written with; "@<" serves when the text cannot be read.
    const std::string opener = w.size() >= 2 && w[0] == '@' ? w.substr(0, 2) : std::string("@<");
    const std::string uri = s->place.change ? change_uri_of(a.source) : a.source;
    // The edits are grouped by document, because a name may be used in both the source and its
    // change file. The first push turns the new entry into an array.
    changes[uri].push_back({{"range", range(a.source, s->place)}, {"newText", opener + name + "@>"}});
  }
  return {{"changes", std::move(changes)}};
}

}  // namespace lsp
