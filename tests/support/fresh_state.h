// Unit tests start every case from the program's start-up state.
#pragma once

#include "driver/driver.h"
#include "names/names.h"
#include "phases/phases.h"

// Every table back to its start-up state, with errors reported as they are
// outside the first pass; the reserved words entered when asked.
inline void START_FROM_SCRATCH(bool with_reserved_words) {
  INIT_CHARACTER_TABLES();
  INIT_TABLES();
  if (with_reserved_words) ENTER_RESERVED_WORDS();
  HISTORY = HIST_CLEAN;
  PHASE_ONE = false;
}
