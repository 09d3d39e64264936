// rivizi-pas: the Pascal program of a QEV source.  The console and the
// command line as rivizi starts them; everything else in RUN_RIVIZI_PAS.
// The commands that lead from the program back to the source have their
// own start (program/tools.h).
#include "driver/start.h"
#include "program/run.h"
#include "program/tools.h"

int main(int argc, char** argv) {
  if (program::is_tool_command(argc, argv)) return program::run_tool_command(argc, argv);
  RUN_RIVIZI_PAS(START_PROGRAM(argc, argv, cli::Program::pas));
}
