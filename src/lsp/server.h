// The language server: the protocol's requests and notifications over a
// Transport, the open documents and their versions, and the last analysis
// of each open source.  Everything it is sent is checked before it is
// used: a message that is not what the protocol says gets an error reply
// (when it has an id) and the server reads on.
#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "lsp/analyser.h"
#include "lsp/analysis.h"
#include "lsp/text.h"
#include "lsp/transport.h"

namespace lsp {

struct Document {
  Text text;
  long long version = 0;
};

class Server {
 public:
  Server(Transport& transport, const Analyser& analyser);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Serves until "exit" or the end of the input; the process's status:
  // 0 after "shutdown" and "exit", 1 otherwise.
  int run();

  // One message's body, as if it had arrived (used by run and the fuzz
  // target).
  void receive(const std::string& body);

 private:
  using json = nlohmann::json;
  struct Pending {
    json message;
  };

  void handle(const json& message);
  json request(const std::string& method, const json& params);
  void notification(const std::string& method, const json& params);
  void reply(const json& id, json result);
  void reply_error(const json& id, int code, const std::string& message);
  void notify(const std::string& method, json params);

  // The lines an edit moved, for answers from an analysis of the text
  // before it (lines from 0): its first line, the last line it replaced,
  // the last line of what replaced it.
  struct LineEdit {
    bool change;  // in the change file
    int from, old_to, new_to;
  };
  struct Moves {
    std::vector<LineEdit> edits;  // since the text was analysed, in order
    bool lost = false;            // a whole new text: nothing can be followed
  };
  // An analysis made in a thread of its own while the server answers from
  // the last one; its thread writes a byte into wake_ when it is done.
  struct Job {
    std::string source;
    std::string text;
    std::optional<std::string> change;
    bool change_read = false;  // the change file read from disk, not open
    Moves moves;               // edits since it began
    Analysis result;
    std::thread thread;
  };
  void start_job();
  void finish_job();
  void note_edit(const std::string& uri, std::optional<LineEdit> edit);
  // A line of the analysed text where it is now, and back (lines from 1).
  int line_now(const std::string& source_uri, bool change, int line) const;
  int line_then(const std::string& source_uri, bool change, int line) const;
  Place now(const std::string& source_uri, Place p) const;

  // Documents and their analyses.
  void open(const std::string& uri, std::string text, long long version);
  void change(const std::string& uri, const json& params);
  void close(const std::string& uri);
  // The source a document belongs to (itself, or the source of a change
  // file).
  std::string source_of(const std::string& uri) const;
  // The analysis of a source, made now if an edit left it out of date.
  const Analysis* analysis_of(const std::string& source_uri);
  void refresh(const std::string& source_uri);
  void publish(const std::string& source_uri);
  // The change file of a source: as configured, else the one beside it.
  std::string change_uri_of(const std::string& source_uri) const;
  std::optional<std::string> change_text(const std::string& source_uri) const;

  // Positions and places.
  struct At {
    std::string source;  // the source's URI
    const Analysis* analysis = nullptr;
    const Sighting* sighting = nullptr;
  };
  At at(const json& params);
  const Text* text_of_place(const std::string& source_uri, bool change) const;
  json range(const std::string& source_uri, const Place& p) const;
  json location(const std::string& source_uri, const Place& p) const;

  // The requests.
  json definition(const json& params);
  json references(const json& params);
  json hover(const json& params);
  json completion(const json& params);
  json document_symbols(const json& params);
  json prepare_rename(const json& params);
  json rename(const json& params);
  // Why a module name may not be renamed to a name (blanks squeezed), or
  // "" when it may.
  std::string rename_refusal(const At& a, const std::string& name) const;
  // The text of a place as written (of one that spans lines: the part on
  // its first line).
  std::string written(const std::string& source_uri, const Place& p) const;

  Transport& transport_;
  const Analyser& analyser_;
  std::deque<Pending> queue_;
  std::set<std::string> cancelled_;  // ids (as JSON text) of requests cancelled before they ran
  std::map<std::string, Document> documents_;
  std::map<std::string, Analysis> analyses_;
  std::map<std::string, Text> change_texts_;  // change files read from disk, as analysed
  std::map<std::string, bool> published_change_;  // a source's change file got diagnostics
  std::set<std::string> stale_;                   // sources edited since their analysis
  std::string change_file_;                       // configured, relative to the source's folder
  std::unique_ptr<Job> job_;
  int wake_[2] = {-1, -1};
  std::map<std::string, Moves> moves_;  // per source: since its analysis
  bool initialized_ = false;
  bool shut_down_ = false;
  bool exit_ = false;
};

}  // namespace lsp
