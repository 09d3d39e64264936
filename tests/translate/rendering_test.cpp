// The writer of translations: names, formatting tokens in the two modes,
// break groups and cancels, marked characters, the mode of nested levels,
// and the module-name group with Pascal text typeset inside a name.
#include "translate/translate_harness.h"

namespace {

using namespace translate_harness;

constexpr int F = FMT_FORCE, BS = FMT_BREAK_SPACE, BF = FMT_BIG_FORCE, C = FMT_CANCEL,
              BC = FMT_BIG_CANCEL, IND = FMT_INDENT, OUT = FMT_OUTDENT, OPT = FMT_OPT_BREAK,
              BK = FMT_BACKUP, MARK = FMT_CYR_MARK;

struct RenderCase {
  std::vector<int> toks;
  const char* prefix;
  const char* pav;
};

class Rendering : public TranslateTest {
 protected:
  void check(int mode, const std::vector<RenderCase>& cases) {
    for (const RenderCase& c : cases) {
      SCOPED_TRACE(::testing::Message() << "expected \"" << c.pav << "\"");
      for (int t : c.toks) APP(t);
      FREEZE_TEXT();
      EXPECT_EQ(render(TEXT_PTR - 1, mode, c.prefix), c.pav);
    }
  }
};

TEST_F(Rendering, BreakGroupsAndCancelsInOuterMode) {
  check(OUTER_MODE,
        {
            // The strongest break of a run is written once and ends the line.
            {{'a', F, BS, BF, 'b'}, "", "a\\7\nb"},
            {{'a', F, ' ', BS, ' ', 'b'}, "", "a\\6\nb"},
            {{'a', BS, 'b'}, "", "a\\5\nb"},
            // A cancel after the run removes it.
            {{'a', F, BS, BF, C, 'b'}, "", "ab"},
            {{'a', F, C, ' ', 'b'}, "", "a b"},
            {{'a', F, BC, ' ', BK, ' ', 'b'}, "", "ab"},
            // A run that ends the translation leaves the line open.
            {{'a', F}, "", "a\\6"},
            // Right after "\Y\P" a run writes nothing at all.
            {{F, 'b'}, "\\Y\\P", "\\Y\\Pb"},
            {{BF, BS, 'b'}, "x\\Y\\P", "x\\Y\\Pb"},
            {{F, 'b'}, "Y\\P", "Y\\P\\6\nb"},
            {{F, 'b'}, "\\Y\\p", "\\Y\\p\\6\nb"},
            // Cancels on their own.
            {{'a', C, BK, BS, F, BF, 'b'}, "", "ab"},
            {{'a', C, IND, 'b'}, "", "a\\1b"},
            {{'a', C, ' ', 'b'}, "", "a b"},
            {{'a', BC, ' ', ' ', BS, BK, 'b'}, "", "ab"},
        });
}

TEST_F(Rendering, FormattingTokensInOuterMode) {
  check(OUTER_MODE, {
                        {{'a', IND, OUT, OPT, '5', BK, 'b'}, "", "a\\1\\2\\35\\4b"},
                        // Characters from 144 up need no mark.
                        {{'a', 144, 200, 255}, "", "a\x90\xC8\xFF"},
                        {{FMT_MATH_BINARY, 'x', '}', FMT_MATH_RELATION, 'y', '}',
                          FMT_MATH_OPERATOR, 'z', '}'},
                         "",
                         "\\mathbin{x}\\mathrel{y}\\mathop{z}"},
                    });
}

TEST_F(Rendering, InnerModeDropsIndentationAndMakesBreaksSpaces) {
  check(INNER_MODE, {
                        {{'a', F, 'b'}, "", "a b"},
                        {{'a', BS, F, BF, ' ', 'b'}, "", "a b"},
                        {{F, 'a'}, "", " a"},
                        {{'a', F}, "", "a"},
                        {{'a', F, C, 'b'}, "", "ab"},
                        {{'a', IND, OUT, BK, OPT, '5', 'b'}, "", "ab"},
                        {{'a', F, MARK, 141}, "", "a \x8D"},
                    });
}

// A marked character is written as a character wherever it is read: by
// the main loop, after a cancel, or as the end of a break group.
TEST_F(Rendering, MarkedCharactersAreWrittenUnchanged) {
  check(OUTER_MODE, {
                        {{MARK, 134, MARK, 135, MARK, 136, MARK, 137, MARK, 138, MARK, 139,
                          MARK, 140, MARK, 141, MARK, 142, 'z'},
                         "",
                         "\x86\x87\x88\x89\x8A\x8B\x8C\x8D\x8Ez"},
                        {{MARK, 143, MARK, 128, MARK, 129, MARK, 130, MARK, 131, 'z'},
                         "",
                         "\x8F\x80\x81\x82\x83z"},
                        {{'a', C, MARK, 140, 'b'}, "", "a\x8C" "b"},
                        {{'a', C, MARK, 142, 'b'}, "", "a\x8E" "b"},
                        {{'a', BC, MARK, ' ', 'b'}, "", "a b"},
                        {{'a', BC, MARK, 134, 'b'}, "", "a\x86" "b"},
                        {{'a', F, MARK, 141}, "", "a\\6\n\x8D"},
                        {{'a', BS, MARK, 135, 'b'}, "", "a\\5\n\x87" "b"},
                    });
}

TEST_F(Rendering, NamesAreWrittenAsControlSequences) {
  int x = name("x"), count = name("count"), my_var = name("my_var");
  int cyr = name("\x80\xA1"), if_word = name("if"), q = name("q", ILK_ARRAY);
  ASSERT_EQ(if_word, 15);
  check(OUTER_MODE, {
                        {{IDENT_FLAG + x}, "", "\\|x"},
                        {{IDENT_FLAG + count}, "", "\\\\{count}"},
                        {{IDENT_FLAG + my_var}, "", "\\\\{my\\_var}"},
                        {{IDENT_FLAG + cyr}, "", "\\\\{\x80\xA1}"},
                        {{RESERVED_FLAG + if_word}, "", "\\&{if}"},
                        {{RESERVED_FLAG + q}, "", "\\&q"},
                    });
}

// A new level keeps the mode it is entered from, an inner text sets inner
// mode, and after an inner text the enclosing level's mode counts again.
TEST_F(Rendering, LevelsKeepTheirModes) {
  int child = text({IND, 'x'});
  int inner = text({'a', TEXT_FLAG + child});
  EXPECT_EQ(render(inner, INNER_MODE), "ax");

  int ends_group = text({'a', F});
  int outer = text({INNER_TEXT_FLAG + ends_group, 'b', IND});
  EXPECT_EQ(render(outer, OUTER_MODE), "ab\\1");

  int goes_on = text({'a', F, 'c'});
  outer = text({INNER_TEXT_FLAG + goes_on, 'b'});
  EXPECT_EQ(render(outer, OUTER_MODE), "a cb");

  int b_only = text({'b'});
  outer = text({'a', F, INNER_TEXT_FLAG + b_only});
  EXPECT_EQ(render(outer, OUTER_MODE), "a\\6\nb");
}

// ---------------------------------------------------------------- module names

class ModuleNames : public TranslateTest {
 protected:
  std::string render_name(int p) { return render(text({MODULE_FLAG + p}), OUTER_MODE); }

