// The second pass must read what the first read: a source saved by an
// editor between the passes ends the run, and no document is put in place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/driver.h"
#include "driver/unit_helpers.h"
#include "input/input.h"

namespace {

using unit_helpers::console_of_exit;
using unit_helpers::cp866;
using unit_helpers::make_name;

class PassAgreementTest : public testing::Test {
 protected:
  void SetUp() override { unit_helpers::reset_program_state(); }
  void TearDown() override {
    PAV_ABANDON();
    CLOSE_INPUT_FILES();
  }

  // One pass over the merged input, as the phases make it.
  static void read_pass() {
    RESET_INPUT();
    for (int guard = 0; guard < 100000 && !INPUT_HAS_ENDED; ++guard) GET_LINE();
  }

  unit_helpers::ScratchDir dir_;
};

TEST_F(PassAgreementTest, AnUnchangedSourceReadsAlikeInBothPasses) {
  const std::string big(200000, 'x');  // several read blocks
  TQEV_FILE = make_name(dir_.write("p.qev", "@ A.\n" + big + "\n@ B.\n"));
  TCHANGE_FILE = make_name(dir_.write("p.chg", "@x\n@ A.\n@y\n@ C.\n@z\n"));
  FCHANGE_FILE = true;
  read_pass();
  NOTE_FIRST_PASS();
  read_pass();
  CHECK_INPUT_UNCHANGED();  // returns: nothing changed
  SUCCEED();
}

// The readings cut the text into blocks as their reads return, and may
// ask again at the end: the sum is of the text alone.
TEST(TextSum, TheSameTextGivesTheSameSumHoweverItIsCut) {
  std::string text;
  for (int k = 0; k < 300; ++k) text += static_cast<char>('a' + k * 7 % 26);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  auto sum_of = [&](const std::vector<size_t>& cuts) {
    TEXT_SUM s;
    START_SUM(s);
    size_t from = 0;
    for (size_t to : cuts) {
      ADD_TO_SUM(s, bytes + from, to - from);
      from = to;
    }
    ADD_TO_SUM(s, bytes + from, text.size() - from);
    ADD_TO_SUM(s, bytes + text.size(), 0);
    return SUM_VALUE(s);
  };
  const uint64_t whole = sum_of({});
  const std::vector<std::vector<size_t>> cuts = {
      {1, 2, 3}, {31, 32, 33}, {0, 0, 64, 64, 100}, {7, 40, 41, 299}, {32, 64, 96, 128, 160, 192, 224, 256, 288}};
  for (const auto& c : cuts) EXPECT_EQ(sum_of(c), whole) << c.size() << " cuts from " << c.front();
  // and it is a sum of the text: one letter changed, or one more, shows
  std::string other = text;
  other[150] = 'A';
  TEXT_SUM s;
  START_SUM(s);
  ADD_TO_SUM(s, reinterpret_cast<const unsigned char*>(other.data()), other.size());
  EXPECT_NE(SUM_VALUE(s), whole);
  START_SUM(s);
  ADD_TO_SUM(s, bytes, text.size() - 1);
  EXPECT_NE(SUM_VALUE(s), whole);
}

TEST_F(PassAgreementTest, AFileChangedBetweenThePassesEndsTheRun) {
  struct Case {
    const char* what;
    bool change_file;      // which file is saved again
    std::string replaced;  // its new contents
    const char* shown;     // the name in the message
  };
  const Case cases[] = {
      {"the source, one letter changed, same size", false, "@ a.\n@ B.\n", "p.qev"},
      {"the source, a line added", false, "@ A.\n@ B.\n@ D.\n", "p.qev"},
      {"the change file", true, "@x\n@ A.\n@y\n@ E.\n@z\n", "p.chg"},
  };
  for (const Case& c : cases) {
    unit_helpers::reset_program_state();
    TQEV_FILE = make_name(dir_.write("p.qev", "@ A.\n@ B.\n"));
    TCHANGE_FILE = make_name(dir_.write("p.chg", "@x\n@ A.\n@y\n@ C.\n@z\n"));
    FCHANGE_FILE = true;
    dir_.write("p.pav", "the previous document\n");
    ASSERT_TRUE(PAV_OPEN(make_name(dir_.file("p.pav"))));
    PAV_WRITE("new", 3);
    read_pass();
    NOTE_FIRST_PASS();
    dir_.write(c.change_file ? "p.chg" : "p.qev", c.replaced);
    const std::string shown = console_of_exit(
        [] {
          read_pass();
          CHECK_INPUT_UNCHANGED();
        },
        HIST_IO_FAILURE);
    EXPECT_EQ(shown, cp866("\n! Файл изменился во время работы: ") + dir_.file(c.shown) + "\n") << c.what;
    EXPECT_EQ(dir_.read("p.pav"), "the previous document\n") << c.what;
    PAV_ABANDON();
  }
}

}  // namespace
