// Small sources and the exact program rivizi-pas must write for each, with
// its console and exit status: one row per construct and per error.  The
// expected programs are worked out by hand from the rules of the program
// text (doc/pas.md).  Sources and programs are UTF-8 (a source of
// nothing but ASCII reads alike as code page 866); the console is UTF-8.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "encoding/encoding.h"
#include "program_files.h"

namespace {

// A number with its noun in the form Russian gives it: 1 раздел, 2 раздела,
// 5 разделов, 11 разделов, 21 раздел.
std::string counted(long n, const char* one, const char* few, const char* many) {
  // The last digit picks the form, except that 11 to 14 take the third one: 22 ends in 2 and gives
  // "few", while 12 fails the last_two test and falls through to "many". Zero also ends in "many",
  // as in "0 макросов".
  const long last = n % 10, last_two = n % 100;
  const char* noun = last == 1 && last_two != 11                        ? one
                     : last >= 2 && last <= 4 && (last_two < 12 || last_two > 14) ? few
                                                                             : many;
  return std::to_string(n) + " " + noun;
}

namespace fs = std::filesystem;

struct Case {
  const char* name;
  std::string source;
  const char* change;    // nullptr: no change file
  std::vector<std::string> options;
  const char* program;   // nullptr: no program is written
  std::string messages;  // console between the banner and the statistics
  int modules, macros;
  int status;
  bool cp866_program = false;  // the program is expected in code page 866
  const char* previous = nullptr;  // a program there before the run, which must stay when none is written
  const char* pool = nullptr;  // the pool file prog.pool (nullptr: none is written)
};

const char* const kBanner =
    "Это RIVIZI-PAS, версия 0.9 (программа на Паскале из QEV)\n"
    "Русская локализация: разработчики RIVIZI\n";
// This line is part of the written program and so is included in its line count: a body of "{ 1
// }\nx\n" makes 3 lines, not 2.
const char* const kHead = "{ Написано rivizi-pas из prog.qev }\n";
const char* const kHeadChange = "{ Написано rivizi-pas из prog.qev и prog.chg }\n";
// Indexed by exit status, so the order matters: 0 clean, 1 warning, 2 error, 3 fatal.
const char* const kVerdict[] = {
    "(Ошибок не найдено.)",
    "(Вы видели предупреждение выше?)",
    "(Простите, но я думаю, нашёл что-то неправильное.)",
    "(Это была фатальная ошибка, мой друг.)",
};

std::string with_head(const char* head, const char* body) { return std::string(head) + body; }

// An error shown where the reader stood: the message, the line up to the
// column, and below it the rest of the line after as many blanks.
std::string shown_at(const char* message, int line, const std::string& text, size_t column) {
  return std::string("\n") + message + ". (Строка." + std::to_string(line) + ")\n" + text.substr(0, column) +
         "\n" + std::string(column, ' ') + text.substr(column) + " ";
}

const std::vector<Case>& cases() {
  // An unchanged source that both readings take alike, though they stop
  // reading it at different places: the second sees "@a" as code, so its
  // last line gets the prefix "@/" and is too long.
  static const std::string read_alike = "и@ @d a(@ {@a\n" + std::string(149, 'a');
  static const std::string read_alike_shown =
      "\n! Негодное определение макроса. (Строка.1)\nи@ @d a(@ \n          {@a "
      "\n! Строка входного файла слишком длинная. (Строка.2)\n\n@/" + std::string(147, 'a') + " ";
  // A module name of five lines of 100 characters: 398 are kept (the
  // blank that would be the 399th goes), the warning shows the first 25.
  static const std::string long_name_lines = [] {
    std::string group, s;
    for (int k = 0; k < 10; ++k) group += "abcdefghi ";
    for (int k = 0; k < 5; ++k) s += (k == 0 ? "" : "\n") + group;
    return s;
  }();
  static const std::string long_name_source = "@ @p @<" + long_name_lines + "@>\n@ @<abcdefghi...@>= x\n";
  static const std::string long_name_program = [] {
    std::string name;
    for (int k = 0; k < 39; ++k) name += "abcdefghi ";
    return "{ 1 }\n{ 2: " + name + "abcdefgh }\nx\n";
  }();
  static const std::string long_line = "@ @p x:=1;\n" + std::string(160, 'b') + "\n";
  static const std::string long_line_shown =
      "\n! Строка входного файла слишком длинная. (Строка.2)\n\n" + std::string(149, 'b') + " ";
  // The 2,000th module is one too many.
  static const std::string too_many_modules = [] {
    std::string s = "@ @p x\n";
    for (int k = 2; k <= 2000; ++k) s += "@ M.\n";
    return s;
  }();
  // Each constant error shown just after the constant's last digit or,
  // with none, after its "@'" or "@"".
  static const std::string constants_line = "@ @p x:=@\"80000000; y:=@\"7FFFFFFF; a:=@\"ff; b:=@'8; c:=@\";";
  static const std::string constants_source = constants_line + "\n";
  static const std::string constants_shown = shown_at("! Константа слишком велика", 1, constants_line, 18) +
                                             shown_at("! Константа без цифр", 1, constants_line, 40) +
                                             shown_at("! Константа без цифр", 1, constants_line, 49) +
                                             shown_at("! Константа без цифр", 1, constants_line, 57);
  static const std::vector<Case> all = {
      {"unnamed_parts_in_order",
       "Limbo.\n@ First.\n@p program p;\n@ Second.\n@p begin end.\n", nullptr, {},
       "{ 1 }\nprogram p;\n{ 2 }\nbegin end.\n", "", 2, 0, 0},

      {"named_module_parts_and_abbreviation",
       "@ @p\nprogram p;\nbegin\n  @<Init the table@>;\n  writeln(x)\nend.\n"
       "@ @<Init...@>=\nx:=1;\n@ @<Init the...@>=\ny:=2\n",
       nullptr, {},
       "{ 1 }\nprogram p;\nbegin\n  { 2: Init the table }\n  x:=1;\n  { 3: Init the table }\n  y:=2;\n"
       "  writeln(x)\nend.\n",
       "", 3, 0, 0},

      {"module_used_twice",
       "@ @p\nbegin\n  @<A@>;\n  @<A@>\nend.\n@ @<A@>=\nx:=1\n", nullptr, {},
       "{ 1 }\nbegin\n  { 2: A }\n  x:=1;\n  { 2: A }\n  x:=1\nend.\n", "", 2, 0, 0},

      {"reference_after_text_on_its_line",
       "@ @p if b then @<Then@>\n  else @<Else@>;\n@ @<Then@>= x:=1\n@ @<Else@>=\nbegin\n  x:=2\nend\n",
       nullptr, {},
       "{ 1 }\nif b then\n          { 2: Then }\n          x:=1\n  else\n       { 3: Else }\n       begin\n"
       "         x:=2\n       end;\n",
       "", 3, 0, 0},

      {"undefined_and_unused_modules",
       "@ @p begin @<Missing@> end.\n@ @<Unused@>= x\n", nullptr, {}, nullptr,
       "\n! Раздел нигде не определён: <Missing> (раздел 1, строка 1)\n! Раздел нигде не используется: <Unused> (раздел 2, строка 2)", 2, 0, 2},

      {"unused_module_is_a_warning",
       "@ @p x\n@ @<Unused@>= y\n", nullptr, {}, "{ 1 }\nx\n",
       "\n! Раздел нигде не используется: <Unused> (раздел 2, строка 2)", 2, 0, 1},

      {"module_contains_itself",
       "@ @p @<A@>\n@ @<A@>= a @<B@>\n@ @<B@>= b @<A@>\n", nullptr, {}, nullptr,
       "\n! Раздел содержит сам себя: <A> (раздел 3, строка 3)", 3, 0, 2},

      {"macros_of_three_kinds",
       "@ @d size = base + 10 {the size}\n@d base = @'17 - @\"F + \"A\"\n@d incr(#) == #:=#+1\n"
       "@d loop == while true do\n@f foo == begin\n@p x:=size; incr(x); loop x:=0\n",
       nullptr, {}, "{ 1 }\nx:=75; x:=x+1; while true do x:=0\n", "", 1, 4, 0},

      {"negative_numeric_macro",
       "@ @d m = -5\n@p x:=1-m\n", nullptr, {}, "{ 1 }\nx:=6\n", "", 1, 1, 0},

      {"chained_parametric_macro_takes_argument_after_call",
       "@ @d Step(#)==2*#\n@d Incr(#)==#:=#+Step\n@p Incr(t)(x);\n", nullptr, {},
       "{ 1 }\nt:=t+2*x;\n", "", 1, 2, 0},

      {"macro_in_its_own_argument",
       "@ @d twice(#)==#+#\n@d one==1\n@p y:=twice(twice(one));\n", nullptr, {},
       "{ 1 }\ny:=4;\n", "", 1, 2, 0},

      {"macro_names_compare_exactly",
       "@ @d incr==a\n@d Incr==b\n@p incr Incr INCR\n", nullptr, {}, "{ 1 }\na b INCR\n", "", 1, 2, 0},

      {"macro_that_expands_to_itself",
       "@ @d loop==loop+1\n@p x:=loop;\n", nullptr, {}, nullptr,
       "\n! Макрос раскрывается сам в себя: loop (раздел 1, строка 1)", 1, 1, 2},

      {"missing_and_unbalanced_arguments",
       "@ @d f(#)==[#]\n@p x:=f;\n@ @p y:=f(a;\n", nullptr, {}, nullptr,
       "\n! Нет аргумента у макроса f (раздел 1, строка 2)\n! Аргумент макроса не закончен: f (раздел 2, строка 3)", 2,
       1, 2},

      // A macro from another macro's text is told at that macro's use.
      {"missing_argument_at_the_outermost_use",
       "@ @d f(#)==[#]\n@d g==f\n@p x:=\n  g;\n", nullptr, {}, nullptr,
       "\n! Нет аргумента у макроса f (раздел 1, строка 4)", 1, 2, 2},

      {"expansion_errors_at_a_change_file_line",
       "@ @d f(#)==[#]\n@p @<A@>\n@ @<A@>= a\n", "@x\n@ @<A@>= a\n@y\n@ @<A@>= a\n  @<A@> f;\n@z\n", {}, nullptr,
       "\n! Раздел содержит сам себя: <A> (раздел 2, строка 5 файла изменений)"
       "\n! Нет аргумента у макроса f (раздел 2, строка 5 файла изменений)",
       2, 1, 2},

      {"numeric_macro_with_an_operand_that_is_no_number",
       "@ @d n = x + 1\n@p n\n", nullptr, {}, nullptr, "\n! Не число в числовом макросе n (раздел 1, строка 1)", 1, 1, 2},

      {"macro_defined_twice",
       "@ @d a==1\n@d a==2\n@p a\n", nullptr, {}, nullptr,
       "\n! Макрос уже определён. (Строка.2)\n@d a\n    ==2 ", 1, 1, 2},

      {"constants_and_strings",
       "@ @p c:=\"0\"; s:=\"ab\"\"c\"; q:=\"it's\"; t:='it''s'; u:=\"\"\"\"; v:=\"@@\"; w:='@@'; "
       "h:=@\"1F; o:=@'17;\n",
       nullptr, {}, "{ 1 }\nc:=48; s:='ab\"c'; q:='it''s'; t:='it''s'; u:=34; v:=64; w:='@'; h:=31; o:=15;\n",
       "", 1, 0, 0},

      {"control_codes",
       "@ @p @!x:=a@&b; @t\\4@>y:=1;@\\z:=2; @=Inc(i)@>; k:=@$; @^index@>@.tt@>@:us@>m:=1@,@/@|@#@+@;\n",
       nullptr, {}, "{ 1 }\nx:=ab; y:=1;\nz:=2; Inc(i); k:=271828; m:=1\n", "", 1, 0, 0, false, nullptr,
       "*000271828\n"},

      {"checksum_of_the_strings_without_a_pool",
       "@ @p s:=\"ab\"; c:=\"a\"; k:=@$;\n", nullptr, {"--no-pool"}, "{ 1 }\ns:='ab'; c:=97; k:=1087604;\n", "", 1, 0,
       0},

      // 256 on in the order of the source's Pascal text: a macro body, an
      // unused macro, the code, a meta-comment, an unused module.  The
      // checksum: 271828, then per string its length and its bytes, each
      // making h (2h + x) mod 536870909.
      {"pool_strings_numbered_in_source_order",
       "@ @d ext=\".fmt\"\n@d unused==\"never\"\n"
       "@p s:=\"Hi\"; t:=ext; u:=\"Hi\"; v:=\"a\"\"b\"; w:=\"@@\"; x:=\"\"; c:=\"a\"; @{ p(\"dbg\") @} k:=@$;\n"
       "@ @<Unused@>= q:=\"left out\"\n",
       nullptr, {}, "{ 1 }\ns:=258; t:=256; u:=258; v:=259; w:=64; x:=260; c:=97; { p(261) } k:=209593555;\n",
       "\n! Раздел нигде не используется: <Unused> (раздел 2, строка 4)", 2, 2, 1, false, nullptr,
       "04.fmt\n05never\n02Hi\n03a\"b\n00\n03dbg\n08left out\n*209593555\n"},

      // Lengths count the bytes of the program's encoding.
      {"pool_in_utf8_forced_by_option",
       "@ @p s:=\"Привет\";\n", nullptr, {"--pool"}, "{ 1 }\ns:=256;\n", "", 1, 0, 0, false, nullptr,
       "12Привет\n*080159908\n"},
      {"pool_in_code_page_866",
       "@ @p s:=\"Привет\"; k:=@$;\n", nullptr, {"--program-encoding=866"}, "{ 1 }\ns:=256; k:=34805076;\n", "", 1, 0,
       0, true, nullptr, "06Привет\n*034805076\n"},

      {"pool_string_too_long",
       "@ @p k:=@$;\n@ @p s:=\"" + std::string(100, 'x') + "\";\n", nullptr, {}, nullptr,
       "\n! Строка длиннее 99 байт не входит в пул. (Строка.2)\n@ @p s:=\"" + std::string(100, 'x') +
           "\"\n" + std::string(110, ' ') + "; ",
       2, 0, 2},

      {"string_valued_macro_without_a_pool",
       "@ @d ext=\".fmt\"\n@p e:=ext;\n", nullptr, {}, "{ 1 }\ne:='.fmt';\n", "", 1, 1, 0},

      // Runs of constant terms folded with the sign before them; products
      // only when wholly constant; nothing next to what binds tighter or
      // "@&", on overflow, in a real's exponent, or across a module's
      // boundary (set at its reference's column in the source, 53).
      {"constants_folded",
       "@ @d main_loop=70\n@d m=-5\n"
       "@p label main_loop+2;\nx:=y-2+3; x:=y-5+3; x:=-2+3; x:=2+3*y; x:=1+2+3*y; x:=y*2+3+4;\n"
       "x:=2*3+1; x:=7 div 2-1; x:=-7 mod 2; x:=y or 2+3; x:=y/2+1; x:=(2+3)*y;\n"
       "case c of main_loop+2: ; \"A\"-10: end;\n"
       "a[m..5]; x:=1-m; x:=y-m; x:=y+m; x:=m*y; x:=y-m*y; x:=-m;\n"
       "x:=+2+3; x:=1@&2+3; x:=2147483647+1; x:=1e-5+3; x:=z-@<V@>\n@ @<V@>=2+3\n",
       nullptr, {},
       "{ 1 }\nlabel 72;\nx:=y+1; x:=y-2; x:=1; x:=2+3*y; x:=3+3*y; x:=y*2+7;\n"
       "x:=7; x:=2; x:=-1; x:=y or 2+3; x:=y/2+1; x:=(5)*y;\n"
       "case c of 72: ; 55: end;\n"
       "a[-5..5]; x:=6; x:=y+5; x:=y-5; x:=-5*y; x:=y- -5*y; x:=5;\n"
       "x:=5; x:=12+3; x:=2147483647+1; x:=1e-5+3; x:=z-\n"
       "                                                     { 2: V }\n"
       "                                                     2+3\n",
       "", 2, 2, 0},

      {"meta_comments_nest_and_comments_are_defused",
       "@ @d debug==@{\n@d gubed==@t@>@}\n@p debug @{@&$C+@} writeln('}') gubed\n@{@&$R+@}\n"
       "x:=1; {a {nested} *) comment}\na:=1; (*b:=2;*)\n",
       nullptr, {},
       "{ 1 }\n{ $C+ writeln(')') }\n{$R+}\nx:=1; {a (nested) * ) comment}\na:=1; {b:=2;}\n", "", 1, 2, 0},

      {"nested_meta_comment_at_the_start_of_a_line",
       "@ @p @{ x\n@{@&$R+@} @}\n", nullptr, {}, "{ 1 }\n{ x\n$R+ }\n", "", 1, 0, 0},

      {"comments_dropped_on_request",
       "@ @p x:=1; {a comment}\n", nullptr, {"--no-comments"}, "{ 1 }\nx:=1;\n", "", 1, 0, 0},

      {"transliteration_and_collisions",
       "@ @p var сумма, Сумма_итог, summa: integer; write_ln(сумма, СУММА, Щука, мель, мел, к_, до);\n",
       nullptr, {},
       "{ Имена латиницей:\n  сумма = summa1\n  Сумма_итог = Summaitog\n  СУММА = SUMMA1\n  Щука = Shchuka\n"
       "  мель = mel\n  мел = mel1\n  к_ = k\n  до = do1 }\n{ 1 }\n"
       "var summa1, Summaitog, summa: integer; writeln(summa1, SUMMA1, Shchuka, mel, mel1, k, do1);\n",
       "", 1, 0, 0},

      {"names_kept_on_request",
       "@ @p write_ln(сумма);\n", nullptr, {"--keep-underscores", "--keep-cyrillic"},
       "{ 1 }\nwrite_ln(сумма);\n", "", 1, 0, 0},

      {"change_file_applied",
       "@ @d othercases == others:\n@p case c of 1: x:=1; othercases x:=0 end\n",
       "@x\n@ @d othercases == others:\n@y\n@ @d othercases == else\n@z\n", {},
       "{ 1 }\ncase c of 1: x:=1; else x:=0 end\n", "", 1, 1, 0},

      {"assembler_lines",
       "@ @a\n  mov ax, @\"1F\n@ @p x\n", nullptr, {}, "{ 1 }\n  mov ax, 31\n{ 2 }\nx\n", "", 2, 0, 0},

      {"unterminated_string_shown_where_it_is",
       "@ @p x:='abc\n", nullptr, {}, nullptr,
       "\n! Строковая константа не закончилась. (Строка.1)\n@ @p x:='abc\n             ", 1, 0, 2},

      {"program_in_code_page_866",
       "@ @p s:=\"Привет\"; c:=\"я\"; сумма\n", nullptr, {"--program-encoding=866"},
       "{ Имена латиницей:\n  сумма = summa }\n{ 1 }\ns:='Привет'; c:=239; summa\n", "", 1, 0, 0, true},

      // Ten times ten times ... seven levels: 10^7 tokens, the written
      // program's capacity (4 million tokens) is reached first.
      {"expansion_too_wide_is_stopped",
       "@ @d a==x x x x x x x x x x\n@d b==a a a a a a a a a a\n@d c==b b b b b b b b b b\n"
       "@d d==c c c c c c c c c c\n@d e==d d d d d d d d d d\n@d f==e e e e e e e e e e\n"
       "@d g==f f f f f f f f f f\n@p g\n",
       nullptr, {}, nullptr, "\n! Простите, вместимость лексем программы превышена", 1, 7, 3},

      // Two times two ... 23 levels deep: by the time 4 million tokens are
      // written, some 4 million expansions have each looked at about twenty
      // members of their hide sets, past the 50 million steps.
      {"expansion_too_deep_is_stopped",
       "@ @d a==b b\n@d b==c c\n@d c==d d\n@d d==e e\n@d e==f f\n@d f==g g\n@d g==h h\n@d h==i i\n"
       "@d i==j j\n@d j==k k\n@d k==l l\n@d l==m m\n@d m==n n\n@d n==o o\n@d o==p p\n@d p==q q\n"
       "@d q==r r\n@d r==s s\n@d s==t t\n@d t==u u\n@d u==v v\n@d v==w w\n@d w==x x\n@p a\n",
       nullptr, {}, nullptr, "\n! Простите, вместимость шагов раскрытия превышена", 1, 23, 3},

      {"both_readings_agree_however_they_end", read_alike.c_str(), nullptr, {}, nullptr,
       read_alike_shown.c_str(), 2, 0, 2},

      {"constants_out_of_range_or_without_digits", constants_source.c_str(), nullptr, {}, nullptr,
       constants_shown.c_str(), 1, 0, 2},

      {"the_largest_constants",
       "@ @p x:=@\"7FFFFFFF; y:=@'17777777777; z:=@\"0;\n", nullptr, {},
       "{ 1 }\nx:=2147483647; y:=2147483647; z:=0;\n", "", 1, 0, 0},

      // Only "@{@&$" writes a compiler directive.
      {"no_comment_reads_as_a_directive",
       "@ @p {$i$-th element} @{$R+@} @{ $Q+@} @{@&$I-@} x\n", nullptr, {},
       "{ 1 }\n{ $i$-th element} { $R+} { $Q+} {$I-} x\n", "", 1, 0, 0},

      {"a_source_without_code", "Limbo only.\n@ Documentation only.\n", nullptr, {}, "",
       "\n! В исходном тексте нет кода программы", 1, 0, 1},

      // Lines whose text writes nothing are no lines; a blank line stays.
      {"lines_that_write_nothing",
       "@ @p x:=1;\n@^index@>\ny:=2;@\\\nz:=3;\n  @.tt@> @:us@>\n{dropped}\nw:=4;@\\\n\nv:=5;\n", nullptr,
       {"--no-comments"}, "{ 1 }\nx:=1;\ny:=2;\nz:=3;\nw:=4;\n\nv:=5;\n", "", 1, 0, 0},

      // Each module at the column of its reference in the source line,
      // however long the macro before it became.
      {"reference_after_a_macro_on_its_line",
       "@ @d long==aaaaaaaaaa bbbbbbbbbb\n@p x:=long; @<A@>\n@ @<A@>= y:=1; @<B@>\n@ @<B@>= z:=2\n", nullptr, {},
       "{ 1 }\nx:=aaaaaaaaaa bbbbbbbbbb;\n         { 2: A }\n         y:=1;\n               { 3: B }\n"
       "               z:=2\n",
       "", 3, 1, 0},

      // A reference on the second line of a module name over two lines
      // counts its column from that line's start.
      {"reference_after_a_name_over_two_lines",
       "@ @p x:=1;     @<A long\nname@> @<B@>\n@ @<A long name@>= a\n@ @<B@>= b\n", nullptr, {},
       "{ 1 }\nx:=1;\n          { 2: A long name }\n          a\n       { 3: B }\n       b\n", "", 3, 0, 0},

      // A macro's text keeps its line breaks, not the lines of comments
      // (which macros drop) nor those before and after it; a numeric
      // macro's expression is one.
      {"macro_text_over_several_lines",
       "@ @d body==\n  begin\n    x:=1; {note}\n    {only a note}\n    y:=n\n  end\n\n@d n = 1 +\n  2\n"
       "@p procedure p; body;\n",
       nullptr, {}, "{ 1 }\nprocedure p; begin\n    x:=1;\n    y:=3\n  end;\n", "", 1, 2, 0},

      // Each error names its module and line: a module used in a change
      // file's line and never defined, a name with no Latin letters, a
      // meta-comment closed that was never open and one never closed.
      {"errors_name_module_and_line",
       "@ @p x:=1;\n@ Second.\n@p y:=2; @<Old@>\n@ @p a:=1; @}\n@ @p b:=\n  ж№:=2;\n@ @p @{ c:=3;\n",
       "@x\n@p y:=2; @<Old@>\n@y\n@p y:=2;\n  @<New@>\n@z\n", {}, nullptr,
       "\n! Раздел нигде не определён: <New> (раздел 2, строка 5 файла изменений)"
       "\n! Имя нельзя записать латиницей: ж№ (раздел 4, строка 6)"
       "\n! Лишний конец метакомментария (раздел 3, строка 4)"
       "\n! Метакомментарий не закрыт (раздел 5, строка 7)",
       5, 0, 2},

      // Underscores go, so "i_f" would be the reserved word "if": it is
      // renamed and listed; "a_b" and "ab" merge into one name: a warning.
      {"names_that_underscores_make_reserved_or_alike",
       "@ @p i_f:=end_; ab:=a_b; AB:=1; x_y:=xy;\n", nullptr, {},
       "{ Имена латиницей:\n  i_f = if1\n  end_ = end1 }\n{ 1 }\nif1:=end1; ab:=ab; AB:=1; xy:=xy;\n",
       "\n! Без знаков подчёркивания имена совпадают: a_b, ab (раздел 1, строка 1)"
       "\n! Без знаков подчёркивания имена совпадают: xy, x_y (раздел 1, строка 1)",
       1, 0, 1},

      {"a_fatal_error_leaves_the_previous_program", too_many_modules.c_str(), nullptr, {}, nullptr,
       "\n! Простите, вместимость номеров разделов превышена. (Строка.2000)\n@ \n  M. ", 0, 0, 3, false,
       "the previous program\n"},

      {"a_reading_error_is_shown_once", long_line.c_str(), nullptr, {}, nullptr, long_line_shown.c_str(), 1, 0, 2},

      {"a_long_module_name_is_reported_once", long_name_source.c_str(), nullptr, {}, long_name_program.c_str(),
       "\n! Имя раздела слишком длинное: abcdefghi abcdefghi abcde...", 2, 0, 1},
  };
  return all;
}

using program_test::read_file;
using program_test::write_file;

// Counts line feeds, so a last line without one would not count. An empty string gives 0, which is
// what the statistics must show when no program is written.
int count_lines(const std::string& s) {
  int n = 0;
  for (char ch : s) n += ch == '\n';
  return n;
}

class ProgramCase : public testing::TestWithParam<Case> {};

TEST_P(ProgramCase, Run) {
  const Case& c = GetParam();
  char templ[] = "/tmp/rivizi-pas-case-XXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  const fs::path dir = templ;
  write_file(dir / "prog.qev", c.source);
  std::string command = "cd '" + dir.string() + "' && LC_ALL=C.UTF-8 '" RIVIZI_PAS_BINARY "'";
  for (const std::string& o : c.options) command += " " + o;
  command += c.change != nullptr ? " prog.qev prog.chg" : " prog.qev nul";
  if (c.change != nullptr) write_file(dir / "prog.chg", c.change);
  if (c.previous != nullptr) write_file(dir / "prog.pas", c.previous);
  command += " prog.pas </dev/null >console.out 2>console.err";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  const int status = WEXITSTATUS(raw);

  std::string expected_program;
  if (c.program != nullptr) {
    expected_program = with_head(c.change != nullptr ? kHeadChange : kHead, c.program);
    if (c.cp866_program) expected_program = encoding::utf8_to_cp866(expected_program);
  }
  std::string console = kBanner;
  console += c.messages;
  console += "\nСтатистика: " + counted(c.modules, "раздел", "раздела", "разделов") + ", " +
             counted(c.macros, "макрос", "макроса", "макросов") + ", " +
             counted(count_lines(expected_program), "строка программы", "строки программы", "строк программы") +
             ".\n";
  console += kVerdict[c.status];
  console += "\n";

  EXPECT_EQ(read_file(dir / "console.out"), console);
  EXPECT_EQ(read_file(dir / "console.err"), "");
  EXPECT_EQ(status, c.status);
  if (c.program != nullptr) {
    EXPECT_EQ(read_file(dir / "prog.pas"), expected_program);
    // The line map beside it has a record for every line.
    const std::string map = read_file(dir / "prog.map");
    int records = 0;
    for (size_t at = map.find("\nline\t"); at != std::string::npos; at = map.find("\nline\t", at + 1)) ++records;
    EXPECT_EQ(records, count_lines(expected_program));
  } else if (c.previous != nullptr) {
    EXPECT_EQ(read_file(dir / "prog.pas"), c.previous);
    EXPECT_FALSE(fs::exists(dir / "prog.map"));
  } else {
    EXPECT_FALSE(fs::exists(dir / "prog.pas"));
    EXPECT_FALSE(fs::exists(dir / "prog.map"));
  }
  if (c.pool != nullptr) {
    EXPECT_EQ(read_file(dir / "prog.pool"), c.cp866_program ? encoding::utf8_to_cp866(c.pool) : std::string(c.pool));
  } else {
    EXPECT_FALSE(fs::exists(dir / "prog.pool"));
  }
  // Nothing else is left behind (no temporary file).
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 3 + (c.change != nullptr ? 1 : 0) + (c.program != nullptr ? 2 : c.previous != nullptr ? 1 : 0) +
                       (c.pool != nullptr ? 1 : 0));
  if (!HasFailure()) fs::remove_all(dir);
}

