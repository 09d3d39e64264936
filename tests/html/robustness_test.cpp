// Hostile documents end cleanly with a whole page; reading and writing
// files, and the command line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "html/command_line.h"
#include "html/document.h"
#include "html/page.h"
#include "html/page_file.h"
#include "mathml_check.h"

namespace {

std::string repeat(std::string_view s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// A page is whole when it ends as a page does and no link marker is left.
void expect_whole_page(const std::string& page) {
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>"));
  EXPECT_TRUE(page.ends_with("</body>\n</html>\n"));
  EXPECT_EQ(page.find('\x01'), std::string::npos);
  EXPECT_EQ(page.find('\x02'), std::string::npos);
}

struct Hostile {
  const char* what;
  std::string document;
};

std::vector<Hostile> hostile_documents() {
  const std::string head = "\\input rqevmac\n\\M1. ";
  return {
      {"open braces", head + repeat("{", 200000) + "x\n\\fi\n"},
      {"close braces", head + repeat("}", 200000) + "\n\\fi\n"},
      {"unbalanced dollars", head + repeat("$a", 100001) + "\n\\fi\n"},
      {"a 1 MB line", head + repeat("abcdefgh", 131072) + "\n\\fi\n"},
      {"a 1 MB line of specials", head + repeat("{$\\|", 262144)},
      {"unterminated module name", head + "\\X1:never ends " + repeat("x ", 1000)},
      {"unterminated string", head + "\\.{" + repeat("a", 1000) + "\n\n\\M2. next\n\\fi\n"},
      {"unterminated comment in code", head + "\\P\\C{" + repeat("{", 5000)},
      {"macro using itself", "\\def\\x{\\x}\n\\M1. \\x\n\\fi\n"},
      {"macro defining itself", "\\def\\x{\\def\\x{\\x\\x}\\x\\x}\n\\M1. \\x\n\\fi\n"},
      {"macros doubling", "\\def\\a{\\b\\b}\\def\\b{\\c\\c}\\def\\c{\\d\\d}\\def\\d{\\e\\e}\\def\\e{\\f\\f}"
                          "\\def\\f{\\g\\g}\\def\\g{\\a\\a}\n\\M1. \\a\n\\fi\n"},
      {"runaway definition", "\\def\\x{" + repeat("y", 100) + "\n\\M1. still shown\n\\fi\n"},
      {"boxes in math in boxes", head + repeat("\\hbox{$", 50000)},
      {"accents on nothing", head + repeat("\\'", 1000)},
      {"a chain of commands, each the argument of the one before", head + repeat("\\hbox", 200000) + " x\n\\fi\n"},
      {"alignments nested in their cells", head + repeat("\\halign{#\\cr", 20000) + "\n\\fi\n"},
      {"scripts on scripts", head + "$x" + repeat("_1^2", 100000) + "$\n\\fi\n"},
      {"fences left open", head + "$" + repeat("\\left(", 50000) + "$\n\\fi\n"},
      {"index without entries' ends", "\\inx\n\\:" + repeat("\\:\\\\{", 1000)},
      {"module numbers too large", "\\M99999999999. x\\X99999999999:y\\X\\U99999999999.\n\\fi\n"},
      {"frame tokens inside groups", head + "{\\it a \\fi \\M2. {\\bf b\\P c\\par\\inx\\:\\fin\\:\\con"},
      {"font switch after a code part", head + "\\P\\|x\\par\n\\it after \\C{x}\n\\fi\n\\M2. \\bf y\n\\fi\n"},
      {"empty", ""},
  };
}

TEST(Hostile, DocumentsEndWithAWholePage) {
  for (const Hostile& h : hostile_documents()) {
    SCOPED_TRACE(h.what);
    const std::string page = html::render_page(html::document_text(h.document));
    expect_whole_page(page);
    EXPECT_EQ(html_check::mathml_fault(page), "");
  }
}

TEST(Hostile, FrameOutlivesAnUnclosedGroup) {
  // a brace left open in module 1 neither swallows module 2 nor unbalances
  // the html
  const std::string page = html::render_page("\\M1. {\\it open\n\\fi\n\\M2. next\n\\fi\n");
  EXPECT_NE(page.find("<i>open </i></p>"), std::string::npos);
  EXPECT_NE(page.find("id=\"m2\""), std::string::npos);
}

TEST(Hostile, RunawayDefinitionLeavesTheModules) {
  const std::string page = html::render_page("\\def\\x{y\n\\M1. still shown\n\\fi\n");
  EXPECT_NE(page.find("still shown"), std::string::npos);
}

TEST(Hostile, OneAnchorPerModuleNumber) {
  const std::string page = html::render_page("\\M1. a\n\\fi\n\\M1. b\n\\fi\n");
  size_t first = page.find("id=\"m1\"");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(page.find("id=\"m1\"", first + 1), std::string::npos);
}

TEST(Hostile, ModuleHeadInsideALine) {
  // module 2 begins after "\fi" on the same line and is named before it:
  // the link to it and its line in the contents are there all the same,
  // and the page is written once
  const std::string page =
      html::render_page("\\M1. see \\X2:Name\\X.\n\\fi \\N2. Title.\n\\fi\n");
  EXPECT_NE(page.find("\u27E8<a href=\"#m2\">Name</a> <span class=\"mnum\"><a href=\"#m2\">2</a></span>"),
            std::string::npos);
  EXPECT_NE(page.find("<li><a href=\"#m2\"><span class=\"num\">2</span> Title</a></li>"), std::string::npos);
  EXPECT_NE(page.find("<a href=\"#contents\">"), std::string::npos);
  EXPECT_EQ(page.find("<!DOCTYPE", 1), std::string::npos);
}

TEST(DocumentText, Encodings) {
  // "Слово" in code page 866 and in UTF-8 (with and without the byte-order
  // mark) read the same
  const std::string cp866 = "\x91\xAB\xAE\xA2\xAE";
  EXPECT_EQ(html::document_text(cp866), "Слово");
  EXPECT_EQ(html::document_text("Слово"), "Слово");
  EXPECT_EQ(html::document_text("\xEF\xBB\xBFСлово"), "Слово");
}

TEST(DocumentText, ControlCharactersBecomeBlanks) {
  EXPECT_EQ(html::document_text(std::string("a\0b\x1b" "c\x7f", 6)), "a b c ");
  EXPECT_EQ(html::document_text("a\r\nb\tc\rd"), "a\nb\tc d");
}

TEST(DocumentText, BrokenUtf8) {
  // valid UTF-8 with Cyrillic, then a stray continuation byte: not UTF-8 as
  // a whole, so the bytes are read as code page 866
  EXPECT_EQ(html::document_text("\xD0\xAF\x80"), "╨пА");
}

TEST(CommandLine, Forms) {
  struct Row {
    std::vector<const char*> args;
    html::CommandLine::Action action;
    std::string document, page;
  };
  using A = html::CommandLine::Action;
  const Row rows[] = {
      {{"demo"}, A::render, "demo.pav", "demo.html"},
      {{"demo.pav"}, A::render, "demo.pav", "demo.html"},
      {{"dir.v2/demo"}, A::render, "dir.v2/demo.pav", "dir.v2/demo.html"},
      {{"demo.tex", "out.htm"}, A::render, "demo.tex", "out.htm"},
      {{"--", "-odd"}, A::render, "-odd.pav", "-odd.html"},
      {{"--help", "x"}, A::help, "", ""},
      {{"--version"}, A::version, "", ""},
      {{}, A::usage_error, "", ""},
      {{"a", "b", "c"}, A::usage_error, "", ""},
      {{"--bogus", "a"}, A::usage_error, "", ""},
  };
  for (const Row& r : rows) {
    std::vector<const char*> argv{"rivizi-html"};
    argv.insert(argv.end(), r.args.begin(), r.args.end());
    html::CommandLine c = html::parse_command_line(static_cast<int>(argv.size()), argv.data());
    SCOPED_TRACE(argv.size() > 1 ? argv[1] : "(none)");
    EXPECT_EQ(c.action, r.action);
    EXPECT_EQ(c.document, r.document);
    EXPECT_EQ(c.page, r.page);
  }
}

TEST(PageFile, WritesAndReplaces) {
  const std::string path = testing::TempDir() + "page_file_test_" + std::to_string(getpid()) + ".html";
  for (const char* page : {"one", "two"}) {
    html::PageFile file(path, {});
    ASSERT_TRUE(file.open());
    file.write(page);
    ASSERT_TRUE(file.commit());
  }
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(s.str(), "two");
  std::remove(path.c_str());
}

TEST(ReadDocument, CharactersAcrossBlocks) {
  // a line end CR LF (code page 866) and a two-byte letter (UTF-8) across
  // the 64 KiB mark, where a reader by blocks would cut them
  const std::string path = testing::TempDir() + "read_document_" + std::to_string(getpid()) + ".pav";
  const std::string a(65535, 'a');
  struct Row {
    std::string bytes, text;
  } rows[] = {{a + "\r\n\x91\xAB\xAE\xA2\xAE", a + "\nСлово"}, {a + "Я\r\n", a + "Я\n"}};
  for (const Row& r : rows) {
    std::ofstream(path, std::ios::binary) << r.bytes;
    html::Text text;
    ASSERT_TRUE(html::read_document(path, text));
    EXPECT_EQ(std::string_view(text), r.text);
  }
  std::remove(path.c_str());
  html::Text text;
  EXPECT_FALSE(html::read_document(path, text));
}

TEST(ReadDocument, FromAPipe) {
  // read whole before it is converted, in more than one block
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const std::string line = "\x91\xAB\xAE\xA2\xAE \xE1\xAB\xAE\xA2\xAE\n";  // code page 866
  const size_t lines = 20000;  // 240 KB: more than a pipe holds, and than the first room
  std::thread writer([&] {
    for (size_t i = 0; i < lines; ++i)
      if (write(ends[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) break;
    close(ends[1]);
  });
  html::Text text;
  const bool read = html::read_document("/dev/fd/" + std::to_string(ends[0]), text);
  writer.join();
  close(ends[0]);
  ASSERT_TRUE(read);
  EXPECT_EQ(std::string_view(text), repeat("Слово слово\n", lines));
}

TEST(PageFile, FailsInAMissingFolder) {
  html::PageFile file("/nonexistent-folder-for-a-test/page.html", {});
  EXPECT_FALSE(file.open());
}

}  // namespace

namespace {

TEST(Bounds, ExpansionThatDoublesIsCutWithTheOutputBounded) {
  // every expansion doubles a run of a thousand letters: the budget counts
  // their bytes, so the page stays a small multiple of document and allowance
  const std::string doc = "\\def\\y{" + repeat("abcdefgh", 125) + "\\y\\y}\n\\M1. \\y\n\\fi\n\\M2. after\n\\fi\n";
  html::PageOptions options;
  options.expansion_allowance = 100'000;
  html::PageReport report;
  const std::string page = html::render_page(doc, options, &report);
  expect_whole_page(page);
  EXPECT_TRUE(report.cut);
  EXPECT_LT(page.size(), 20 * (doc.size() + options.expansion_allowance));
  EXPECT_NE(page.find("<p class=\"cut\">"), std::string::npos);
  EXPECT_EQ(page.find("> after</p>"), std::string::npos);  // cut where the budget ran out
}

TEST(Bounds, ParametersDoublingAreCut) {
  const std::string doc = "\\def\\dbl#1{\\dbl{#1#1}}\n\\M1. \\dbl{" + repeat("x", 100) + "}\n\\fi\n";
  html::PageReport report;
  expect_whole_page(html::render_page(doc, {}, &report));
  EXPECT_TRUE(report.cut);
}

TEST(Bounds, OrdinaryMacrosAreNotCut) {
  html::PageReport report;
  std::string doc = "\\def\\PS{{\\sc Pascal-S}}\n";
  for (int n = 1; n <= 2000; ++n) doc += "\\M" + std::to_string(n) + ". \\PS\\ и \\PS.\n\\fi\n";
  html::render_page(doc, {}, &report);
  EXPECT_FALSE(report.cut);
  EXPECT_EQ(report.modules, 2000);
}

TEST(Bounds, AMillionFontSwitchesInOneParagraph) {
  // each switch pushes its closing tag; the paragraph closes them all, in
  // reverse order, in linear time
  const std::string page = html::render_page("\\M1. " + repeat("\\it a\\bf b", 500000) + "\n\\fi\n");
  expect_whole_page(page);
  EXPECT_NE(page.find(repeat("</b></i>", 4) + "</p>"), std::string::npos);
}

TEST(Report, UnknownControlSequencesCountedWithTheirModules) {
  html::PageReport report;
  html::render_page("\\foo\n\\M1. \\foo \\bar\n\\fi\n\\M2. \\foo\n\\fi\n", {}, &report);
  EXPECT_EQ(report.unknown.total(), 4u);
  const auto entries = report.unknown.entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "foo");
  EXPECT_EQ(entries[0].count, 3u);
  EXPECT_EQ(entries[0].modules, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(entries[1].name, "bar");
  EXPECT_EQ(entries[1].modules, (std::vector<int>{1}));
}

TEST(Report, UnknownControlSequencesCountedAsOftenAsShown) {
  // a heading shows in the contents too; typewriter text shows its commands
  html::PageReport report;
  html::render_page("\\N1.  A \\baz\\ title. \\.{\\qux}\n\\fi\n", {}, &report);
  const auto entries = report.unknown.entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "baz");
  EXPECT_EQ(entries[0].count, 2u);
  EXPECT_EQ(entries[1].name, "qux");
  EXPECT_EQ(entries[1].count, 1u);
}

TEST(Report, AFileThePageCannotReadIsNotedNotShown) {
  html::PageReport report;
  const std::string page = html::render_page("\\input rqevmac\n\\input extras\n\\M1. x\n\\fi\n", {}, &report);
  EXPECT_EQ(page.find("extras"), std::string::npos);
  const auto entries = report.unknown.entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "input extras");
  EXPECT_EQ(entries[0].modules, (std::vector<int>{0}));
}

TEST(Report, DocumentWithoutModules) {
  for (const char* doc : {"", "\\input rqevmac\n", "\\input rqevmac\n\\inx\n\\fin\n\\con\n"}) {
    html::PageReport report;
    expect_whole_page(html::render_page(doc, {}, &report));
    EXPECT_EQ(report.modules, 0) << doc;
  }
}

TEST(Page, DefinitionsInARowShareOneBox) {
  const std::string page = html::render_page(
      "\\M1. x\n\\Y\\P\\D \\37$\\\\{a}\\S1$\\par\n\\Y\\P\\D \\37$\\\\{b}\\S2$\\par\n\\Y\\P\\&{begin}\\par\n\\fi\n");
  size_t boxes = 0;
  for (size_t at = page.find("<div class=\"code\">"); at != std::string::npos;
       at = page.find("<div class=\"code\">", at + 1))
    ++boxes;
  EXPECT_EQ(boxes, 2u);  // the two definitions, then the code
}

}  // namespace
