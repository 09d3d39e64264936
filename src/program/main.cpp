// rivizi-pas: the Pascal program of a QEV source.  The console and the
// command line as rivizi starts them; everything else in RUN_RIVIZI_PAS.
#include "driver/start.h"
#include "program/run.h"

int main(int argc, char** argv) {
  RUN_RIVIZI_PAS(START_PROGRAM(argc, argv, cli::Program::pas));
}