// The names and the dialogue are rivizi's, with ".pas" for the program: a
// source named without its extension, the change file asked for.
TEST(ProgramNames, ExtensionsAndTheDialogue) {
  char templ[] = "/tmp/rivizi-pas-names-XXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  const fs::path dir = templ;
  write_file(dir / "prog.qev", "@ @p x\n");
  // Becomes the program's standard input and answers its question about the change file.
  write_file(dir / "answers", "nul\n");
  // Only "prog" is given, so prog.qev and prog.pas must both be derived from it.
  const std::string command = "cd '" + dir.string() + "' && LC_ALL=C.UTF-8 '" RIVIZI_PAS_BINARY
                              "' prog <answers >console.out 2>console.err";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0);
  // The question comes before the banner and on the same line: the answer is read from a file, so
  // no typed line feed shows up in the output.
  EXPECT_EQ(read_file(dir / "console.out"),
            std::string("\nВведите имя chg-файла: ") + kBanner +
                "\nСтатистика: 1 раздел, 0 макросов, 3 строки программы.\n(Ошибок не найдено.)\n");
  EXPECT_EQ(read_file(dir / "prog.pas"), std::string(kHead) + "{ 1 }\nx\n");
  if (!HasFailure()) fs::remove_all(dir);
}

// The generator puts the row's name into the test name, as in
// Table/ProgramCase.Run/module_used_twice, so a single row can be chosen with a filter.
INSTANTIATE_TEST_SUITE_P(Table, ProgramCase, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
