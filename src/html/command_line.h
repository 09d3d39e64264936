// The command line of rivizi-html: [--help | --version] [--unknown] DOC [PAGE].
#pragma once

#include <string>

namespace html {

struct CommandLine {
  enum class Action { render, help, version, usage_error } action = Action::render;
  std::string document;  // with ".pav" added when the name has no extension
  std::string page;      // the document's name with ".html" by default
  std::string error;     // the message of a usage error
  bool list_unknown = false;  // --unknown: every control sequence not understood, with its modules
};

CommandLine parse_command_line(int argc, const char* const* argv);

// The name with the extension replaced, or added when it has none.  An
// extension is a "." in the last component, not at its start.
std::string with_extension(const std::string& name, const std::string& extension);
bool has_extension(const std::string& name);

const char* help_text();
const char* version_line();

}  // namespace html
