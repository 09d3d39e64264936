// What the server knows about one source after an analysis: its modules,
// the places of its module names and identifiers, its macros, the
// modules where the index marks identifiers defined, and every message of
// both programs at its place.  Made from the results of the two engine
// runs (engine_run.h) and the texts they read; answers the questions of
// the protocol's requests in the engine's coordinates (file, line from 1,
// column in characters).
#pragma once

#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <unordered_map>
#include <vector>

namespace lsp {

struct Place {
  bool change = false;  // in the change file, not the source
  int line = 0, column = 0;
  int end_line = 0, end_column = 0;
};

enum class SightingKind { module_name, module_definition, identifier, macro_definition };

struct Sighting {
  SightingKind kind;
  std::string name;  // the full module name, or the identifier
  int module = 0;
  Place place;
};

struct Module {
  int number = 0;
  bool starred = false;
  Place start;
  std::string name;  // the module name it defines ("" for none)
};

struct Macro {
  std::string kind;  // "text", "parametric", "numeric"
  int module = 0;
  bool has_value = false;
  long long value = 0;
};

enum class Severity { error = 1, warning = 2 };

struct Message {
  Severity severity = Severity::error;
  Place place;  // where it is shown
  std::string text;
  std::string from;  // the program that says it: rivizi or rivizi-pas
};

class Analysis {
 public:
  Analysis() = default;
  // From the two runs' results (either may be missing: a run that failed
  // contributes nothing).
  Analysis(const nlohmann::json* document, const nlohmann::json* program);

  // The identifiers written between "|" in the documentation of the
  // modules whose index entries list them, as sightings (the engine gives
  // no places for these: the texts are read for them).
  void add_documentation_uses(const std::string& source, const std::string* change);

  const std::vector<Module>& modules() const { return modules_; }
  const std::vector<Sighting>& sightings() const { return sightings_; }
  const std::vector<Message>& messages() const { return messages_; }

  // The sighting at a place of a file, or nullptr.
  const Sighting* at(bool change, int line, int column) const;
  // Every sighting of a module name (uses and definitions), in order.
  std::vector<const Sighting*> module_name_sightings(const std::string& name) const;
  std::vector<const Sighting*> identifier_sightings(const std::string& name) const;
  const Macro* macro(const std::string& name) const;
  const Module* module(int number) const;
  // The modules where the index marks an identifier defined.
  std::vector<int> defining_modules(const std::string& identifier) const;
  // The modules that give a module name code.
  std::vector<int> modules_defining(const std::string& module_name) const;
  // Every module name, in order of first sighting.
  const std::vector<std::string>& module_names() const { return module_names_; }

 private:
  void take_program(const nlohmann::json& j);
  void take_document(const nlohmann::json& j);
  void add_console(const std::string& console, const char* from);
  void add_message(Severity s, Place p, std::string text, const char* from);
  void add_sighting(Sighting x);
  void read_documentation(bool change, const std::string& text);
  // The places a message about a module name goes: its uses when it is
  // never defined, else its definitions.
  std::vector<Place> places_of_name_message(const std::string& name, bool about_uses) const;

  std::vector<Module> modules_;
  std::vector<Sighting> sightings_;
  std::vector<Message> messages_;
  std::map<std::pair<bool, int>, std::vector<size_t>> by_line_;  // sightings on each line
  using Index = std::unordered_map<std::string, std::vector<size_t>>;  // name -> sightings
  std::vector<const Sighting*> sightings_in(const Index& index, const std::string& name) const;
  Index by_module_name_, by_identifier_;
  std::unordered_map<std::string, Macro> macros_;
  std::unordered_map<std::string, std::vector<int>> defined_;
  std::unordered_map<std::string, std::vector<int>> cited_;  // every module the index lists an identifier in
  std::vector<std::string> module_names_;
};

// A console's messages (the text as a UTF-8 console shows it): each "!"
// line with its place when the message says one.
struct ConsoleMessage {
  std::string text;     // without "! " and the place
  bool located = false;
  bool change = false;  // the place is in the change file
  int line = 0, column = 0;
  bool warning = false;
  std::string module_name;  // the name in <...>, for messages about one
};
std::vector<ConsoleMessage> parse_console(const std::string& console);

}  // namespace lsp
