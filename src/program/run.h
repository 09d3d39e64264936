// A run of rivizi-pas, from the command line to the exit.
#pragma once

#include <vector>

#include "cli/command_line.h"
#include "program/program.h"

// Writes the program of the source the command line names and ends the
// process through JUMP_OUT with the run's status.
[[noreturn]] void RUN_RIVIZI_PAS(const cli::CommandLine& line);

// A run watched by the language server's analysis: the reading records
// its sightings, and once the passes are done, `done` gets the source and
// the findings instead of their being shown and the program written; it
// does not return.
struct RunObserver {
  std::vector<program::Sighting>* sightings;
  void (*done)(const program::Collection& source, const program::Diagnostics& found);
};
extern const RunObserver* RUN_OBSERVER;

// A watched run of the source already named, its tables made ready (no
// document is opened).  Ends the process.
[[noreturn]] void OBSERVE_RIVIZI_PAS(const RunObserver& observer);

// The limits of expansion the runs use (the fuzz target sets smaller ones,
// to reach them quickly).
extern program::Limits EXPANSION_LIMITS;