  // A name defined in modules 3 and 7 and used in 9, as phase one leaves
  // its list: first definition, further definitions, uses.
  int defined_in_3_and_7() {
    int p = module_name("Name");
    for (int m : {3, 7, 9}) {
      MODULE_COUNT = m;
      MOD_XREF_SWITCH = m == 9 ? 0 : DEF_MARK;
      NEW_MOD_XREF(p);
    }
    return p;
  }
};

TEST_F(ModuleNames, UndefinedNameGetsNumberZero) {
  EXPECT_EQ(render_name(module_name("Name")), "\\X0:Name\\X");
}

TEST_F(ModuleNames, DefiningModulesInPhaseTwoAndPhaseThree) {
  int p = defined_in_3_and_7();
  EXPECT_EQ(render_name(p), "\\X3:Name\\X");
  PHASE_THREE = true;
  EXPECT_EQ(render_name(p), "\\X3, 7:Name\\X");
  CHANGED_MODULE[7] = true;
  EXPECT_EQ(render_name(p), "\\X3, 7\\*:Name\\X");
  PHASE_THREE = false;
  CHANGED_MODULE[3] = true;
  EXPECT_EQ(render_name(p), "\\X3\\*:Name\\X");
}

struct NameCase {
  const char* name;
  const char* pav;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class ModuleNameText : public ModuleNames, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ModuleNameText, IsWrittenWithItsPascalTextTypeset) {
  const NameCase& c = GetParam();
  std::string pav;
  std::string console = console_of([&] { pav = render_name(module_name(c.name)); });
  EXPECT_EQ(pav, c.pav);
  EXPECT_EQ(console, "");
  EXPECT_EQ(HISTORY, HIST_CLEAN);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ModuleNameText,
    ::testing::Values(NameCase{"a@@b", "\\X0:a@b\\X"},
                      NameCase{"Set |x := 1| now", "\\X0:Set $\\|x\\K1$ now\\X"},
                      NameCase{"|if a then b| c", "\\X0: \\&{if} $\\|a$ \\&{then} \\|b c\\X"},
                      NameCase{"|'\x8D'|", "\\X0:\\.{\\'\x8D\\'}\\X"},
                      NameCase{"q |'|'| r", "\\X0:q \\.{\\'|\\'} r\\X"},
                      NameCase{"q |\"|\"| r", "\\X0:q \\.{\"|\"} r\\X"},
                      NameCase{"|a@|b|", "\\X0:\\|a\\|b\\X"},
                      NameCase{"|x| and |y|", "\\X0:\\|x and \\|y\\X"},
                      NameCase{"a || b", "\\X0:a  b\\X"}));

// After a name with Pascal text the enclosing text goes on in outer mode.
TEST_F(ModuleNames, OuterModeGoesOnAfterPascalTextInAName) {
  int p = module_name("Set |x := 1| now");
  int t = text({'(', MODULE_FLAG + p, IND, F, 'z'});
  EXPECT_EQ(render(t, OUTER_MODE), "(\\X0:Set $\\|x\\K1$ now\\X\\1\\6\nz");
  EXPECT_EQ(TOK_START[TEXT_PTR], TOK_PTR);
}

TEST_F(ModuleNames, ControlCodeInANameIsReportedAndSkipped) {
  int p = module_name("a@xb");
  std::string pav;
  std::string console = console_of([&] { pav = render_name(p); });
  EXPECT_EQ(pav, "\\X0:a@b\\X");
  EXPECT_EQ(console, "\n" + cp("! Недопустимый управляющий код в имени раздела:") + "\n<a@xb> ");
  EXPECT_EQ(HISTORY, HIST_ERROR);
}

TEST_F(ModuleNames, UnfinishedPascalTextInANameIsReportedAndTypeset) {
  int p = module_name("a |x");
  std::string pav;
  std::string console = console_of([&] { pav = render_name(p); });
  EXPECT_EQ(pav, "\\X0:a \\|x\\X");
  EXPECT_EQ(console,
            "\n" + cp("! Текст Паскаля в имени раздела не закончился:") + "\n<a |x> ");
  EXPECT_EQ(HISTORY, HIST_ERROR);
}

// While Pascal text inside a name is typeset, the line reader reads
// nothing: a malformed name cannot run on into the lines of the source.
struct FrozenCase {
  const char* name;
  const char* pav;
};

void PrintTo(const FrozenCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class FrozenInput : public ModuleNames, public ::testing::WithParamInterface<FrozenCase> {};

TEST_P(FrozenInput, MalformedPascalTextInANameReadsNoLine) {
  const FrozenCase& c = GetParam();
  source("L1 one\nL2 two\nL3");
  GET_LINE();
  ASSERT_EQ(LINE, 1);
  ASSERT_EQ(LIMIT, 6);
  LOC = 3;
  int p = module_name(c.name);
  std::string pav;
  console_of([&] { pav = render_name(p); });
  EXPECT_EQ(pav, c.pav);
  EXPECT_EQ(LINE, 1);
  EXPECT_EQ(LOC, 3);
  EXPECT_EQ(LIMIT, 6);
  EXPECT_FALSE(INPUT_HAS_ENDED);
  EXPECT_FALSE(INPUT_FROZEN);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(BUFFER), 6), "L1 one");
  GET_LINE();
  EXPECT_EQ(LINE, 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(BUFFER), static_cast<size_t>(LIMIT)), "L2 two");
}

