// The capacity checks of the translation: each store is guarded at fixed
// points by the headroom the next step may use, exactly at these limits,
// and the fatal report names the stores and shows the high-water marks.
#include "translate/translate_harness.h"

namespace {

using namespace translate_harness;

class Capacity : public TranslateTest {
 protected:
  std::string console_path() const { return dir + "/console.txt"; }
  std::string console() const { return read_file(console_path()); }

  // Moves the first free token to t: the tokens skipped become a filler
  // text of their own, so the texts made so far keep their ends, and the
  // open text starts empty at t.
  static void tokens_at(int t) {
    if (t == TOK_PTR) return;
    TOK_PTR = t;
    FREEZE_TEXT();
  }
  // Moves the open text to number n (after tokens_at).
  static void texts_at(int n) {
    TOK_START[n] = TOK_START[TEXT_PTR];
    TEXT_PTR = n;
  }
  static std::string overflow(const char* word) {
    return cp("! Простите, вместимость ") + cp(word) + cp(" превышена");
  }
};

// ---------------------------------------------------------------- reduction steps

// Two simple scraps: the first step joins them (two tokens), the second
// step finds nothing to do. The check before each step asks for room for
// eight tokens and four texts.
void two_simples() {
  APP('a');
  APP_SCRAP(CAT_SIMPLE);
  APP('b');
  APP_SCRAP(CAT_SIMPLE);
}

TEST_F(Capacity, ReductionStepStartingAt29992TokensGoesOn) {
  two_simples();
  tokens_at(29990);  // the second step starts at 29992
  int p = TRANSLATE();
  EXPECT_EQ(dump_text(p), "[a][b]");
  EXPECT_EQ(TOK_PTR, 29992);
}

TEST_F(Capacity, ReductionStepStartingAt29993TokensStops) {
  two_simples();
  tokens_at(29991);  // the second step starts at 29993
  std::string path = console_path();
  EXPECT_EXIT(
      {
        console_to(path);
        TRANSLATE();
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_NE(console().find(overflow("лексем/текстов")), std::string::npos);
  // The high-water mark was brought up to date before the report.
  EXPECT_NE(console().find(cp(" 29993 лексем")), std::string::npos);
}

// A lone semicolon reduces twice without appending a token (to a
// terminator, then to a statement): every step starts at the same count.
TEST_F(Capacity, StepsWithoutNewTokensAt29992GoOn) {
  APP('a');
  APP_SCRAP(CAT_SEMICOLON);
  tokens_at(29992);
  EXPECT_EQ(dump_text(TRANSLATE()), "a");
  EXPECT_EQ(dump_scrap(1), "stmt:a");
  EXPECT_EQ(TOK_PTR, 29992);
}

TEST_F(Capacity, FirstStepAt29993Stops) {
  APP('a');
  APP_SCRAP(CAT_SEMICOLON);
  tokens_at(29993);
  std::string path = console_path();
  EXPECT_EXIT(
      {
        console_to(path);
        TRANSLATE();
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_NE(console().find(overflow("лексем/текстов")), std::string::npos);
}

TEST_F(Capacity, ReductionStepsAtTheTextLimit) {
  two_simples();
  texts_at(1995);  // the first step makes text 1995, the second starts at 1996
  int p = TRANSLATE();
  EXPECT_EQ(dump_text(p), "[a][b]");
  EXPECT_EQ(TEXT_PTR, 1996);

  INIT_TOKENS_AND_SCRAPS();
  two_simples();
  texts_at(1996);
  std::string path = console_path();
  EXPECT_EXIT(
      {
        console_to(path);
        TRANSLATE();
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_NE(console().find(overflow("лексем/текстов")), std::string::npos);
  EXPECT_NE(console().find(cp(" 1997 текстов")), std::string::npos);
}

// The final combination checks for six free tokens after each scrap it
// joins. Two leftover scraps, a statement and a math scrap: one token for
// the first, four (blank, "$", reference, "$") for the second.
void statement_and_math() {
  APP('a');
  APP_SCRAP(CAT_STATEMENT);
  APP('b');
  APP_SCRAP(CAT_MATH);
}

TEST_F(Capacity, FinalCombinationJustFits) {
  statement_and_math();
  tokens_at(29989);
  int p = TRANSLATE();
  EXPECT_EQ(dump_text(p), "[a] $[b]$");
  EXPECT_EQ(TOK_PTR, 29994);
}

TEST_F(Capacity, FinalCombinationStopsOneTokenLater) {
  statement_and_math();
  tokens_at(29990);
  std::string path = console_path();
  EXPECT_EXIT(
      {
        console_to(path);
        TRANSLATE();
      },
      ::testing::ExitedWithCode(3), "");
  std::string out = console();
  EXPECT_NE(out.find(overflow("лексем")), std::string::npos) << cp866_to_utf8(out);
  EXPECT_EQ(out.find(overflow("лексем/текстов")), std::string::npos) << cp866_to_utf8(out);
}

// After a piece of Pascal text, and at the end of a code part, two free
// tokens are asked for before the final cancel or force is appended. The
// string 'a' takes nine tokens; started at 29989 it leaves that room and
// the reduction step's check is the one that stops; started at 29990 it
// does not.
struct EndLimit {
  const char* what;
  bool code_part;
  int start;
  const char* word;
};

void PrintTo(const EndLimit& c, std::ostream* os) { *os << c.what; }

class EndCapacity : public Capacity, public ::testing::WithParamInterface<EndLimit> {};

TEST_P(EndCapacity, ChecksTheRoomForTheFinalToken) {
  const EndLimit& c = GetParam();
  tokens_at(c.start);
  std::string path = console_path();
  std::string doc = doc_path();
  EXPECT_EXIT(
      {
        console_to(path);
        if (c.code_part) {
          source("'a'");
          NEXT_CONTROL = GET_NEXT();
          OUTER_PARSE();
          PAV_OPEN(file_name(doc));
          OUT_PTR = 0;
          FINISH_PASCAL();
        } else {
          source("'a'| more");
          GET_LINE();
          NEXT_CONTROL = '|';
          PASCAL_TRANSLATE();
        }
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(3), "");
  std::string out = console();
  EXPECT_NE(out.find(overflow(c.word)), std::string::npos) << cp866_to_utf8(out);
  // Only the words asked for: "лексем" alone is not part of the other.
  if (std::string(c.word) == "лексем") {
    EXPECT_EQ(out.find(overflow("лексем/текстов")), std::string::npos) << cp866_to_utf8(out);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Limits, EndCapacity,
    ::testing::Values(EndLimit{"inline29989", false, 29989, "лексем/текстов"},
                      EndLimit{"inline29990", false, 29990, "лексем"},
                      EndLimit{"code29989", true, 29989, "лексем/текстов"},
                      EndLimit{"code29990", true, 29990, "лексем"}));

// ---------------------------------------------------------------- scrap builder

struct BuilderLimit {
  const char* what;
  int scrap_ptr, tok_ptr, text_ptr;
  bool stops;
  const char* mark;  // the high-water mark the statistics show
};

void PrintTo(const BuilderLimit& c, std::ostream* os) { *os << c.what; }

class BuilderCapacity : public Capacity, public ::testing::WithParamInterface<BuilderLimit> {};

// Before each token the builder asks for room for four scraps, six tokens
// and four texts, whether or not the token needs it.
TEST_P(BuilderCapacity, ChecksTheRoomBeforeEachToken) {
  const BuilderLimit& c = GetParam();
  SCRAP_PTR = c.scrap_ptr;
  tokens_at(c.tok_ptr);
  texts_at(c.text_ptr);
  if (!c.stops) {
    parse("x");
    EXPECT_EQ(SCRAP_PTR, c.scrap_ptr + 1);
    EXPECT_EQ(dump_scrap(SCRAP_PTR), "simple:<id:x>");
    return;
  }
  std::string path = console_path();
  EXPECT_EXIT(
      {
        console_to(path);
        parse("x");
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_NE(console().find(overflow("кусочков/лексем/текстов")), std::string::npos);
  EXPECT_NE(console().find(cp(c.mark)), std::string::npos) << cp866_to_utf8(console());
}

INSTANTIATE_TEST_SUITE_P(
    Limits, BuilderCapacity,
    ::testing::Values(
        BuilderLimit{"scraps996", 996, 1, 1, false, ""},
        BuilderLimit{"scraps997", 997, 1, 1, true, "разбора 997 кусочков"},
        BuilderLimit{"tokens29994", 0, 29994, 1, false, ""},
        BuilderLimit{"tokens29995", 0, 29995, 1, true, " 29995 лексем"},
        BuilderLimit{"texts1996", 0, 1, 1996, false, ""},
        BuilderLimit{"texts1997", 0, 1, 1997, true, " 1997 текстов"}));

// A procedure word appends seven tokens after a check that reserved six;
// the next check stops the run.
TEST_F(Capacity, ProcedureWordMayPassTheTokenLimitByOne) {
  tokens_at(29994);
  std::string path = console_path();
  EXPECT_EXIT(
      {
        console_to(path);
        parse("procedure p");
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_NE(console().find(overflow("кусочков/лексем/текстов")), std::string::npos);
  EXPECT_NE(console().find(cp(" 30001 лексем")), std::string::npos) << cp866_to_utf8(console());
}

// Characters of a string are guarded one by one.
TEST_F(Capacity, StringCharactersAreGuardedOneByOne) {
  tokens_at(29994);  // "\.{" and the escape of the quote: 29998
  std::string path = console_path();
  EXPECT_EXIT(
      {
        console_to(path);
        parse("'ab'");
      },
      ::testing::ExitedWithCode(3), "");
  std::string out = console();
  EXPECT_NE(out.find(overflow("лексем")), std::string::npos);
  EXPECT_EQ(out.find(overflow("кусочков/лексем/текстов")), std::string::npos);
}

// ---------------------------------------------------------------- comments

struct CommentLimit {
  const char* what;
  int scrap_ptr, tok_ptr, text_ptr;
  bool comment_stops;
};

void PrintTo(const CommentLimit& c, std::ostream* os) { *os << c.what; }

class CommentCapacity : public Capacity, public ::testing::WithParamInterface<CommentLimit> {};

// A comment asks for room for seven tokens, three texts and one scrap.
// When that room is there the comment is copied, and the check of the next
// token (which asks for more) is the one that stops the run.
TEST_P(CommentCapacity, ChecksTheRoomBeforeEachComment) {
  const CommentLimit& c = GetParam();
  SCRAP_PTR = c.scrap_ptr;
  tokens_at(c.tok_ptr);
  texts_at(c.text_ptr);
  std::string path = console_path();
  EXPECT_EXIT(
      {
        console_to(path);
        source("{c}");
        NEXT_CONTROL = GET_NEXT();
        OUTER_PARSE();
      },
      ::testing::ExitedWithCode(3), "");
  std::string out = console();
  bool comment_word = out.find(overflow("лексем/такстов/кусочков")) != std::string::npos;
  bool token_word = out.find(overflow("кусочков/лексем/текстов")) != std::string::npos;
  EXPECT_EQ(comment_word, c.comment_stops) << cp866_to_utf8(out);
  EXPECT_EQ(token_word, !c.comment_stops) << cp866_to_utf8(out);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, CommentCapacity,
    ::testing::Values(CommentLimit{"tokens29993", 0, 29993, 1, false},
                      CommentLimit{"tokens29994", 0, 29994, 1, true},
                      CommentLimit{"texts1997", 0, 1, 1997, false},
                      CommentLimit{"texts1998", 0, 1, 1998, true},
                      CommentLimit{"scraps999", 999, 1, 1, false},
                      CommentLimit{"scraps1000", 1000, 1, 1, true}));

// A comment that ends exactly at the token limit: its characters fit the
// guarded appends, then the closing force and the two references of the
// attachment take the counter to MAX_TOKS + 2, still inside the token
// memory; the next check stops the run and the statistics show it.
TEST_F(Capacity, CommentEndingAtTheTokenLimit) {
  tokens_at(29992);
  std::string path = console_path();
  EXPECT_EXIT(
      {
        console_to(path);
        source(";{ab}");
        NEXT_CONTROL = GET_NEXT();
        OUTER_PARSE();
      },
      ::testing::ExitedWithCode(3), "");
  std::string out = console();
  EXPECT_NE(out.find(overflow("кусочков/лексем/текстов")), std::string::npos)
      << cp866_to_utf8(out);
  EXPECT_NE(out.find(cp(" 30002 лексем")), std::string::npos) << cp866_to_utf8(out);
}

// ---------------------------------------------------------------- writer

// Texts nested 199 deep (200 levels with the writer's own text) are
// written; one more level overflows the stack.
void chain(int depth) {
  APP('x');
  FREEZE_TEXT();
  for (int i = 1; i < depth; ++i) {
    APP(TEXT_FLAG + TEXT_PTR - 1);
    FREEZE_TEXT();
  }
}

TEST_F(Capacity, OutputStackHoldsTwoHundredLevels) {
  chain(199);
  EXPECT_EQ(render(TEXT_PTR - 1, OUTER_MODE), "x");
  EXPECT_EQ(MAX_STACK_PTR, 200);
}

TEST_F(Capacity, OutputStackOverflow) {
  chain(200);
  std::string path = console_path();
  EXPECT_EXIT(
      {
        console_to(path);
        render(TEXT_PTR - 1, OUTER_MODE);
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_NE(console().find(overflow("стека")), std::string::npos);
  EXPECT_NE(console().find(cp(" 200 уровней")), std::string::npos);
}

// Pascal text inside a module name is collected after the current line:
// an "@" pair needs j <= 546, another character j <= 547. With a full
// input line (LIMIT = 149) collecting starts at j = 150.
struct NameBufferCase {
  const char* what;
  std::string name;
  bool stops;
  const char* pav;
};

void PrintTo(const NameBufferCase& c, std::ostream* os) { *os << c.what; }

class NameBuffer : public Capacity, public ::testing::WithParamInterface<NameBufferCase> {};

TEST_P(NameBuffer, PascalTextInANameFitsAfterTheLine) {
  const NameBufferCase& c = GetParam();
  ASSERT_LE(c.name.size(), 400u);
  for (int k = 0; k < 149; ++k) BUFFER[k] = ' ';
  LIMIT = 149;
  LOC = 150;
  int p = module_name(c.name);
  if (!c.stops) {
    EXPECT_EQ(render(text({MODULE_FLAG + p}), OUTER_MODE), c.pav);
    EXPECT_EQ(LIMIT, 149);
    EXPECT_EQ(LOC, 150);
    return;
  }
  std::string path = console_path();
  EXPECT_EXIT(
      {
        console_to(path);
        render(text({MODULE_FLAG + p}), OUTER_MODE);
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_NE(console().find(overflow("буфера")), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, NameBuffer,
    ::testing::Values(
        // 398 characters: the last one stored when j = 547.
        NameBufferCase{"chars398", "|" + std::string(397, ' ') + "x|", false, "\\X0:\\|x\\X"},
        NameBufferCase{"chars399", "|" + std::string(398, ' ') + "x", true, ""},
        // an "@" pair stored when j = 546 fits, at j = 547 it does not.
        NameBufferCase{"pairAt546", "|" + std::string(396, ' ') + "@,|", false, "\\X0:$\\,$\\X"},
        NameBufferCase{"pairAt547", "|" + std::string(397, ' ') + "@,", true, ""}));

}  // namespace
