// CONTROL_CODE: the code of every character after "@", the assembler switch,
// and the reports for "@>", "@)" and unknown codes (silent in phase one).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "driver/driver.h"
#include "support/fresh_state.h"
#include "input/input.h"
#include "names/names.h"
#include "phases/phases.h"
#include "scanner/scanner.h"
#include "support/cp866.h"

namespace {

enum class Asm { KEEP, SET, CLEAR };

struct Expect {
  int code;
  Asm asm_effect;
};

// The whole table, written out from the rules; every other character is
// unknown.
const std::map<int, Expect>& Table() {
  // Keys are int, so a lookup with 128..255 simply finds nothing. A character that is absent
  // counts as code 0 with ASM_ALL left alone.
  static const std::map<int, Expect> table = {
      {'@', {64, Asm::KEEP}},   {'\'', {12, Asm::KEEP}},   {'"', {13, Asm::KEEP}},
      {'$', {135, Asm::KEEP}},  {' ', {147, Asm::CLEAR}},  {9, {147, Asm::CLEAR}},
      {'*', {147, Asm::CLEAR}}, {'=', {2, Asm::KEEP}},     {'\\', {3, Asm::KEEP}},
      {'D', {144, Asm::CLEAR}}, {'d', {144, Asm::CLEAR}},  {'E', {144, Asm::SET}},
      {'e', {144, Asm::SET}},   {'F', {143, Asm::KEEP}},   {'f', {143, Asm::KEEP}},
      {'{', {9, Asm::KEEP}},    {'}', {10, Asm::KEEP}},    {'P', {145, Asm::CLEAR}},
      {'p', {145, Asm::CLEAR}}, {'A', {145, Asm::SET}},    {'a', {145, Asm::SET}},
      {'T', {134, Asm::KEEP}},  {'t', {134, Asm::KEEP}},   {'&', {136, Asm::KEEP}},
      {'<', {146, Asm::CLEAR}}, {'(', {146, Asm::SET}},    {'!', {126, Asm::KEEP}},
      {'?', {125, Asm::KEEP}},  {'^', {131, Asm::KEEP}},   {':', {132, Asm::KEEP}},
      {'.', {133, Asm::KEEP}},  {',', {137, Asm::KEEP}},   {'|', {138, Asm::KEEP}},
      {'/', {139, Asm::KEEP}},  {'#', {140, Asm::KEEP}},   {'+', {141, Asm::KEEP}},
      {';', {142, Asm::KEEP}},
  };
  return table;
}

class ControlCodeTest : public testing::Test {
 protected:
  void SetUp() override {
    START_FROM_SCRATCH(false);
    CHANGING = false;
    LINE = 1;
    BUFFER[0] = ' ';
    LIMIT = 0;
    LOC = 0;
  }
};

TEST_F(ControlCodeTest, EveryCharacterGivesItsCodeAndSwitchesAssemblerModeAsListed) {
  PHASE_ONE = true;  // unknown codes are silent here
  // Flushed before the capture starts, so that console text still buffered from earlier is not
  // counted as output of these calls.
  CONSOLE_FLUSH();
  testing::internal::CaptureStdout();
  for (int c = 0; c < 256; ++c) {
    auto it = Table().find(c);
    Expect e = it == Table().end() ? Expect{0, Asm::KEEP} : it->second;
    // Both starting values are needed: with only one, a code that keeps the switch could not be
    // told from one that sets it to that same value.
    for (bool before : {false, true}) {
      ASM_ALL = before;
      EXPECT_EQ(CONTROL_CODE(static_cast<ASCII_CODE>(c)), e.code) << "character " << c;
      // For example 'D' must end false from either start, 'E' true from either, and 'F' must end
      // as it began.
      bool after = e.asm_effect == Asm::KEEP ? before : e.asm_effect == Asm::SET;
      EXPECT_EQ(ASM_ALL, after) << "character " << c << " with ASM_ALL " << before;
    }
  }
  CONSOLE_FLUSH();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(HISTORY, HIST_CLEAN);
}

TEST_F(ControlCodeTest, UnknownCodesAndStrayClosersAreReportedInPhaseTwo) {
  for (int c = 0; c < 256; ++c) {
    bool known = Table().count(c) != 0;
    // ">" and ")" are also missing from the table, so they are picked out before the general case
    // of an unknown code.
    std::string message = c == '>'   ? "! Лишняя @>"
                          : c == ')' ? "! Лишняя @)"
                          : known    ? ""
                                     : "! Неизвестный управляющий код";
    // Reset for each character; otherwise the error left by an earlier unknown code would make the
    // next known one fail its HIST_CLEAN check.
    HISTORY = HIST_CLEAN;
    CONSOLE_FLUSH();
    testing::internal::CaptureStdout();
    int code = CONTROL_CODE(static_cast<ASCII_CODE>(c));
    CONSOLE_FLUSH();
    std::string out = testing::internal::GetCapturedStdout();
    if (message.empty()) {
      EXPECT_EQ(out, "") << "character " << c;
      EXPECT_EQ(HISTORY, HIST_CLEAN) << "character " << c;
    } else {
      EXPECT_EQ(code, 0) << "character " << c;
      EXPECT_EQ(cp866_to_display(out),
                cp866_to_display(utf8_to_cp866("\n" + message + ". (Строка.1)\n\n ")))
          << "character " << c;
      EXPECT_EQ(HISTORY, HIST_ERROR) << "character " << c;
    }
  }
}

TEST_F(ControlCodeTest, ReportShowsTheLineSplitAfterTheCode) {
  // "x @X y" with the scan just past "@": the unknown code in mid-line.
  const std::string line = "x @X y";
  for (size_t i = 0; i < line.size(); ++i) BUFFER[i] = static_cast<ASCII_CODE>(line[i]);
  // The six characters fill BUFFER[0..5]; LOC = 3 points at the X, just after "@" at index 2. The
  // report therefore breaks after "x @" and indents the rest by three blanks.
  LIMIT = 6;
  BUFFER[LIMIT] = ' ';
  LOC = 3;
  LINE = 14;
  CONSOLE_FLUSH();
  testing::internal::CaptureStdout();
  EXPECT_EQ(CONTROL_CODE('X'), 0);
  CONSOLE_FLUSH();
  EXPECT_EQ(cp866_to_display(testing::internal::GetCapturedStdout()),
            cp866_to_display(
                utf8_to_cp866("\n! Неизвестный управляющий код. (Строка.14)\nx @\n   X y ")));
}

}  // namespace
