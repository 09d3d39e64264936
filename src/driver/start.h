// The start shared by rivizi and rivizi-pas.
#pragma once

#include "cli/command_line.h"

// The console's encoding from the locale and the command line: --help,
// --version and a command line that cannot be understood end the process
// here (statuses 0 and 64); for a run the forced encodings are set and the
// command line is returned.
cli::CommandLine START_PROGRAM(int argc, char** argv, cli::Program program);
