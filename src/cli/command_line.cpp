// Reading the command line: the options, and the names that remain.
#include "cli/command_line.h"

#include <cstring>
#include <string_view>

namespace cli {
namespace {

// Several spellings may share one value, as "-h" and "--help" do, so the switch in
// parse_command_line has one case per meaning.
enum class Option {
  help, version, encoding, change_encoding,
  program_encoding, keep_underscores, keep_cyrillic, drop_comments, pool, no_pool
};

// A row with takes_value accepts both "--name=value" and "--name value".
struct OptionSpelling {
  const char* spelling;
  Option option;
  bool takes_value;
  bool pas_only;  // an option of rivizi-pas alone
};

// Every option, one row per spelling.
constexpr OptionSpelling kOptions[] = {
    {"-h", Option::help, false, false},
    {"--help", Option::help, false, false},
    {"--version", Option::version, false, false},
    {"--encoding", Option::encoding, true, false},
    {"--change-encoding", Option::change_encoding, true, false},
    {"--program-encoding", Option::program_encoding, true, true},
    {"--keep-underscores", Option::keep_underscores, false, true},
    {"--keep-cyrillic", Option::keep_cyrillic, false, true},
    {"--no-comments", Option::drop_comments, false, true},
    {"--pool", Option::pool, false, true},
    {"--no-pool", Option::no_pool, false, true},
};

// Names must match in full, with no abbreviations. An option of the other program is simply not
// found, so it is reported as unknown.
const OptionSpelling* find_option(std::string_view name, Program program) {
  for (const OptionSpelling& o : kOptions)
    if (name == o.spelling && (!o.pas_only || program == Program::pas)) return &o;
  return nullptr;
}

// Starts from a fresh CommandLine, so names and settings gathered before the mistake are dropped.
CommandLine usage_error(std::string message) {
  CommandLine c;
  c.action = Action::usage_error;
  c.error = std::move(message);
  return c;
}

}  // namespace

// The scan starts at argv[0], so the caller must pass the arguments without the program's own
// name, which would be taken for a file name.
CommandLine parse_command_line(int argc, const char* const* argv, Program program) {
  CommandLine c;
  bool options_ended = false;
  bool help = false, version = false;
  for (int i = 0; i < argc; ++i) {
    std::string_view arg = argv[i];
    // A lone "-" and anything after "--" are names.
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      c.names.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    std::string_view name = arg;
    std::string_view value;
    bool has_value = false;
    // Only the first "=" splits, so a value may itself contain one. A short option is never split:
    // "-h=1" is looked up whole and is unknown.
    if (size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      has_value = true;
    }
    const OptionSpelling* option = find_option(name, program);
    // Even an empty value, as in "--pool=", is refused for an option that takes none.
    if (option == nullptr || (has_value && !option->takes_value))
      return usage_error("! Неизвестный параметр: " + std::string(arg));
    if (option->takes_value && !has_value) {
      if (i + 1 == argc) return usage_error("! Параметру нужно значение: " + std::string(arg));
      // The next argument is consumed whatever it looks like, even "--" or another option.
      value = argv[++i];
    }
    switch (option->option) {
      case Option::help:
        help = true;
        break;
      case Option::version:
        version = true;
        break;
      case Option::encoding:
      case Option::change_encoding: {
        encoding::Encoding e;
        if (!encoding::parse_encoding_name(value, e))
          return usage_error("! Неизвестная кодировка: " + std::string(value) +
                             " (можно 866, utf-8, cp1251 или koi8-r)");
        // --encoding sets both files, --change-encoding the change file alone, and the later one
        // wins. "--encoding=866 --change-encoding=utf-8" leaves the source in 866 and the change
        // file in UTF-8; in the reverse order both are 866.
        c.change_encoding_forced = true;
        c.change_encoding = e;
        if (option->option == Option::encoding) {
          c.source_encoding_forced = true;
          c.source_encoding = e;
        }
        break;
      }
      case Option::program_encoding:
        // The program is written in UTF-8 or, for compilers under DOS, in
        // code page 866.
        if (!encoding::parse_encoding_name(value, c.program_encoding) ||
            (c.program_encoding != encoding::Encoding::utf8 && c.program_encoding != encoding::Encoding::cp866))
          return usage_error("! Неизвестная кодировка: " + std::string(value) +
                             " (можно 866 или utf-8)");
        break;
      case Option::keep_underscores:
        c.keep_underscores = true;
        break;
      case Option::keep_cyrillic:
        c.keep_cyrillic = true;
        break;
      case Option::drop_comments:
        c.drop_comments = true;
        break;
      // --pool and --no-pool write the same field, so the last one given decides.
      case Option::pool:
        c.pool = CommandLine::Pool::always;
        break;
      case Option::no_pool:
        c.pool = CommandLine::Pool::never;
        break;
    }
  }
  // Settled only after the whole scan, so "--help --bogus" is still a usage error. Help wins over
  // version in either order.
  if (help) c.action = Action::help;
  else if (version) c.action = Action::version;
  return c;
}

}  // namespace cli
