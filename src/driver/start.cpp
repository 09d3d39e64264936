// The start shared by rivizi and rivizi-pas: the console, the command line,
// --help and --version.
#include "driver/start.h"

#include <cstdlib>

#include "driver/driver.h"
#include "platform/platform.h"

// Prepares the console, parses the arguments and either answers a request on the spot or hands the
// parsed line back for a run. Help, version and usage errors end the process here, each flushing
// the console itself because END_RUN is not involved.
cli::CommandLine START_PROGRAM(int argc, char** argv, cli::Program program) {
  platform::init_standard_streams();
  // Set before the first CONSOLE_TEXT, whose output depends on it.
  CONSOLE_IN_UTF8 = encoding::console_encoding_from_locale() == encoding::Encoding::utf8;
  cli::CommandLine line = cli::parse_command_line(argc - 1, argv + 1, program);
  const bool pas = program == cli::Program::pas;
  switch (line.action) {
    case cli::Action::help:
      CONSOLE_TEXT(pas ? cli::pas_help_text() : cli::help_text());
      CONSOLE_TEXT(cli::guide_hint().c_str());
      CONSOLE_FLUSH();
      std::exit(0);
    case cli::Action::version:
      CONSOLE_TEXT(pas ? cli::pas_version_line() : cli::version_line());
      CONSOLE_NEWLINE();
      CONSOLE_FLUSH();
      std::exit(0);
    case cli::Action::usage_error:
      CONSOLE_TEXT(line.error.c_str());
      CONSOLE_NEWLINE();
      CONSOLE_TEXT(pas ? "Подробнее: rivizi-pas --help" : "Подробнее: rivizi --help");
      CONSOLE_NEWLINE();
      CONSOLE_FLUSH();
      std::exit(cli::kUsageStatus);
    case cli::Action::run:
      break;
  }
  // Both returns must have type int for the lambda's type to be deduced, hence the cast.
  auto forced = [](bool is_forced, encoding::Encoding e) {
    if (!is_forced) return ENC_GUESS;
    return static_cast<int>(e);
  };
  // INITIALIZE reads these when it settles the encodings, so they are stored before returning.
  FORCED_QEV_ENCODING = forced(line.source_encoding_forced, line.source_encoding);
  FORCED_CHANGE_ENCODING = forced(line.change_encoding_forced, line.change_encoding);
  return line;
}
