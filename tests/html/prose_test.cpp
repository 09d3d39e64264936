// Documentation prose at the outer level of a module is copied in
// stretches of plain text (words, single blanks, line ends inside the
// paragraph, plain punctuation) instead of token by token.  Inside a group
// the same text goes token by token, and a group adds nothing of its own to
// the page: so each text must give the same paragraph in both places,
// whatever stands where a stretch has to end.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "html/page.h"

namespace {

// The first paragraph of module 1, whose documentation is body between
// two letters (so that no blanks gather across the braces of a group).
std::string paragraph_of(const std::string& body) {
  const std::string page = html::render_page("\\M1. x" + body + "x\n\\fi\n");
  const size_t start = page.find("<p>");
  const size_t end = page.find("</p>", start);
  if (start == std::string::npos || end == std::string::npos) return "(no paragraph)";
  return page.substr(start, end - start);
}

// What may stop a stretch of plain text, or may seem to and must not.
constexpr std::string_view kBreaks[] = {
    " ", "  ", "\t", " \t ", "\n", "\n  ", " \n", "\n\t", ",", ", ", " ,", ".", ":", ";", "(x)",
    "-", "--", "---", "- -", "-\n-", "-%c\n-", "`", "``", "'", "''", "<", "<<", ">>", "&", "\"",
    "%c\nx", "x%c\n y", "~", "$x$", "{\\it x}", "\\,", "\\ ", "\\\\{x}", "5", " 5 ", "Ж", "ё ",
    "?!", "[x]", "*", "/", "=", "#", "@", "^", "_", "|",
    // a line end or a blank before something that is not plain text
    "\n-", " -", "\n--", "\n\\,", " \\,", "\n%c\n", " %c\n", "\n%c\n-", "\n{x}", " {x}", "\n$x$",
    "\n~", " \\\\{x}", "\n\\\\{x}", "\n<<", " \"", "\n\t",
};

TEST(Prose, StretchesGiveWhatTokensGive) {
  // words of both scripts; a break at every offset around the sixteen
  // bytes the scan takes at a time
  const std::string words = "слово word слово, an слово. tail";
  for (std::string_view brk : kBreaks) {
    for (size_t at = 0; at <= words.size(); ++at) {
      if (at < words.size() && (static_cast<unsigned char>(words[at]) & 0xC0) == 0x80) continue;  // inside a letter
      std::string text = words;
      text.insert(at, brk);
      for (const std::string& body : {text, " " + text + " ", text + " " + text}) {
        SCOPED_TRACE(body);
        EXPECT_EQ(paragraph_of(body), paragraph_of("{" + body + "}"));
      }
    }
  }
}

TEST(Prose, LongStretchesGiveWhatTokensGive) {
  // the same past the sixty-four bytes the widest scan takes at a time:
  // a break at every offset of a stretch longer than two such blocks
  const std::string words =
      "слово word слово, an слово. tail и ещё слова: одно, два; three four five six seven eight nine ten";
  for (std::string_view brk : kBreaks) {
    for (size_t at = 0; at <= words.size(); ++at) {
      if (at < words.size() && (static_cast<unsigned char>(words[at]) & 0xC0) == 0x80) continue;
      std::string text = words;
      text.insert(at, brk);
      SCOPED_TRACE(text);
      EXPECT_EQ(paragraph_of(text), paragraph_of("{" + text + "}"));
    }
  }
}

TEST(Prose, StretchEndsAtTheEndOfTheDocument) {
  // no line end after the text: the stretch ends with the text itself
  for (std::string_view tail : {"word", "word ", "word,", "слово слово", "a\nb"}) {
    const std::string page = html::render_page("\\M1. " + std::string(tail));
    const std::string group = html::render_page("\\M1. {" + std::string(tail) + "}");
    EXPECT_EQ(page, group) << tail;
  }
}

}  // namespace