INSTANTIATE_TEST_SUITE_P(
    Names, FrozenInput,
    ::testing::Values(FrozenCase{"a |x @<b|", "\\X0:a \\|x\\X"},
                      FrozenCase{"a |x@| b", "\\X0:a \\|x\\|b\\X"},
                      FrozenCase{"a |x @=y|", "\\X0:a \\|x\\={y|}\\X"},
                      FrozenCase{"a |x {y|", "\\X0:a \\|x\\X"}));

// The module list writes names with the same writer after setting the
// stores back; a name with Pascal text leaves them as they were.
TEST_F(ModuleNames, PascalTextInANameLeavesTheStoresAsTheyWere) {
  int p = module_name("Set |x := 1| now");
  APP(MODULE_FLAG + p);
  int toks = TOK_PTR + 1, texts = TEXT_PTR + 1;  // after the writer's own text
  start_doc();
  STACK_PTR = 0;
  CUR_STATE.MODE_FIELD = OUTER_MODE;
  MAKE_OUTPUT();
  EXPECT_EQ(finish_doc(), "\\X0:Set $\\|x\\K1$ now\\X");
  EXPECT_EQ(TOK_PTR, toks);
  EXPECT_EQ(TEXT_PTR, texts);
  EXPECT_EQ(SCRAP_PTR, 0);
}

}  // namespace
