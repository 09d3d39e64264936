// The command line: options first or among the names, "--" ends them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "encoding/encoding.h"

namespace cli {

enum class Action { run, help, version, usage_error };

// The programs that share this command line: rivizi, and rivizi-pas with
// the options of its own.
enum class Program { rivizi, pas };

struct CommandLine {
  Action action = Action::run;
  std::vector<std::string> names;   // source, change file, document
  bool source_encoding_forced = false;
  encoding::Encoding source_encoding = encoding::Encoding::cp866;
  bool change_encoding_forced = false;
  encoding::Encoding change_encoding = encoding::Encoding::cp866;
  std::string error;                // for usage_error: the message, in UTF-8
  // rivizi-pas alone:
  encoding::Encoding program_encoding = encoding::Encoding::utf8;  // of the program written
  bool keep_underscores = false;
  bool keep_cyrillic = false;       // identifiers not transliterated
  bool drop_comments = false;
  // A pool program (strings as pool numbers, a pool file) when the source
  // has "@$", unless --pool or --no-pool decides.
  enum class Pool : uint8_t { when_checksum, always, never } pool = Pool::when_checksum;
};

CommandLine parse_command_line(int argc, const char* const* argv, Program program = Program::rivizi);

// The usage text and the version line, in UTF-8.
const char* help_text();
// The last line of the usage text: where the user guide is. The installed
// guide's path where the program runs from an installation (PREFIX/bin
// beside PREFIX/share/doc/rivizi, or the Windows folder beside doc/),
// else its place in the sources.
std::string guide_hint();
const char* version_line();
const char* pas_help_text();
const char* pas_version_line();

// The status of a command line that cannot be understood.
constexpr int kUsageStatus = 64;

}  // namespace cli
