// The child's side of an analysis.  The texts become two anonymous
// in-memory files (named through /proc/self/fd, so that the engine opens
// them as it opens any input); the console goes into a third, read back
// at the exit, when a handler writes what the run learned as JSON on the
// standard output kept aside.  The exit may come from anywhere in the
// engine (a capacity exceeded ends the run through JUMP_OUT), so the
// handler looks only at what has been made by then.
#include "lsp/engine_run.h"

#include <sys/mman.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <vector>

#include "driver/driver.h"
#include "encoding/encoding.h"
#include "names/names.h"
#include "phases/phases.h"
#include "platform/platform.h"
#include "program/program.h"
#include "program/run.h"

namespace lsp {

namespace {

constexpr std::string_view kHeader = "rivizi-lsp analysis 1\n";

struct ChildState {
  RunKind kind = RunKind::document;
  int json_out = -1;  // the standard output kept aside
  int console = -1;   // the in-memory console
  const program::Collection* collection = nullptr;
  const program::Diagnostics* found = nullptr;
  const std::vector<program::Sighting>* sightings = nullptr;
  // Made before the exit handler is registered, so it is still there when
  // the handler runs (statics made later are destroyed before it).
  std::vector<program::Sighting> sightings_made;
};
ChildState CHILD;

std::string name_text(int p) {
  return encoding::cp866_to_utf8(
      std::string_view(reinterpret_cast<const char*>(NAME_BYTES(p)), static_cast<size_t>(NAME_LENGTH(p))));
}

std::string read_all(int fd) {
  std::string s;
  char block[1 << 16];
  for (;;) {
    const long got = platform::read_some(fd, block, sizeof block);
    if (got <= 0) break;
    s.append(block, static_cast<size_t>(got));
  }
  return s;
}

// Identifiers with the modules where the index marks them defined
// ("defined") and with every module the index lists them in, for a use
// or a definition, in code or in documentation ("cited").
void indexed_identifiers(nlohmann::json& out) {
  nlohmann::json defined = nlohmann::json::object(), cited = nlohmann::json::object();
  for (int h = 0; h < HASH_SIZE; ++h) {
    for (int p = HASH[h]; p != 0; p = LINK[p]) {
      if (ILK[p] != ILK_NORMAL) continue;
      nlohmann::json defining = nlohmann::json::array(), all = nlohmann::json::array();
      for (int x = XREF[p]; x != 0; x = XMEM[x].XLINK_FIELD) {
        const int n = XMEM[x].NUM_FIELD;
        if (n >= DEF_MARK) defining.push_back(n - DEF_MARK);
        if (n > 0) all.push_back(n >= DEF_MARK ? n - DEF_MARK : n);
      }
      if (!defining.empty()) defined[name_text(p)] = defining;
      if (!all.empty()) cited[name_text(p)] = all;
    }
  }
  out["defined"] = std::move(defined);
  out["cited"] = std::move(cited);
}

nlohmann::json program_part() {
  nlohmann::json out = nlohmann::json::object();
  std::string sightings;  // the numbers, each followed by a blank
  nlohmann::json names = nlohmann::json::array();
  if (CHILD.sightings != nullptr && CHILD.collection != nullptr) {
    const program::Collection& c = *CHILD.collection;
    // Each name once in "names", module names and identifiers apart.
    std::unordered_map<uint32_t, int> number[2];
    auto name_number = [&](bool module_name, uint32_t value) {
      auto [it, added] = number[module_name].try_emplace(value, static_cast<int>(names.size()));
      if (added)
        names.push_back(module_name ? name_text(static_cast<int>(value)) : encoding::cp866_to_utf8(c.names[value]));
      return it->second;
    };
    for (const program::Sighting& s : *CHILD.sightings) {
      int name = 0;
      switch (s.what) {
        case program::Sighting::What::module_start:
          name = s.value != 0;
          break;
        case program::Sighting::What::module_name:
        case program::Sighting::What::module_definition:
          if (s.value == 0) continue;  // a name that matched none
          name = name_number(true, s.value);
          break;
        default:
          if (s.value >= c.names.size()) continue;
          name = name_number(false, s.value);
          break;
      }
      const int fields[kSightingFields] = {static_cast<int>(s.what), s.change, s.module, s.line, s.column,
                                           s.end_line, s.end_column, name};
      for (int f : fields) {
        sightings += std::to_string(f);
        sightings += ' ';
      }
    }
    nlohmann::json macros = nlohmann::json::array();
    static const char* const kKind[] = {"text", "parametric", "numeric"};
    for (const program::Macro& m : c.macros) {
      if (m.name < 0 || static_cast<size_t>(m.name) >= c.names.size()) continue;
      nlohmann::json j = {{"name", encoding::cp866_to_utf8(c.names[static_cast<size_t>(m.name)])},
                          {"kind", kKind[static_cast<int>(m.kind)]}, {"module", m.module}};
      if (m.kind == program::MacroKind::numeric) j["value"] = m.value;
      macros.push_back(std::move(j));
    }
    out["macros"] = std::move(macros);
    out["modules"] = c.modules;
  }
  out["sightings"] = std::move(sightings);
  out["names"] = std::move(names);
  nlohmann::json found = nlohmann::json::array();
  if (CHILD.found != nullptr) {
    for (const program::Diagnostic& d : *CHILD.found) {
      std::string text = d.text;
      const std::string name = encoding::cp866_to_utf8(d.name);
      text += d.module_name ? "<" + name + ">" : name;
      found.push_back({{"text", text}, {"warning", d.warning}, {"module", d.module}, {"fatal", d.fatal},
                       {"module_name", d.module_name ? name : std::string()}, {"line", d.line},
                       {"change", d.change_file}});
    }
  }
  out["found"] = std::move(found);
  return out;
}

void write_result() {
  CONSOLE_FLUSH();
  nlohmann::json out = nlohmann::json::object();
  out["status"] = HISTORY;
  if (CHILD.console >= 0 && lseek(CHILD.console, 0, SEEK_SET) == 0) out["console"] = read_all(CHILD.console);
  if (CHILD.kind == RunKind::document) indexed_identifiers(out);
  else out.update(program_part());
  const std::string text = out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  platform::write_all(CHILD.json_out, text.data(), text.size());
}

int memory_file(const char* name, std::string_view bytes) {
  const int fd = memfd_create(name, 0);
  if (fd < 0 || !platform::write_all(fd, bytes.data(), bytes.size())) std::exit(3);
  return fd;
}

std::string fd_name(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

std::vector<int> sighting_numbers(std::string_view text) {
  std::vector<int> out;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    int n = 0;
    const auto [next, error] = std::from_chars(p, end, n);
    if (error != std::errc() || next == end || *next != ' ') break;
    out.push_back(n);
    p = next + 1;
  }
  return out;
}

std::string encode_run_input(std::string_view source, const std::string* change) {
  std::string s(kHeader);
  s += std::to_string(source.size()) + "\n";
  s += change != nullptr ? std::to_string(change->size()) : std::string("-1");
  s += "\n";
  s += source;
  if (change != nullptr) s += *change;
  return s;
}

bool decode_run_input(std::string_view bytes, std::string& source, std::string& change, bool& has_change) {
  if (bytes.substr(0, kHeader.size()) != kHeader) return false;
  bytes.remove_prefix(kHeader.size());
  long long sizes[2];
  for (long long& n : sizes) {
    const size_t end = bytes.find('\n');
    if (end == std::string_view::npos || end == 0 || end > 18) return false;
    const std::string field(bytes.substr(0, end));
    char* stop = nullptr;
    n = std::strtoll(field.c_str(), &stop, 10);
    if (*stop != '\0' || n < -1) return false;
    bytes.remove_prefix(end + 1);
  }
  if (sizes[0] < 0) return false;
  const auto s = static_cast<size_t>(sizes[0]);
  const size_t c = sizes[1] < 0 ? 0 : static_cast<size_t>(sizes[1]);
  if (bytes.size() != s + c) return false;
  source.assign(bytes.substr(0, s));
  change.assign(bytes.substr(s));
  has_change = sizes[1] >= 0;
  return true;
}

void run_analysis(RunKind kind) {
  std::string source, change;
  bool has_change = false;
  if (!decode_run_input(read_all(platform::kStandardInput), source, change, has_change)) std::exit(3);
  CHILD.kind = kind;
  CHILD.json_out = dup(platform::kStandardOutput);
  CHILD.console = memfd_create("console", 0);
  if (CHILD.json_out < 0 || CHILD.console < 0 || dup2(CHILD.console, platform::kStandardOutput) < 0) std::exit(3);
  const int qev = memory_file("source", source);
  const std::string qev_name = fd_name(qev);
  std::string change_name = "nul";
  if (has_change) change_name = fd_name(memory_file("change", change));
  CONSOLE_IN_UTF8 = true;
  std::atexit(write_result);

  const char* names[2] = {qev_name.c_str(), change_name.c_str()};
  INITIALIZE_INPUTS(2, names);
  INIT_TABLES();
  if (kind == RunKind::document) RUN_PHASES();
  CHILD.sightings = &CHILD.sightings_made;
  static const RunObserver observer{&CHILD.sightings_made, [](const program::Collection& source, const program::Diagnostics& found) {
                                      CHILD.collection = &source;
                                      CHILD.found = &found;
                                      std::exit(0);
                                    }};
  OBSERVE_RIVIZI_PAS(observer);
}

}  // namespace lsp
