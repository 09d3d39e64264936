// The transliteration table and its case rule, worked out by hand from
// ICAO Doc 9303: every Russian letter once, capitals alone and in runs.
#include <gtest/gtest.h>

#include "encoding/encoding.h"
#include "program/program.h"

namespace {

std::string latin(const char* utf8) { return program::transliterate(encoding::utf8_to_cp866(utf8)); }

TEST(Transliteration, EveryLetter) {
  EXPECT_EQ(latin("абвгдеёжзийклмнопрстуфхцчшщъыьэюя"),
            "abvgdeezhziiklmnoprstufkhtschshshchieyeiuia");
  EXPECT_EQ(latin("Итог_2"), "Itog_2");  // underscores are the renaming's business, digits stay
}

TEST(Transliteration, CapitalsKeepTheirCase) {
  struct {
    const char* russian;
    const char* latin;
  } const cases[] = {
      {"Жук", "Zhuk"},     // a capital before a small letter: one capital
      {"ЖУК", "ZHUK"},     // in a run of capitals: all of them
      {"ЩИ", "SHCHI"},
      {"Щ", "Shch"},       // a lone capital
      {"объЁм", "obieEm"},
      {"ТЮ", "TIU"},       // the last letter of a run of capitals
      {"ЧасТЬ", "ChasT"},  // Ь writes nothing, in either case
      {"xЯ", "xIa"},       // after a small Latin letter: one capital
  };
  for (const auto& c : cases) EXPECT_EQ(latin(c.russian), c.latin) << c.russian;
}

TEST(Transliteration, AResultMustBeginWithALetter) {
  EXPECT_EQ(latin("ь1"), "x1");
  EXPECT_EQ(latin("Ь"), "x");
}

TEST(Transliteration, NoLatinForOtherCharacters) {
  EXPECT_EQ(latin("№1"), "");   // not a letter
  EXPECT_EQ(latin("Єва"), "");  // not a Russian letter
}

}  // namespace
