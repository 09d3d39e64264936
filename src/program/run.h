// A run of rivizi-pas, from the command line to the exit.
#pragma once

#include "cli/command_line.h"
#include "program/program.h"

// Writes the program of the source the command line names and ends the
// process through JUMP_OUT with the run's status.
[[noreturn]] void RUN_RIVIZI_PAS(const cli::CommandLine& line);

// The limits of expansion the runs use (the fuzz target sets smaller ones,
// to reach them quickly).
extern program::Limits EXPANSION_LIMITS;
