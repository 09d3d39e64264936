// Unit tests start every case from the program's start-up state.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "driver/driver.h"
#include "input/input.h"
#include "names/names.h"
#include "phases/phases.h"

// Every table back to its start-up state, with errors reported as they are
// outside the first pass; the reserved words entered when asked.
inline void START_FROM_SCRATCH(bool with_reserved_words) {
  INIT_CHARACTER_TABLES();
  INIT_TABLES();
  if (with_reserved_words) ENTER_RESERVED_WORDS();
  HISTORY = HIST_CLEAN;
  QEV_ENCODING = CHANGE_ENCODING = PAV_ENCODING = encoding::Encoding::cp866;
  CONSOLE_IN_UTF8 = false;
  FORCED_QEV_ENCODING = FORCED_CHANGE_ENCODING = ENC_GUESS;
  PHASE_ONE = false;
}

// What f printed on the console.
template <class F>
std::string CONSOLE_OF(F f) {
  CONSOLE_FLUSH();
  testing::internal::CaptureStdout();
  f();
  CONSOLE_FLUSH();
  return testing::internal::GetCapturedStdout();
}

// Looks up text (bytes) with class t; the text stands at BUFFER[1..].
inline NAME_POINTER LOOKUP_TEXT(std::string_view text, int t) {
  BUFFER[0] = ' ';
  for (size_t i = 0; i < text.size(); ++i) BUFFER[1 + i] = static_cast<ASCII_CODE>(text[i]);
  ID_FIRST = 1;
  ID_LOC = 1 + static_cast<int>(text.size());
  BUFFER[ID_LOC] = ' ';
  return ID_LOOKUP(t);
}

// The characters of name p.
inline std::string NAME_TEXT(int p) {
  return std::string(reinterpret_cast<const char*>(NAME_BYTES(p)), static_cast<size_t>(NAME_LENGTH(p)));
}
