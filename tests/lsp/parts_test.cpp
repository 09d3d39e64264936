// The server's parts on their own: the reading of a console's messages,
// the conversions between the protocol's columns (UTF-16 units) and the
// engine's (characters), edits of ranges, and file URIs.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "lsp/analysis.h"
#include "lsp/text.h"
#include "lsp/uri.h"

namespace {

TEST(Console, MessagesAreReadWithTheirPlaces) {
  // As a UTF-8 console shows them: banner and progress lines between.
  const std::string console =
      "Это RIVIZI, версия 0.9\n*1*3\n"
      "! Лишняя @>. (Строка.14)\n@ Ещё. Лишний код @\n                   > тут. \n"
      "! Нигде не определён: <Нет такого>\n"
      "! Запись файла изменений не соответствует входному файлу. (файл изменений Строка.2)\nнет\n    \n"
      "! Строку нужно разорвать (строка выходного файла 7):\n! not a message but the line shown\n"
      "! Простите, вместимость имён превышена. (Строка.3)\nabc\n   \n";
  const std::vector<lsp::ConsoleMessage> m = lsp::parse_console(console);
  struct Want {
    const char* text;
    bool located, change;
    int line, column;
    bool warning;
    const char* module_name;
  } want[] = {
      {"Лишняя @>", true, false, 14, 19, false, ""},
      {"Нигде не определён: <Нет такого>", false, false, 0, 0, true, "Нет такого"},
      {"Запись файла изменений не соответствует входному файлу", true, true, 2, 3, false, ""},
      {"Строку нужно разорвать (строка выходного файла 7):", false, false, 0, 0, true, ""},
      {"Простите, вместимость имён превышена", true, false, 3, 3, false, ""},
  };
  ASSERT_EQ(m.size(), std::size(want));
  for (size_t k = 0; k < m.size(); ++k) {
    SCOPED_TRACE(want[k].text);
    EXPECT_EQ(m[k].text, want[k].text);
    EXPECT_EQ(m[k].located, want[k].located);
    EXPECT_EQ(m[k].change, want[k].change);
    EXPECT_EQ(m[k].line, want[k].line);
    EXPECT_EQ(m[k].column, want[k].column);
    EXPECT_EQ(m[k].warning, want[k].warning);
    EXPECT_EQ(m[k].module_name, want[k].module_name);
  }
}

TEST(Analysis, IdentifiersInTheDocumentationOfTheModulesTheIndexListsThemIn) {
  // Modules 1 and 2 begin on lines 2 and 4; the index lists x in module 1,
  // y in both, z nowhere.
  const nlohmann::json program = {{"sightings", "0 0 1 2 0 2 1 0 0 0 2 4 0 4 1 0 "}, {"names", nlohmann::json::array()}};
  const nlohmann::json document = {{"cited", {{"x", {1}}, {"y", {1, 2}}}}};
  lsp::Analysis a(&document, &program);
  a.add_documentation_uses(
      "Вступление |x|.\n"
      "@ Про |x| и |y|, |@!x| и |z|.\n"
      "@p x := 1; { |x| }\n"
      "@ Снова |x| и |y|.\n",
      nullptr);
  struct Want {
    const char* name;
    int line, from, to;
  } want[] = {{"x", 2, 7, 8}, {"y", 2, 13, 14}, {"x", 2, 20, 21}, {"y", 4, 15, 16}};
  std::vector<const lsp::Sighting*> got;
  for (const char* name : {"x", "y", "z"})
    for (const lsp::Sighting* s : a.identifier_sightings(name)) got.push_back(s);
  std::sort(got.begin(), got.end(), [](auto* p, auto* q) {
    return std::pair(p->place.line, p->place.column) < std::pair(q->place.line, q->place.column);
  });
  ASSERT_EQ(got.size(), std::size(want));
  for (size_t k = 0; k < got.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(got[k]->name, want[k].name);
    EXPECT_EQ(got[k]->kind, lsp::SightingKind::identifier);
    EXPECT_EQ(got[k]->place.line, want[k].line);
    EXPECT_EQ(got[k]->place.column, want[k].from);
    EXPECT_EQ(got[k]->place.end_line, want[k].line);
    EXPECT_EQ(got[k]->place.end_column, want[k].to);
    EXPECT_EQ(a.at(false, want[k].line, want[k].from), got[k]);
  }
}

TEST(Text, ColumnsInUtf16UnitsAndInCharacters) {
  // "я" is one unit, "𝄞" (outside the basic plane) two, a broken byte one.
  const lsp::Text t("ab\nя𝄞x\n\xFFz\r\nlast");
  struct Case {
    int line, characters, units;
  } cases[] = {
      {0, 0, 0}, {0, 2, 2}, {0, 9, 2},  // clamped to the line
      {1, 1, 1}, {1, 2, 3}, {1, 3, 4},  {2, 1, 1}, {2, 2, 2}, {2, 3, 2},  // "\r" is no part of the line
      {3, 4, 4}, {7, 1, 0},                                               // no such line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "line " << c.line << ", " << c.characters << " characters");
    EXPECT_EQ(t.utf16_column(c.line, c.characters), c.units);
    if (c.line < t.line_count() && c.characters <= t.character_column(c.line, 1 << 20)) {
      EXPECT_EQ(t.character_column(c.line, c.units), c.characters);
    }
  }
  EXPECT_EQ(t.line_count(), 4);
  EXPECT_EQ(t.line(2), "\xFFz");
}

TEST(Text, EditsOfRanges) {
  const lsp::Text t("первая\nвторая 𝄞 строка\nтретья");
  struct Case {
    int l1, c1, l2, c2;
    const char* text;
    const char* result;
  } cases[] = {
      {0, 0, 0, 6, "1", "1\nвторая 𝄞 строка\nтретья"},
      {1, 7, 1, 9, "", "первая\nвторая  строка\nтретья"},           // the two units of one character
      {0, 6, 1, 0, " ", "первая вторая 𝄞 строка\nтретья"},          // a line end joined
      {2, 6, 2, 6, "!\n", "первая\nвторая 𝄞 строка\nтретья!\n"},    // at the end
      {1, 99, 9, 0, "", "первая\nвторая 𝄞 строка"},                 // past the end: clamped
      {2, 0, 0, 6, "", "перваятретья"},                             // ends given in reverse
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    EXPECT_EQ(lsp::apply_change(t, true, c.l1, c.c1, c.l2, c.c2, c.text), c.result);
  }
  EXPECT_EQ(lsp::apply_change(t, false, 0, 0, 0, 0, "всё"), "всё");
}

TEST(Uri, FileNamesAndChangeFiles) {
  EXPECT_EQ(lsp::uri_to_path("file:///home/u/%D0%BF%D1%80%D0%BE%D0%B1%D0%B0%20x.qev"), "/home/u/проба x.qev");
  EXPECT_EQ(lsp::uri_to_path("file://host/a%2"), "/a%2");
  EXPECT_EQ(lsp::uri_to_path("file:///a%00b"), "");  // no NUL in a name
  EXPECT_EQ(lsp::uri_to_path("untitled:1"), "");
  EXPECT_EQ(lsp::path_to_uri("/home/u/проба x.qev"), "file:///home/u/%D0%BF%D1%80%D0%BE%D0%B1%D0%B0%20x.qev");
  EXPECT_EQ(lsp::change_file_uri("file:///a/PROG.QEV"), "file:///a/PROG.chg");
  EXPECT_EQ(lsp::change_file_uri("file:///a/prog"), "file:///a/prog.chg");
  EXPECT_TRUE(lsp::is_change_file_uri("file:///a/b.CHG"));
  EXPECT_FALSE(lsp::is_change_file_uri("file:///a/chg"));
}

}  // namespace
