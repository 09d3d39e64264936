// The commands of rivizi-pas that lead from the program back to its
// source: --at (messages about the program rewritten as messages about the
// source), --fpc (the program written and compiled, the compiler's
// messages rewritten) and --back (an edited program carried back into the
// source as a change file).
#pragma once

namespace program {

// True when the command line asks for one of these commands.
bool is_tool_command(int argc, char** argv);
// Runs it: the exit status.
int run_tool_command(int argc, char** argv);

}  // namespace program
