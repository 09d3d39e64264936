// Program entry: the console's encoding and the command line, then
// everything happens in RUN_RIVIZI, which ends the process.
#include <cstdlib>
#include <vector>

#include "cli/command_line.h"
#include "driver/driver.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  platform::init_standard_streams();
  CONSOLE_IN_UTF8 = encoding::console_encoding_from_locale() == encoding::Encoding::utf8;
  const cli::CommandLine line = cli::parse_command_line(argc - 1, argv + 1);
  switch (line.action) {
    case cli::Action::help:
      CONSOLE_TEXT(cli::help_text());
      CONSOLE_TEXT(cli::guide_hint().c_str());
      CONSOLE_FLUSH();
      return 0;
    case cli::Action::version:
      CONSOLE_TEXT(cli::version_line());
      CONSOLE_NEWLINE();
      CONSOLE_FLUSH();
      return 0;
    case cli::Action::usage_error:
      CONSOLE_TEXT(line.error.c_str());
      CONSOLE_NEWLINE();
      CONSOLE_TEXT("Подробнее: rivizi --help");
      CONSOLE_NEWLINE();
      CONSOLE_FLUSH();
      return cli::kUsageStatus;
    case cli::Action::run:
      break;
  }
  auto forced = [](bool is_forced, encoding::Encoding e) {
    if (!is_forced) return ENC_GUESS;
    return static_cast<int>(e);
  };
  FORCED_QEV_ENCODING = forced(line.source_encoding_forced, line.source_encoding);
  FORCED_CHANGE_ENCODING = forced(line.change_encoding_forced, line.change_encoding);
  std::vector<const char*> names;
  for (const std::string& n : line.names) names.push_back(n.c_str());
  RUN_RIVIZI(static_cast<int>(names.size()), names.data());
}
