// A run of rivizi-pas.  The reading is rivizi's own (names, dialogue,
// encodings, change file, error display, the exit); the source is read
// twice, like rivizi reads it, so that a module name's abbreviation may
// stand before the full name.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "encoding/encoding.h"
#include "input/input.h"
#include "phases/phases.h"
#include "platform/output_file.h"
#include "platform/platform.h"
#include "program/line_map.h"
#include "program/program.h"
#include "program/run.h"

program::Limits EXPANSION_LIMITS;
const RunObserver* RUN_OBSERVER = nullptr;

namespace {

long MODULES_READ = 0;
long MACROS_READ = 0;
long LINES_WRITTEN = 0;

// A number and its noun in agreement, on every console: these texts are
// new, with no classic form to keep.
void COUNT_IN_AGREEMENT(long n, int noun) {
  CONSOLE_NUMBER(n);
  CONSOLE_TEXT(" ");
  CONSOLE_TEXT(COUNTED_NOUN(n, noun, true));
}

void PAS_STATISTICS() {
  CONSOLE_NEWLINE();
  CONSOLE_TEXT("Статистика: ");
  COUNT_IN_AGREEMENT(MODULES_READ, NOUN_MODULES);
  CONSOLE_TEXT(", ");
  COUNT_IN_AGREEMENT(MACROS_READ, NOUN_MACROS);
  CONSOLE_TEXT(", ");
  COUNT_IN_AGREEMENT(LINES_WRITTEN, NOUN_PROGRAM_LINES);
  CONSOLE_TEXT(".");
}

const PROGRAM_KIND PAS_PROGRAM = {"pas", "", cli::pas_version_line, PAS_STATISTICS, true};

void SHOW(const program::Diagnostics& d) {
  for (const program::Diagnostic& x : d) {
    CONSOLE_NEWLINE();
    CONSOLE_TEXT(x.text);
    if (x.module_name) CONSOLE_TEXT("<");
    for (char ch : x.name) CONSOLE_BYTE(XCHR[static_cast<unsigned char>(ch)]);
    if (x.module_name) CONSOLE_TEXT(">");
    if (x.module != 0) {
      CONSOLE_TEXT(" (раздел ");
      CONSOLE_NUMBER(x.module);
      if (x.line != 0) {
        CONSOLE_TEXT(", строка ");
        CONSOLE_NUMBER(x.line);
        if (x.change_file) CONSOLE_TEXT(" файла изменений");
      }
      CONSOLE_TEXT(")");
    }
    if (x.fatal) HISTORY = HIST_FATAL;
    else if (!x.warning && HISTORY < HIST_ERROR) HISTORY = HIST_ERROR;
    else if (x.warning) MARK_WARNING();
  }
}

std::string SHOWN_NAME(const FILE_NAME& n) {
  return encoding::utf8_to_cp866(platform::file_name_to_utf8(std::string_view(n.TEXT, static_cast<size_t>(n.LEN))));
}

// The pool file's name: the program's with ".pool" for its extension.
FILE_NAME POOL_NAME() {
  std::string name(TPAV_FILE.TEXT, static_cast<size_t>(TPAV_FILE.LEN));
  const size_t slash = name.find_last_of("/\\");
  const size_t dot = name.rfind('.');
  const std::string base = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? name.substr(0, dot) : name;
  std::string pool = base + ".pool";
  if (pool == name) pool += ".pool";
  FILE_NAME n{};
  n.LEN = static_cast<int>(std::min(pool.size(), static_cast<size_t>(MAX_FILE_NAME)));
  std::memcpy(n.TEXT, pool.data(), static_cast<size_t>(n.LEN));
  n.TEXT[n.LEN] = '\0';
  return n;
}

// Puts the pool file in place, whole, or ends the run with the failure.
void WRITE_POOL(const std::string& bytes) {
  const FILE_NAME name = POOL_NAME();
  std::vector<std::string> inputs{TQEV_FILE.TEXT, TPAV_FILE.TEXT};
  if (FCHANGE_FILE) inputs.emplace_back(TCHANGE_FILE.TEXT);
  platform::OutputFile file;
  if (!file.open(name.TEXT, inputs) || !file.write(bytes.data(), bytes.size()) || !file.commit())
    WRITE_FAILURE(name, file.error());
}

std::string UTF8_NAME(const FILE_NAME& n) {
  return platform::file_name_to_utf8(std::string_view(n.TEXT, static_cast<size_t>(n.LEN)));
}

FILE_NAME LINE_MAP_NAME() {
  FILE_NAME name = TPAV_FILE;
  std::memcpy(name.TEXT + name.LEN - 3, "map", 3);  // the program's name always ends in ".pas"
  return name;
}

// The line map beside the program: NAME.map for NAME.pas, through the
// output path every written file takes.  It is opened with its head before
// the layout, which hands it the line records as they are made (unless it
// is written in place: then they wait in memory until the run has
// succeeded, so that a failed run leaves the old map whole), and put in
// place once the program is written.  What is kept back is returned.
std::string OPEN_LINE_MAP(const program::Collection& source, const program::Renaming& renaming, platform::OutputFile& file,
                   program::LineMap& map) {
  program::MapFile m;
  m.program = UTF8_NAME(TPAV_FILE);
  m.encoding = PAV_ENCODING == encoding::Encoding::cp866 ? "866" : "utf-8";
  m.files.push_back(UTF8_NAME(TQEV_FILE));
  if (FCHANGE_FILE) m.files.push_back(UTF8_NAME(TCHANGE_FILE));
  for (const auto& [module, name] : source.name_of_module)
    m.modules[module] = encoding::cp866_to_utf8(source.module_name.at(name));
  for (const auto& [written, latin] : renaming.listed)
    m.names.emplace_back(encoding::cp866_to_utf8(latin), encoding::cp866_to_utf8(written));
  const std::string head = program::map_text(m);

  std::vector<std::string> inputs{TQEV_FILE.TEXT};
  if (FCHANGE_FILE) inputs.emplace_back(TCHANGE_FILE.TEXT);
  if (!file.open(LINE_MAP_NAME().TEXT, inputs) || file.in_place()) return head;
  file.write(head.data(), head.size());
  map.write_to(&file);
  return std::string();
}

// A map that cannot be written (a folder closed to the user, who may write
// the program in place) is a warning: the program is what was asked for.
void COMMIT_LINE_MAP(platform::OutputFile& file, const std::string& held, const program::LineMap& map) {
  const std::string& rest = map.line_records();
  if (file.write(held.data(), held.size()) && file.write(rest.data(), rest.size()) && file.commit()) return;
  CONSOLE_NEWLINE();
  CONSOLE_TEXT("! Карту строк не удаётся записать: ");
  CONSOLE_FILE_NAME(LINE_MAP_NAME());
  CONSOLE_TEXT(" (");
  CONSOLE_TEXT(platform::write_failure_reason(file.error()).c_str());
  CONSOLE_TEXT(")");
  MARK_WARNING();
}

// Room for what the reading keeps, from the size of the input: the tables
// then grow without being copied at every doubling (the pages of each
// copy would be touched anew).  A guess that falls short only lets them grow.
void RESERVE_FOR_SOURCE(program::Collection& c) {
  std::error_code error;
  uintmax_t bytes = std::filesystem::file_size(TQEV_FILE.TEXT, error);
  if (error) return;
  if (FCHANGE_FILE) bytes += std::filesystem::file_size(TCHANGE_FILE.TEXT, error);
  if (error || bytes > (64u << 20)) return;
  c.pool.reserve(static_cast<size_t>(bytes));
  c.places.reserve(static_cast<size_t>(bytes / 4));
  c.code.reserve(static_cast<size_t>(bytes / 4));
}

// Reads the source and writes the program into the output, unless an error
// was found; false then.  Its objects are gone when it returns.
bool WRITE_PROGRAM(const cli::CommandLine& line) {
  // The first reading learns the module names; its errors are not shown.
  PHASE_ONE = QUIET_READING = true;
  RESET_INPUT();
  bool checksum_seen = false;
  {
    program::Collection names_only;
    names_only.names_only = true;
    program::collect(names_only);
    checksum_seen = names_only.checksum_seen;
  }
  NOTE_FIRST_PASS();
  PHASE_ONE = QUIET_READING = false;
  RESET_INPUT();
  program::Collection source;
  if (RUN_OBSERVER != nullptr) source.sightings = RUN_OBSERVER->sightings;
  source.pool_program = line.pool == cli::CommandLine::Pool::always ||
                        (line.pool == cli::CommandLine::Pool::when_checksum && checksum_seen);
  RESERVE_FOR_SOURCE(source);
  program::collect(source);
  CHECK_INPUT_UNCHANGED();
  CHECK_CHANGES_APPLIED();
  MODULES_READ = source.modules;
  MACROS_READ = static_cast<long>(source.macros.size());

  program::Diagnostics found;
  program::check_modules(source, found);
  program::compute_numeric_macros(source, found);
  std::vector<program::Token> text = program::expand(source, found, EXPANSION_LIMITS);
  // The code parts are all in the program now: their memory serves what follows.
  source.code = std::vector<program::Token>();
  source.unnamed = {};
  source.named = {};
  program::PoolFile pool;
  if (source.pool_program) pool = program::make_pool_file(source.strings, PAV_ENCODING == encoding::Encoding::utf8);
  program::resolve_strings(source, pool.checksum, text);
  program::fold_constants(source, text);
  program::Options options;
  options.keep_underscores = line.keep_underscores;
  options.keep_cyrillic = line.keep_cyrillic;
  options.drop_comments = line.drop_comments;
  std::vector<std::string> sources{SHOWN_NAME(TQEV_FILE)};
  if (FCHANGE_FILE) sources.push_back(SHOWN_NAME(TCHANGE_FILE));
  std::string written;
  program::Renaming renaming;
  program::LineMap map(source);
  platform::OutputFile map_file;
  std::string map_held;    // the map's head, when it waits for the end of the run
  long streamed_lines = 0;  // of the program, written during the layout
  if (HISTORY < HIST_FATAL && (found.empty() || !found.back().fatal)) {
    renaming = program::rename(source, text, options, found);
    map_held = OPEN_LINE_MAP(source, renaming, map_file, map);
    // The program goes to its file as it is laid out, unless the file is
    // written in place (a failed run must leave it as it was): it is
    // committed only at the end, and a write failure is told where it
    // would be were the program written whole after the layout.
    program::TextSink sink;
    if (!PAV_IN_PLACE()) {
      PAV_HOLD_FAILURES();
      sink = [&streamed_lines](std::string_view s) {
        PAV_WRITE(s.data(), static_cast<int>(s.size()));
        streamed_lines += std::count(s.begin(), s.end(), '\n');
      };
    }
    written = program::layout(source, text, renaming, options, sources, found, &map, sink);
  }
  if (RUN_OBSERVER != nullptr) RUN_OBSERVER->done(source, found);
  SHOW(found);
  if (HISTORY > HIST_WARNING) return false;
  COMMIT_LINE_MAP(map_file, map_held, map);
  PAV_REPORT_HELD_FAILURE();
  PAV_WRITE(written.data(), static_cast<int>(written.size()));
  if (source.pool_program) WRITE_POOL(pool.bytes);
  LINES_WRITTEN = streamed_lines + std::count(written.begin(), written.end(), '\n');
  return true;
}

}  // namespace

void RUN_RIVIZI_PAS(const cli::CommandLine& line) {
  PROGRAM = &PAS_PROGRAM;
  MODULES_READ = MACROS_READ = LINES_WRITTEN = 0;
  std::vector<const char*> names;
  for (const std::string& n : line.names) names.push_back(n.c_str());
  INITIALIZE(static_cast<int>(names.size()), names.data());
  PAV_ENCODING = line.program_encoding;
  PRINT_BANNER();
  const bool written = WRITE_PROGRAM(line);
  if (!written) PAV_ABANDON();
  JUMP_OUT();
}

void OBSERVE_RIVIZI_PAS(const RunObserver& observer) {
  PROGRAM = &PAS_PROGRAM;
  MODULES_READ = MACROS_READ = LINES_WRITTEN = 0;
  RUN_OBSERVER = &observer;
  WRITE_PROGRAM(cli::CommandLine{});
  JUMP_OUT();
}
