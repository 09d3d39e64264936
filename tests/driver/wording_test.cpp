// The console's Russian: numbers and the nouns they count, the corrected
// texts of a UTF-8 console, and the classic console left as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/driver.h"
#include "driver/unit_helpers.h"
#include "names/names.h"
#include "phases/phases.h"
#include "translate/translate.h"

namespace {

using unit_helpers::capture_console;
using unit_helpers::console_of_exit;
using unit_helpers::cp866;

class WordingTest : public testing::Test {
 protected:
  void SetUp() override { unit_helpers::reset_program_state(); }
  void TearDown() override { CONSOLE_IN_UTF8 = false; }
};

// The number decides by its last two digits: 11 to 14 take the "many"
// form whatever their last digit; otherwise 1 takes "one", 2 to 4 "few".
TEST_F(WordingTest, NumbersTakeTheNounFormTheirLastDigitsAsk) {
  const struct {
    long n;
    const char* names;
    const char* texts;
    const char* levels;
  } cases[] = {
      {0, "имён", "текстов", "уровней"},       {1, "имя", "текст", "уровень"},
      {2, "имени", "текста", "уровня"},        {5, "имён", "текстов", "уровней"},
      {11, "имён", "текстов", "уровней"},      {12, "имён", "текстов", "уровней"},
      {21, "имя", "текст", "уровень"},         {22, "имени", "текста", "уровня"},
      {25, "имён", "текстов", "уровней"},      {111, "имён", "текстов", "уровней"},
      {1001, "имя", "текст", "уровень"},       {14, "имён", "текстов", "уровней"},
      {104, "имени", "текста", "уровня"},      {30000, "имён", "текстов", "уровней"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_STREQ(COUNTED_NOUN(c.n, NOUN_NAMES, true), c.names);
    EXPECT_STREQ(COUNTED_NOUN(c.n, NOUN_TEXTS, true), c.texts);
    EXPECT_STREQ(COUNTED_NOUN(c.n, NOUN_LEVELS, true), c.levels);
    // The classic console has one form for every number.
    EXPECT_STREQ(COUNTED_NOUN(c.n, NOUN_NAMES, false), "имён");
    EXPECT_STREQ(COUNTED_NOUN(c.n, NOUN_TEXTS, false), "текстов");
  }
}

// The statistics in both consoles: the classic one keeps "1 текстов", the
// UTF-8 one makes every noun agree, the sum of bytes with its last number.
TEST_F(WordingTest, StatisticsAgreeOnAUtf8ConsoleOnly) {
  NAME_PTR = 1;
  XREF_PTR = 22;
  BYTE_PTR[0] = 100;
  BYTE_PTR[1] = 21;
  MAX_SCR_PTR = 3;
  MAX_TXT_PTR = 1;
  MAX_TOK_PTR = 112;
  MAX_STACK_PTR = 2;
  MAX_SORT_PTR = 11;
  HISTORY = HIST_CLEAN;
  CONSOLE_IN_UTF8 = false;
  EXPECT_EQ(console_of_exit([] { JUMP_OUT(); }, HIST_CLEAN),
            cp866("\nСтатистика использования памяти: 1 имён, 22 перекрёстных ссылок, 100+21 байтов;\n"
                  "потребовалось для разбора 3 кусочков, 1 текстов, 112 лексем, 2 уровней;\n"
                  "потребовалось для сортировки 11 уровней.\n(Ошибок не найдено.)\n"));
  CONSOLE_IN_UTF8 = true;
  EXPECT_EQ(console_of_exit([] { JUMP_OUT(); }, HIST_CLEAN),
            "\nСтатистика использования памяти: 1 имя, 22 перекрёстные ссылки, 100+21 байт;\n"
            "потребовалось для разбора 3 кусочка, 1 текст, 112 лексем, 2 уровня;\n"
            "потребовалось для сортировки 11 уровней.\n(Ошибок не найдено.)\n");
}

// Each classic text with a typo: kept on the classic console, corrected on
// a UTF-8 one, wherever the text is printed from.
TEST_F(WordingTest, TyposAreCorrectedOnAUtf8ConsoleOnly) {
  const struct {
    const char* classic;
    const char* corrected;
  } cases[] = {
      {". (файл имзенений ", ". (файл изменений "},
      {"! Ни где не определён: <", "! Нигде не определён: <"},
      {"! Ни где не используется: <", "! Нигде не используется: <"},
      {"! Строка входного файла слишком длиная", "! Строка входного файла слишком длинная"},
      {"лексем/такстов/кусочков", "лексем/текстов/кусочков"},
      {"! Имена разделов не совместимы", "! Имена разделов несовместимы"},
      {"! QEV файл закончился до того, как завершились изменения",
       "! QEV-файл закончился до того, как завершились изменения"},
      {"! Лишняя }", "! Лишняя }"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.classic);
    CONSOLE_IN_UTF8 = false;
    EXPECT_EQ(capture_console([&] { CONSOLE_TEXT(c.classic); }), cp866(c.classic));
    CONSOLE_IN_UTF8 = true;
    EXPECT_EQ(capture_console([&] { CONSOLE_TEXT(c.classic); }), c.corrected);
  }
  // A location on a change-file line, as the error display shows it.
  CHANGING = true;
  LINE = 4;
  LIMIT = 0;
  EXPECT_EQ(capture_console([] { ERROR(); }), ". (файл изменений Строка.4)\n\n ");
}

// The count of unmatched lines of a change file carries its verb along.
TEST_F(WordingTest, UnmatchedLinesAgreeWithTheirVerb) {
  CONSOLE_IN_UTF8 = true;
  EXPECT_EQ(capture_console([] { CONSOLE_COUNT(1, NOUN_UNMATCHED_LINES); }),
            "1 предыдущая строка не соответствует строкам QEV-файла");
  EXPECT_EQ(capture_console([] { CONSOLE_COUNT(3, NOUN_UNMATCHED_LINES); }),
            "3 предыдущие строки не соответствуют строкам QEV-файла");
  EXPECT_EQ(capture_console([] { CONSOLE_COUNT(12, NOUN_UNMATCHED_LINES); }),
            "12 предыдущих строк не соответствуют строкам QEV-файла");
  CONSOLE_IN_UTF8 = false;
  EXPECT_EQ(capture_console([] { CONSOLE_COUNT(1, NOUN_UNMATCHED_LINES); }),
            cp866("1 предыдущих строк не соответствуют стокам QEV-файла"));
}

}  // namespace
