// Small documents and the html fragment each must give, one row per
// construct.  The fragments are worked out by hand from what each control
// sequence means, not taken from the program's output.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "html/page.h"
#include "mathml_check.h"

namespace {

// Operators of a formula with their spaces: thick around a relation,
// medium around a binary operator, none around a sign or an ordinary
// symbol.
#define REL(x) "<mo lspace=\"0.2778em\" rspace=\"0.2778em\">" x "</mo>"
// A medium space is four eighteenths of an em, 4 / 18 = 0.2222, as a relation's thick one is five,
// 0.2778. The argument is pasted between string literals, so it has to be a literal itself,
// already written as html. Whether a break follows is not part of the macro: a row adds BREAK
// after it where the formula may break, and leaves it out inside a script, as for the plus of
// $x^{n+1}$.
#define BIN(x) "<mo lspace=\"0.2222em\" rspace=\"0.2222em\">" x "</mo>"
// The zeros are written out because a browser gives an operator without lspace and rspace the
// spacing of its own dictionary. The choice between this and BIN goes by the operator's role, not
// its character: the minus of $-1$ is ORD, the minus of $\|n-1$ is BIN. The equals sign under a
// \buildrel is ORD too, since there the space of the relation stands outside the whole stack, as
// two mspace elements of 0.2778em.
#define ORD(x) "<mo lspace=\"0\" rspace=\"0\">" x "</mo>"
// An identifier inside a formula, from \|x or \\{next} alike; in running text the same sequences
// are expected as an i element of the same class. A letter typed plainly in a formula gets no
// class: in $\|x\hbox{ если }y$ the x is ID("x") and the y is a bare mi.
#define ID(x) "<mi class=\"id\">" x "</mi>"
// The attributes that OPEN, SIZED and FENCE begin with. The blank at the end belongs to the text,
// so that the next attribute can follow at once. ORD cannot use it: its tag closes right after
// rspace, and a blank before the closing bracket would make a fragment that differs from the page
// by one byte and is not found.
#define TIGHT "lspace=\"0\" rspace=\"0\" "
// A delimiter that keeps its natural size, and in spite of its name the closing ones as well: rows
// use it for both brackets of a pair and for a single bar. The stretchy attribute is turned off
// explicitly because browsers stretch brackets by default, so the parentheses of $f(x)$ would
// otherwise grow with whatever stands beside them.
#define OPEN(x) "<mo " TIGHT "stretchy=\"false\">" x "</mo>"
// A delimiter of a size asked for by name. With minsize and maxsize equal, stretching has one
// possible result, whatever the delimiter encloses. The size is a string literal with its unit,
// pasted in twice. The two sides of a pair are independent: $\bigl(x\Bigr)$ expects 1.2em on the
// left and 1.8em on the right.
#define SIZED(x, size) "<mo " TIGHT "stretchy=\"true\" symmetric=\"true\" minsize=\"" size "\" maxsize=\"" size "\">" x "</mo>"
// A delimiter with no size limits, which grows to the height of the row it stands in; the rows for
// \left, \choose and \cases expect it. It therefore needs an mrow around just what it encloses, or
// it would grow with the rest of the formula too. One side may be missing: \left( closed by
// \right. expects a single FENCE, and so does the brace of \cases.
#define FENCE(x) "<mo " TIGHT "fence=\"true\" stretchy=\"true\" symmetric=\"true\">" x "</mo>"
// Three eighteenths of an em, 3 / 18 = 0.1667, as an element of its own, for places where no mo
// can carry the space: after an operator name, as in $\sin x$, or after the group that
// \mathpunct{.} makes. It is written as an empty element, the one form in which mathml_fault
// accepts an mspace, and it counts there as a child of the element around it.
#define THIN "<mspace width=\"0.1667em\"/>"
// A formula in a line of text may break after a relation or a binary
// operator of its own level (not one inside braces, fences or scripts):
// it is written as two formulas there.
#define BREAK "</math><math>"
// A comma in a formula is punctuation: nothing before it, a thin space after it. No BREAK goes
// with it, since a formula breaks after relations and binary operators only; the row for
// $\|a,\39\|b$ expects the b directly after the comma, inside the same math element.
#define COMMA "<mo separator=\"true\" lspace=\"0\" rspace=\"0.1667em\">,</mo>"
// The narrow spaces of code parts: a no-break one before a relation or
// binary operator, a thin breakable one after it.
#define NB "\u202F"
// Both spaces are written as escapes because in an editor they cannot be told from a common blank,
// while the search compares bytes and a common blank in their place would make a row fail. Two
// signs in a row bring their own pairs: the row for a named code part expects NB, a plus, TH, then
// NB, the sign of equivalence, TH, so a thin and a narrow space meet between the signs.
#define TH "\u2009"

// One row of the table, filled by position, so the order of the fields is the order in which every
// row writes its values; a field put in between would shift them. The pointers refer to string
// literals, which live as long as the program, so a Case can be copied freely, as the test
// framework does when it takes the table over.
struct Case {
  // Says what the row is about and also becomes part of the test's name through case_name. Two
  // rows must therefore differ in their letters and digits or in the number of characters between
  // them: a pair that differs only in a comma against a blank would get the same name, which the
  // test framework refuses.
  const char* what;
  // Mostly a raw string, so that the control sequences keep their backslashes without doubling. A
  // row that needs real line ends writes them as escapes in a common literal or breaks the raw
  // string over several lines. A body may define macros and use them at once, as the \def rows do.
  const char* body;      // the text of module 1 (or the whole document)
  // Compared byte for byte, so the order of attributes, blanks and entities such as &amp; all
  // matter. What stands at its edges is part of the check: a fragment that runs from the end of
  // the module number's link to the end of the paragraph, as in the row for parameters set and
  // dropped, shows that the settings left nothing behind. An empty fragment would be found in any
  // page and check nothing.
  const char* fragment;  // must occur in the page
  // Left out by the rows that need just a paragraph, which makes it false. Rows about what stands
  // before the first module, starred modules, the contents, the index or the title set it, because
  // they must control the text outside module 1.
  bool whole = false;    // body is the whole document
};

// Module 1 holds the body; modules 2..20 exist so that links to them resolve.
std::string document_of(const Case& c) {
  // Nothing is added to a whole document, neither the \input line nor the modules that links lead
  // to. A row of this kind that expects a link has to write the module it points at: the row for
  // an index entry holds its own \M11 and \M12, since without them the numbers 11 and 12 would
  // have no target in the page.
  if (c.whole) return c.body;
  // The blank line ends what comes before the first module, and the head leaves the text position
  // inside module 1's first paragraph, where the body goes on. A body that is to begin another
  // paragraph brings its own blank line, as the row for a hanging item does.
  std::string doc = "\\input rqevmac\n\n\\M1. ";
  // The body goes in unchanged and on the same line as the module head, so its first character
  // follows the one blank after the number. Braces have to balance within it, because the text
  // added next would otherwise end up inside an open group or argument.
  doc += c.body;
  // The line end comes before \fi so that a body ending in a comment could not swallow it: a
  // comment reaches to the end of its line. The \fi ends module 1, and what a row expects after
  // the module, such as the text of a footnote, is written at that point of the page.
  doc += "\n\\fi\n\n";
  // The bounds matter to the rows. The highest number linked to from a row without its own
  // document is 11, in \As4\ET11., so the loop must reach at least that far. It must also stop
  // before 77, because the row for \X77 expects a name without a link, which holds only as long as
  // the page has no such module. Module 1 is already there, so a second one must not be made here.
  for (int n = 2; n <= 20; ++n) doc += "\\M" + std::to_string(n) + ". x\n\\fi\n\n";
  // For the body a~b the result is the \input line, a blank line, \M1. a~b, then \fi on its own
  // line and a blank line, followed by nineteen modules of the form \M2. x with their own \fi, up
  // to \M20.
  return doc;
}

// clang-format off
const Case kCases[] = {
  // ---- names and strings
  {"identifier", R"D(\\{count})D", R"D(<i class="id">count</i>)D"},
  {"identifier with underscore", R"D(\\{my\_var})D", R"D(<i class="id">my_var</i>)D"},
  {"one-letter identifier", R"D(\|x)D", R"D(<i class="id">x</i>)D"},
  {"one-letter identifier before words", R"D(\|к становится)D", R"D(<i class="id">к</i> становится)D"},
  {"one-letter identifier in braces", R"D(\|{f})D", R"D(<i class="id">f</i>)D"},
  {"reserved word", R"D(\&{begin})D", R"D(<b class="rw">begin</b>)D"},
  {"string with escapes", R"D(\.{\'a\ b\'})D", R"D(<code class="str">'a b'</code>)D"},
  {"string with backslash and braces", R"D(\.{\\\{\}})D", R"D(<code class="str">\{}</code>)D"},
  {"typewriter text is typeset", R"D(\.{\AT!p\SP a\relax b{}c $x$ d\hskip 3em e\\f\{\}--``''})D",
   R"D(<code class="str">@p␣abc <math><mi>x</mi></math> d<span style="margin-left:3em"></span>e\f{}--``''</code>)D"},
  {"a font switch as typewriter text's one item ends with it", R"D(\.\tt x)D", R"D(<code class="str"><code></code></code>x)D"},
  {"typewriter text of a font switch alone", R"D($\.\tt x$)D", "<math><mtext class=\"str\"><code></code></mtext><mi>x</mi></math>"},
  {"typewriter text of one character", R"D(\.a, \.\ z)D", R"D(<code class="str">a</code>, <code class="str"> </code>z)D"},
  {"verbatim text", R"D(\={x<y})D", R"D(<code class="verb">x&lt;y</code>)D"},
  {"octal constant", R"D(\O{777})D", R"D(<span class="const">777<sub>8</sub></span>)D"},
  {"hexadecimal constant", R"D(\H{1F})D", R"D(<span class="const">1F<sub>16</sub></span>)D"},
  {"exponent", R"D($1.5\E{-3}$)D",
   "<math><mn>1.5</mn>" ORD("\u00D7") "<msup><mn>10</mn><mrow>" ORD("\u2212") "<mn>3</mn></mrow></msup></math>"},
  // ---- operators
  {"assignment", R"D($\|x\K1$)D", "<math>" ID("x") REL("←") BREAK "<mn>1</mn></math>"},
  {"not equal", R"D($\|a\I\|b$)D", ID("a") REL("≠") BREAK ID("b")},
  {"less or equal", R"D($\|a\L\|b$)D", ID("a") REL("≤") BREAK ID("b")},
  {"greater or equal", R"D($\|a\G\|b$)D", ID("a") REL("≥") BREAK ID("b")},
  {"and, or, not", R"D($\|a\W\R\|b\V\|c$)D", ID("a") BIN("∧") BREAK ORD("¬") ID("b") BIN("∨") BREAK ID("c")},
  {"range", R"D($[1\to\|n]$)D", OPEN("[") "<mn>1</mn><mi>‥</mi>" ID("n") OPEN("]")},
  {"binary minus after an operand", R"D($\|n-1$)D", ID("n") BIN("\u2212") BREAK "<mn>1</mn>"},
  {"minus as a sign", R"D($-1$)D", "<math>" ORD("\u2212") "<mn>1</mn></math>"},
  {"div as a binary operator", R"D($\|a\mathbin{\&{div}}2$)D",
   ID("a") "<mspace width=\"0.2222em\"/><mrow><mi class=\"rw\">div</mi></mrow><mspace width=\"0.2222em\"/><mn>2</mn>"},
  {"pointer", R"D($\|p\^.\\{next}$)D", ID("p") "<mi>↑</mi>" ORD(".") ID("next")},
  {"no break mark in a formula", R"D($\|a,\39\|b$)D",
   ID("a") "<mo separator=\"true\" lspace=\"0\" rspace=\"0.1667em\">,</mo>" ID("b")},
  {"comment with Pascal inside", R"D(\C{see $\|p$})D",
   R"D(<span class="cmt">{see <span class="nobr"><math><mi class="id">p</mi></math>}</span></span>)D"},
  {"string in a formula", R"D($\.{\'a\'}=\|s$)D", R"D(<math><mtext class="str">'a'</mtext>)D" REL("=") BREAK ID("s")},
  {"text in a formula keeps its blanks", R"D($\|x\hbox{ если }y$)D", ID("x") "<mtext>\u00A0если\u00A0</mtext><mi>y</mi>"},
  {"formulas in a text box are parts of the formula around", R"D($$\hbox{$f(x)$, где $x>0$}$$)D",
   "<math display=\"block\"><mrow><mi>f</mi>" OPEN("(") "<mi>x</mi>" OPEN(")") "</mrow><mtext>, где\u00A0</mtext>"
   "<mrow><mi>x</mi>" REL("&gt;") "<mn>0</mn></mrow></math>"},
  {"module name in a formula", R"D($\X2:Имя\X\K1$)D",
   R"D(<math><mtext><span class="mod">⟨<a href="#m2">Имя</a> <span class="mnum"><a href="#m2">2</a></span>⟩</span></mtext>)D"
   REL("←") BREAK "<mn>1</mn></math>"},
  {"unknown sequence in a formula", R"D($\foo$)D", R"D(<math><mtext><span class="cs">\foo</span></mtext></math>)D"},
  // ---- prose
  {"italic group", R"D({\it кто-нибудь})D", "<i>кто-нибудь</i>"},
  {"bold group", R"D({\bf x})D", "<b>x</b>"},
  {"typewriter group", R"D({\tt MS-DOS})D", "<code>MS-DOS</code>"},
  {"groups begun and ended by name", R"D(a \bgroup\it b\egroup\ c)D", "a <i>b</i> c"},
  {"font switch ends with its group", R"D(a {\it b} c)D", "a <i>b</i> c"},
  {"tie", "a~b", "a\u00A0b"},
  {"en dash", "1--2", "1–2"},
  {"em dash", "a --- b", "a — b"},
  {"double quotes", "``Мир''", "“Мир”"},
  {"guillemets", "<<да>>", "«да»"},
  {"escaped specials", R"D(\$5 \& \% \# \_ \{\})D", "$5 &amp; % # _ {}"},
  {"html specials in text", "a<b & c", "a&lt;b &amp; c"},
  {"acute accent", R"D(caf\'e)D", "cafe\u0301"},
  {"umlaut on a group", R"D(\"{o})D", "o\u0308"},
  {"section sign in prose", R"D(\S 5)D", "§5"},
  {"comment joins lines", "join%\nlines", "joinlines"},
  {"comment dropped", "a % gone\nb", "a b"},
  {"paragraphs", "one\n\ntwo", "one</p>\n<p>two"},
  {"math with subscript", "$n_4$", "<math><msub><mrow><mi>n</mi></mrow><mn>4</mn></msub></math>"},
  {"unknown control sequence shown", R"D(\foo bar)D", R"D(<span class="cs">\foo</span>bar)D"},
  // ---- macros of the document
  {"macro with a delimited parameter", R"D(\def\sect#1.{{\bf #1}}\sect Введение. Текст)D", "<b>Введение</b> Текст"},
  {"macro with parameters in another order", R"D(\def\pair#1#2{(#2,#1)}\pair ab \pair{xy}{z})D", "(b,a) (z,xy)"},
  {"parameter text before the first parameter", R"D(\def\(#1){<<#1>>}\(кадр) и)D", "«кадр» и"},
  {"macro using a macro", R"D(\def\PASCAL{Pascal}\def\PS{\PASCAL-S}\PS.)D", "Pascal-S."},
  {"definition made by a macro", R"D(\def\mk#1{\def\got##1{#1##1}}\mk{A}\got{B})D", "AB"},
  {"let to a font switch", R"D(\let\mc=\tt {\mc ABC} d)D", "<code>ABC</code> d"},
  {"let keeps the meaning it had", R"D(\def\first{x}\let\second=\first\def\first{y}\second\first)D", "xy"},
  {"font defined and used", R"D(\font\ninerm=cmr9 scaled 1200 {\ninerm мелко} всё)D", "мелко всё"},
  {"logo of the typesetting language", R"D(\PaV)D", R"D(<span class="logo">P<span class="lower">a</span>V</span>)D"},
  {"a command of the plain format defined anew", R"D(\def\PaV{ПаВ}\PaV\ и \def\phantom#1{[#1]}\phantom{x})D", "ПаВ и [x]"},
  {"logo from font switches and kerns", R"D(\def\AM{{\sc A\kern-.1em\lower.5ex\hbox{M}S}}\AM)D",
   R"D(<span class="sc">A<span style="margin-left:-0.1em"></span>MS</span>)D"},
  {"lowercase", R"D(\lowercase{ПРО AB})D", "ПРО ab"},
  // ---- the plain format
  {"italic correction, fills, glue that shows nothing", R"D({\it a\/} b\vfilneg\hrulefill c\dotfill)D",
   R"D(<i>a</i> b<span class="fill rule"></span>c<span class="fill dots"></span>)D"},
  {"numbers in roman and decimal figures", R"D((\romannumeral1987) (\number 42) (\number\day) (\romannumeral0))D",
   "(mcmlxxxvii) (42) () ()"},
  {"phantoms take room and show nothing", R"D(a\phantom{bb}c $\phantom{x}\hphantom{y}\vphantom{q}\smash{z}\mathstrut$)D",
   R"D(a<span class="phantom">bb</span>c <math><mphantom><mrow><mi>x</mi></mrow></mphantom><mphantom><mrow><mi>y</mi></mrow></mphantom><mrow><mi>z</mi></mrow></math>)D"},
  {"characters of the text font by position", R"D([\char4\char'013\char'377\char127])D", "[Ξff]"},
  {"character defined by its code", R"D(\chardef\at=64 \at!)D", "@!"},
  {"math character defined by class, font and position", R"D(\mathchardef\vb="026A \mathchardef\lt="321C $\vb a\lt b\vb$)D",
   "<math>" ORD("|") "<mi>a</mi><mspace width=\"0.2778em\"/><mrow><mi>≪</mi></mrow><mspace width=\"0.2778em\"/><mi>b</mi>" ORD("|") "</math>"},
  {"conditionals the page cannot decide are set-up", R"D(a\ifx\x\y b\else c\fi d\iftrue\ifnum1>2 e\fi f\fi g)D", "adfg"},
  {"conditionals the page can decide", R"D(\def\vb{\ifmmode\vert\else/\fi}\vb $\vb$ \iffalse no\else yes\fi)D",
   "<span class=\"nobr\">/<math>" OPEN("|") "</math></span> yes"},
  {"character by its octal code", R"D(\char'173 x)D", "{x"},
  {"character by its decimal and hexadecimal code", R"D(\char65\char"42)D", "AB"},
  {"macro for one character", R"D(\def\pct{\char'45}5\pct)D", "5%"},
  // glue and kerns of a plain amount give their width (a point is a tenth
  // of an em), stretch nothing; a penalty gives nothing
  {"horizontal glue gives its width", R"D(a\hskip 3pt plus 1pt b\kern-.1667em c\penalty50 d\hskip 0pt plus 1fil e)D",
   R"D(a<span style="margin-left:0.3em"></span>b<span style="margin-left:-0.1667em"></span>cde)D"},
  {"glue of a register or in a formula gives nothing", R"D(a\kern\parindent b $x\kern1em y$)D",
   "ab <math><mi>x</mi><mi>y</mi></math>"},
  {"parameters set and dropped", R"D(\emergencystretch=40pt \tolerance=10000 \parindent=1.5em Текст)D",
   "</a> Текст</p>"},
  {"box with a width", R"D(\hbox to 2in{X}\vbox{Y})D", "XY"},
  {"ignorespaces", R"D(a\ignorespaces    b)D", "ab"},
  {"symbol from the symbol font", R"D(\mathhexbox278)D", "§"},
  {"centred line", R"D(\centerline{Заголовок})D", R"D(<span class="center">Заголовок</span>)D"},
  {"hanging item", "x\n\n\\item{1.} Один", R"D(<p class="hang"><span class="label">1.</span>Один</p>)D"},
  {"hanging paragraph after a skip", R"D(x\yskip\hang Два)D", "x</p>\n<p class=\"hang\">Два</p>"},
  {"label in the indent", R"D(\textindent{а)} Три)D", R"D(<span class="label">а)</span>Три)D"},
  {"alignment in a display", R"D(до $$\vbox{\halign{#\hfil&\hfil#\cr a&1\cr bb&22\cr}}$$ после)D",
   R"D(до <math display="block"><mtext><span class="table"><span class="tr"><span class="td">a</span><span class="td r">1</span></span>)D"
   R"D(<span class="tr"><span class="td">bb</span><span class="td r">22</span></span></span></mtext></math> после)D"},
  // columns touch; the tabskip in force at a column's end spaces it from
  // the next; a negative glue in a cell moves its text back
  {"alignment columns as wide as their contents and tabskip",
   R"D(\halign{#&\tt#\tabskip=1em&#\cr x&.int&a\cr\hskip-1em y&.r&b\cr})D",
   R"D(<span class="table"><span class="tr"><span class="td">x</span><span class="td" style="padding-right:1em"><code>.int</code></span>)D"
   R"D(<span class="td" style="padding-right:1em">a</span></span><span class="tr"><span class="td"><span style="margin-left:-1em"></span>y</span>)D"
   R"D(<span class="td" style="padding-right:1em"><code>.r</code></span><span class="td" style="padding-right:1em">b</span></span></span>)D"},
  {"alignment row outside the columns", R"D(\halign{\hfil#\hfil\cr\noalign{между}x\cr})D",
   R"D(<span class="table"><span class="tr"><span class="td">между</span></span><span class="tr"><span class="td c">x</span></span></span>)D"},
  {"footnote: its mark in the text", R"D(a\footnote*{b} c)D",
   R"D(a<sup class="fnmark"><a id="fnr1" href="#fn1">*</a></sup> c</p>)D"},
  {"footnote: its text after the module", R"D(a\footnote*{b {\it c}} d)D",
   "</p>\n<p class=\"note\" id=\"fn1\"><a href=\"#fnr1\">*</a> b <i>c</i></p>\n</section>"},
  {"footnote text alone", R"D(a\vfootnote*{b})D", "</p>\n<p class=\"note\">* b</p>\n</section>"},
  {"files written are no text", R"D(\openout\w=contents \write\w{x}\closeout\w y)D", "</a> y</p>"},
  {"line breaks", R"D(a\linebreak b\newline c)D", "a<br>b<br>c"},
  {"sans serif and the math fonts", R"D({\sf x} $\cal A$ $\mit b$)D",
   R"D(<span class="sf">x</span> <math><mrow class="f-cal"><mi>A</mi></mrow></math> <math><mrow class="f-i"><mi>b</mi></mrow></math>)D"},
  {"a token as written, a name made of text, expansion order",
   R"D([\string\foo] [\string&] [\csname alpha\endcsname] [\csname nope\endcsname] [\expandafter\noexpand x])D",
   R"D([\foo] [&amp;] [α] [] [x])D"},
  {"a name made of text that the document defines", "\\def\\x{yz}\n\\M1. [\\csname x\\endcsname]\n\\fi\n", "[yz]", true},
  {"the plain format's fonts by their names", R"D({\tenrm a}{\tenbf b}{\tentt c}{\tenit d})D",
   "<span>a</span><b>b</b><code>c</code><i>d</i>"},
  {"breaks between paragraphs", R"D(a\smallbreak b\bigbreak c)D", "a</p>\n<p>b</p>\n<p>c</p>"},
  {"registers, rules of the page and marks set and dropped",
   R"D(\count0=1 \dimen2=3pt \overfullrule=0pt \everymath{y}\vadjust{z}\mark{m}\newwrite\w\nointerlineskip x)D", "</a> x</p>"},
  // ---- math
  {"relations and fences of the plain format", R"D($a\owns b\doteq c$ $\lgroup x\rgroup$)D",
   "<math><mi>a</mi>" REL("∋") BREAK "<mi>b</mi>" REL("≐") BREAK "<mi>c</mi></math> <math>" OPEN("⟮") "<mi>x</mi>" OPEN("⟯") "</math>"},
  {"modulus in parentheses", R"D($a\pmod{m}$)D",
   "<mi>a</mi><mspace width=\"1em\"/>" OPEN("(") "<mi class=\"fn-name\">mod</mi><mspace width=\"0.3333em\"/><mrow><mi>m</mi></mrow>" OPEN(")")},
  {"fraction with a bar of its own thickness; the text style's choice", R"D(${a\above 1pt b}$ $\mathchoice{d}{t}{s}{q}$)D",
   "<math><mrow><mfrac><mrow><mi>a</mi></mrow><mrow><mi>b</mi></mrow></mfrac></mrow></math> <math><mrow><mi>t</mi></mrow></math>"},
  {"lines of a display, centred", R"D($$\displaylines{a\cr b\cr}$$)D",
   "<math display=\"block\"><mtable class=\"array\"><mtr><mtd class=\"c\"><mi>a</mi></mtd></mtr>"
   "<mtr><mtd class=\"c\"><mi>b</mi></mtd></mtr></mtable></math>"},
  {"root of a degree", R"D($\root 3\of{x}$)D", "<math><mroot><mrow><mi>x</mi></mrow><mrow><mn>3</mn></mrow></mroot></math>"},
  {"marks under and over an expression",
   R"D($\underline{a}\underbrace{b}\overbrace{c}\overrightarrow{AB}$)D",
   "<munder accentunder=\"true\" class=\"line\"><mrow><mi>a</mi></mrow><mo stretchy=\"true\">_</mo></munder>"
   "<munder accentunder=\"true\"><mrow><mi>b</mi></mrow><mo stretchy=\"true\">⏟</mo></munder>"
   "<mover accent=\"true\"><mrow><mi>c</mi></mrow><mo stretchy=\"true\">⏞</mo></mover>"
   "<mover accent=\"true\"><mrow><mi>A</mi><mi>B</mi></mrow><mo stretchy=\"true\">→</mo></mover>"},
  // a negated relation is its own character where there is one, the
  // relation with a long solidus over it otherwise
  {"negated relations", R"D($a\not=b$ $a\not\in b$ $a\not<b$ $a\not\smile b$)D",
   "<math><mi>a</mi>" REL("≠") BREAK "<mi>b</mi></math> <math><mi>a</mi>" REL("∉") BREAK "<mi>b</mi></math> "
   "<math><mi>a</mi>" REL("≮") BREAK "<mi>b</mi></math> <math><mi>a</mi>" REL("⌣\u0338") BREAK "<mi>b</mi></math>"},
  {"relation with something over it", R"D($a\buildrel d\over=b$)D",
   "<math><mi>a</mi><mspace width=\"0.2778em\"/><mover>" ORD("=") "<mrow><mi>d</mi></mrow></mover>"
   "<mspace width=\"0.2778em\"/><mi>b</mi></math>"},
  {"ordinary and punctuation atoms", R"D($\mathord{+}1\mathpunct{.}x$)D",
   "<mrow><mrow>" ORD("+") "</mrow></mrow><mn>1</mn><mrow>" ORD(".") "</mrow>" THIN "<mi>x</mi>"},
  {"math character by class, font and position", R"D($\mathchar"0141\mathchar"2203$)D", "<math><mi>A</mi><mi>∗</mi></math>"},
  {"scripts take one character", "$d_0d_1$",
   "<msub><mrow><mi>d</mi></mrow><mn>0</mn></msub><msub><mrow><mi>d</mi></mrow><mn>1</mn></msub>"},
  {"script of a group", "$x^{n+1}$", "<msup><mrow><mi>x</mi></mrow><mrow><mi>n</mi>" BIN("+") "<mn>1</mn></mrow></msup>"},
  {"subscript and superscript", "$x_k^2$", "<msubsup><mrow><mi>x</mi></mrow><mi>k</mi><mn>2</mn></msubsup>"},
  {"a second superscript has no base", "$x^a^b$",
   "<msup><mrow><mi>x</mi></mrow><mi>a</mi></msup><msup><mrow></mrow><mi>b</mi></msup>"},
  {"script of a closing bracket", "$(a)^2$", OPEN(")") "</mrow><mn>2</mn></msup>"},
  {"a formula in a dropped argument leaves the base of a script", R"D($x\9{$y$}_k$)D",
   "<math><msub><mrow><mi>x</mi></mrow><mi>k</mi></msub></math>"},
  {"display", "$$x$$", "<math display=\"block\"><mi>x</mi></math>"},
  {"decimal number", "$3.14$", "<math><mn>3.14</mn></math>"},
  {"fraction", R"D(${a\over b+1}$)D",
   "<math><mrow><mfrac><mrow><mi>a</mi></mrow><mrow><mi>b</mi>" BIN("+") "<mn>1</mn></mrow></mfrac></mrow></math>"},
  {"floor", R"D($\lfloor x/2\rfloor$)D", OPEN("⌊") "<mi>x</mi>" ORD("/") "<mn>2</mn>" OPEN("⌋")},
  {"sized delimiters", R"D($\bigl(x\Bigr)\vert$)D", SIZED("(", "1.2em") "<mi>x</mi>" SIZED(")", "1.8em") OPEN("|")},
  {"delimiters as tall as they enclose", R"D($\left(x\over y\right.+1$)D",
   "<math><mrow>" FENCE("(") "<mfrac><mrow><mi>x</mi></mrow><mrow><mi>y</mi></mrow></mfrac></mrow>" BIN("+") BREAK "<mn>1</mn></math>"},
  {"Greek letters are operands", R"D($\theta+\Delta\phi$)D",
   "<mi>θ</mi>" BIN("+") BREAK "<mi mathvariant=\"normal\">Δ</mi><mi>ϕ</mi>"},
  {"large operator with limits", R"D($\sum_{i=1}^n$)D",
   "<munderover><mo largeop=\"true\" movablelimits=\"true\">∑</mo><mrow><mi>i</mi>" REL("=") "<mn>1</mn></mrow><mi>n</mi></munderover>"},
  {"a space after a large operator takes its limits away", R"D($\sum\,^n$)D",
   "<msup><mrow><mo largeop=\"true\" movablelimits=\"true\">∑</mo><mspace width=\"0.1667em\"/></mrow><mi>n</mi></msup>"},
  {"operator name", R"D($\sin x$)D", "<mi class=\"fn-name\">sin</mi>" THIN "<mi>x</mi>"},
  {"operator name with a subscript", R"D($\max_k x$)D",
   "<msub><mrow><mi class=\"fn-name\">max</mi></mrow><mi>k</mi></msub>" THIN "<mi>x</mi>"},
  {"mod", R"D($a\bmod b$)D", "<mi>a</mi>" BIN("mod") BREAK "<mi>b</mi>"},
  {"formula breaks only at its own level", R"D($a+{b+c}=x_{i+1}$)D",
   "<math><mi>a</mi>" BIN("+") BREAK "<mrow><mi>b</mi>" BIN("+") "<mi>c</mi></mrow>" REL("=") BREAK
   "<msub><mrow><mi>x</mi></mrow><mrow><mi>i</mi>" BIN("+") "<mn>1</mn></mrow></msub></math>"},
  {"formula with an over at its level never breaks", R"D($a+b\over c$)D",
   "<math><mfrac><mrow><mi>a</mi>" BIN("+") "<mi>b</mi></mrow><mrow><mi>c</mi></mrow></mfrac></math>"},
  {"display never breaks", R"D($$a=b$$)D", "<math display=\"block\"><mi>a</mi>" REL("=") "<mi>b</mi></math>"},
  // a formula and the character of text against it stay on one line
  {"formula with touching quotes and punctuation", R"D(<<$x$>>, ``$a=b$''. $y$)D",
   "<span class=\"nobr\">«<math><mi>x</mi></math>»</span>, <span class=\"nobr\">“<math><mi>a</mi>" REL("=")
   "</math></span><span class=\"nobr\"><math><mi>b</mi></math>”</span>. <math><mi>y</mi></math></p>"},
  {"formula between touching brackets", R"D(($x$) и $x$-й)D",
   "<span class=\"nobr\">(<math><mi>x</mi></math>)</span> и <span class=\"nobr\"><math><mi>x</mi></math>-</span>й"},
  {"relation at the start", R"D($\ge0$)D", "<math><mo lspace=\"0\" rspace=\"0.2778em\">≥</mo><mn>0</mn></math>"},
  {"root", R"D($\sqrt{2}$)D", "<msqrt><mrow><mn>2</mn></mrow></msqrt>"},
  {"primes are one superscript, with the subscript after them", R"D($Z'_1+Z''$)D",
   "<msubsup><mrow><mi>Z</mi></mrow><mn>1</mn>" ORD("′") "</msubsup>" BIN("+") BREAK "<msup><mrow><mi>Z</mi></mrow>" ORD("″") "</msup>"},
  {"large operators and symbols of the plain format", R"D($$\bigcup_i A\sqcup\hbar$$)D",
   "<munder><mo largeop=\"true\" movablelimits=\"true\">⋃</mo><mi>i</mi></munder><mi>A</mi>" BIN("⊔") "<mi>ℏ</mi></math>"},
  {"long arrow", R"D($x\longleftarrow y$)D", "<mi>x</mi>" REL("⟵") BREAK "<mi>y</mi>"},
  {"binomial", R"D(${n\choose k}$)D",
   "<math><mrow><mrow>" FENCE("(") "<mfrac linethickness=\"0\"><mrow><mi>n</mi></mrow><mrow><mi>k</mi></mrow></mfrac>" FENCE(")")
   "</mrow></mrow></math>"},
  {"equation number", R"D($$x\eqno(1)$$)D", "<mi>x</mi><mspace width=\"2em\"/>" OPEN("(") "<mn>1</mn>" OPEN(")") "</math>"},
  {"aligned equations", R"D($$\eqalign{a&=b\cr c&=d+1\cr}$$)D",
   "<math display=\"block\"><mtable class=\"array\"><mtr><mtd class=\"r\"><mi>a</mi></mtd><mtd class=\"j\"><mrow></mrow>" REL("=")
   "<mi>b</mi></mtd></mtr><mtr><mtd class=\"r\"><mi>c</mi></mtd><mtd class=\"j\"><mrow></mrow>" REL("=") "<mi>d</mi>" BIN("+")
   "<mn>1</mn></mtd></mtr></mtable></math>"},
  {"cases with formulas in their text", R"D($$\cases{1,&if $x>0$;\cr 0,&otherwise.\cr}$$ and $y$ after)D",
   "<mrow>" FENCE("{") "<mtable class=\"array\"><mtr><mtd class=\"l\"><mn>1</mn>" COMMA "</mtd><mtd class=\"t\"><mtext>if\u00A0</mtext>"
   "<mrow><mi>x</mi>" REL("&gt;") "<mn>0</mn></mrow><mtext>;</mtext></mtd></mtr><mtr><mtd class=\"l\"><mn>0</mn>" COMMA "</mtd>"
   "<mtd class=\"t\"><mtext>otherwise.</mtext></mtd></mtr></mtable></mrow></math> and <math><mi>y</mi></math> after"},
  {"prime and thick space", R"D($f\prime\;g$)D", "<mi>f</mi><mi>′</mi><mspace width=\"0.2778em\"/><mi>g</mi>"},
  {"an over in a one-item argument reaches nothing outside it", R"D($a\centerline\over b$)D",
   R"D(<math><mi>a</mi><mtext><span class="center"></span></mtext><mi>b</mi></math>)D"},
  {"a font switch as a one-item argument ends with it", R"D($\hbox\rm x$)D",
   R"D(<math><mtext><span></span></mtext><mi>x</mi></math>)D"},
  {"accent over a letter", R"D($\bar d+\vec{v}$)D",
   "<mover accent=\"true\"><mi>d</mi><mo stretchy=\"false\">¯</mo></mover>" BIN("+") BREAK
   "<mover accent=\"true\"><mrow><mi>v</mi></mrow><mo stretchy=\"false\">→</mo></mover>"},
  {"font switch in a formula", R"D(${\rm d}x$)D", "<mrow><mrow class=\"f-span\"><mi>d</mi></mrow></mrow><mi>x</mi>"},
  // ---- module names
  {"module name", R"D(\X2:Имя\X)D",
   R"D(<span class="mod">⟨<a href="#m2">Имя</a> <span class="mnum"><a href="#m2">2</a></span>⟩</span>)D"},
  {"module name of a changed module", R"D(\X3\*:Имя\X)D",
   R"D(<a href="#m3">3</a><span class="chg">*</span>)D"},
  {"module name never defined", R"D(\X0:Имя\X)D",
   R"D(<span class="mod undef">⟨Имя <span class="mnum">не определён</span>⟩</span>)D"},
  {"module name with Pascal", R"D(\X2:Взять $\|x$\X)D",
   R"D(<a href="#m2">Взять <math><mi class="id">x</mi></math></a>)D"},
  {"module name of a module the page lacks", R"D(\X77:Имя\X)D",
   R"D(⟨<span class="nolink">Имя</span> <span class="mnum"><span class="nolink">77</span></span>⟩)D"},
  // ---- code parts
  {"code lines and levels", R"D(\P\&{begin}\1\6\|x\K1;\2\6\&{end}\par)D",
   "<div class=\"l\" style=\"--s:0;--h:2\"><b class=\"rw\">begin</b></div>\n"
   "<div class=\"l\" style=\"--s:1;--h:2\"><i class=\"id\">x</i> ← 1;</div>\n"
   "<div class=\"l\" style=\"--s:0;--h:1\"><b class=\"rw\">end</b></div>\n"},
  {"formula in a comment of code keeps its closing brace", R"D(\P\|x;\C{вершина $\ge0$}\par)D",
   R"D(<span class="cmt">{вершина <span class="nobr"><math><mo lspace="0" rspace="0.2778em">≥</mo><mn>0</mn></math>}</span></span>)D"},
  {"formula in a heading keeps its punctuation", R"D(\input rqevmac
\N1. Оценка <<$n^2$>>. Текст
\fi
)D", R"D(Оценка <span class="nobr">«<math><msup><mrow><mi>n</mi></mrow><mn>2</mn></msup></math>»</span></h2>)D", true},
  {"backup", R"D(\P\1\1\6\4\&{else}\par)D", R"D(<div class="l" style="--s:1;--h:3"><b class="rw">else</b>)D"},
  {"extra space", R"D(\P\|a\7\|b\par)D", R"D(<div class="l gap" style="--s:0;--h:1"><i class="id">b</i>)D"},
  {"macro definition", R"D(\Y\P\D \37$\\{n}\S24$\par)D",
   R"D(<b class="rw">define</b> <wbr><i class="id">n</i>)D" NB "≡" TH "24"},
  {"format definition", R"D(\P\F \37$\\{shl}\S\\{div}$\par)D", R"D(<b class="rw">format</b> <wbr>)D"},
  {"named code part", R"D(\P$\4\X2:Имя\X\mathrel{+}\S$\6\|x\par)D", "⟩</span>" NB "+" TH NB "≡" TH},
  // ---- footnotes
  {"one other definition", R"D(\P\|x\par
\A4.)D", R"D(<p class="fn">См. также раздел <a href="#m4">4</a>.</p>)D"},
  {"two other definitions", R"D(\As4\ET11.)D",
   R"D(См. также разделы <a href="#m4">4</a> и <a href="#m11">11</a>.)D"},
  {"one use", R"D(\U1.)D", R"D(Этот код использован в разделе <a href="#m1">1</a>.)D"},
  {"two uses", R"D(\Us8\ET10.)D", R"D(Этот код использован в разделах <a href="#m8">8</a> и <a href="#m10">10</a>.)D"},
  {"three uses, one changed", R"D(\Us8, 9\*\ETs10.)D",
   R"D(в разделах <a href="#m8">8</a>, <a href="#m9">9</a><span class="chg">*</span> и <a href="#m10">10</a>.)D"},
  // ---- the frame of the document
  {"module head", "\\M12. Текст\n\\fi\n", R"D(<section class="module" id="m12">
<p><a href="#m12"><span class="num">12.</span></a> Текст</p>)D", true},
  {"changed module head", "\\M3\\*. x\n\\fi\n", R"D(<span class="chg" title="Раздел изменён">*</span>)D", true},
  {"starred module", "\\N2.  Введение. Текст\n\\fi\n",
   R"D(<h2 class="title"><a href="#m2"><span class="num">2.</span></a> Введение</h2>
<p>Текст</p>)D", true},
  {"contents", "\\N2.  Введение. Текст\n\\fi\n",
   R"D(<li><a href="#m2"><span class="num">2</span> Введение</a></li>)D", true},
  {"title from the limbo", "\\input rqevmac\n\\def\\title{СЛОВА}\n\n\\M1. x\n\\fi\n",
   "<title>СЛОВА</title>", true},
  {"title in the header", "\\def\\title{{\\it Ч} 1}\n\\M1. x\n\\fi\n", "<h1><i>Ч</i> 1</h1>", true},
  {"module name in the title, in the header",
   "\\def\\title{A \\X2:B\\X}\n\\M2. x\n\\fi\n",
   R"D(<h1>A <span class="mod">⟨<a href="#m2">B</a> <span class="mnum"><a href="#m2">2</a></span>⟩</span></h1>)D", true},
  {"module name in the title, as the window's title",
   "\\def\\title{A \\X2:B\\X}\n\\M2. x\n\\fi\n", "<title>A ⟨B 2⟩</title>", true},
  {"limbo macro expanded", "\\def\\TP{Турбо Паскаль}\n\\M1. Для \\TP\\ 7.\n\\fi\n", "Для Турбо Паскаль 7.", true},
  {"limbo set-up not shown", "\\font\\ninerm=cmr9 \\hsize=5in\n\\M1. x\n\\fi\n", "<main>\n<section class=\"module\" id=\"m1\">", true},
  {"limbo set-up of registers and codes not shown",
   "\\magnification=1200 \\nopagenumbers\n\\pageno=\\contentspagenumber \\advance\\pageno by 1\n\\catcode`E=13 \\let E=\\relax\n\\let\\x=\\relax\n"
   "\\mathchardef\\vb=\"026A\n\\M1. x\n\\fi\n", "<main>\n<section class=\"module\" id=\"m1\">", true},
  {"a conditional in a limbo definition", "\\def\\today{\\ifcase\\month\\or Jan\\or Feb\\fi}\n\\def\\title{T}\n\\M1. \\today x\n\\fi\n",
   "<title>T</title>", true},
  {"a macro using a conditional leaves the module going on", "\\def\\today{\\ifcase\\month\\or Jan\\fi}\n\\M1. a \\today b\n\\fi\n",
   "<p><a href=\"#m1\"><span class=\"num\">1.</span></a> a b</p>", true},
  {"title page of the limbo",
   "\\def\\topofcontents{\\null\\vfill\\centerline{\\titlefont Программа}\n  \\vskip 15pt\\centerline{(Версия 2)}\\vfill}\n"
   "\\N1. Введение. x\n\\fi\n",
   "</header>\n<section class=\"titlepage\">\n<span class=\"center\"><span>Программа</span></span> <span class=\"center\">(Версия 2)</span>"
   "\n</section>\n<nav id=\"contents\"", true},
  {"module-start macro redefined with part numbers: the heading",
   "\\def\\N#1. \\[#2]#3.{\\MN#1.\\vfill\\def\\rhead{ЧАСТЬ #2:\\uppercase{#3}}}\n\\N3. \\[3] Ввод. Текст\n\\fi\n",
   R"D(<h2 class="title"><a href="#m3"><span class="num">3.</span></a> 3. Ввод</h2>
<p>Текст</p>)D", true},
  {"module-start macro redefined with part numbers: the contents",
   "\\def\\N#1. \\[#2]#3.{\\MN#1.}\n\\N3. \\[3] Ввод. Текст\n\\fi\n",
   R"D(<li><a href="#m3"><span class="num">3</span> 3. Ввод</a></li>)D", true},
  {"a title the redefined macro does not match is read as written",
   "\\def\\N#1. \\[#2]#3.{\\MN#1.}\n\\N4.  Конец. Текст\n\\fi\n",
   R"D(<span class="num">4.</span></a> Конец</h2>)D", true},
  {"macro with a parameter", "\\def\\two#1{x#1y}\n\\M1. \\two{ab} \\two c\n\\fi\n", "xaby xcy", true},
  {"limbo text shown", "\\input rqevmac\n\\centerline{Заголовок}\nВступление.\n\n\\M1. x\n\\fi\n",
   "<main>\n<section class=\"limbo\">\n<p><span class=\"center\">Заголовок</span> Вступление.</p>\n</section>", true},
  {"page in English", "\\M1. All of it in English.\n\\fi\n", "<html lang=\"en\">", true},
  {"page in Russian", "\\M1. Всё по-русски, кроме слова English.\n\\fi\n", "<html lang=\"ru\">", true},
  {"string broken at a line end", "\\M1. \\.{\\'a\\ b\\\nc\\'}\n\\fi\n", R"D(<code class="str">'a b c'</code>)D", true},
  {"changed modules", "\\M3\\*. x\n\\fi\n\n\\ch 3\\*.\n\\inx\n\\fin\n\\con\n",
   R"D(<p id="changes" class="changes">Изменён раздел <a href="#m3">3</a><span class="chg">*</span>.</p>)D", true},
  {"index entry", "\\M11. x\n\\fi\n\\M12. y\n\\fi\n\\inx\n\\:\\\\{буква}, \\[11], 12.\n\\fin\n\\con\n",
   R"D(<li><span class="key"><i class="id">буква</i></span> <a href="#m11"><span class="def">11</span></a>, <a href="#m12">12</a></li>)D", true},
  {"index entry with a sort key", "\\M1. x\n\\fi\n\\inx\n\\:\\9{ключ}{показ}, 1.\n\\fin\n\\con\n",
   R"D(<span class="key">показ</span>)D", true},
  {"index letters and their bar",
   "\\M1. x\n\\fi\n\\inx\n\\:\\\\{буква}, 1.\n\\:\\\\{вода}, 1.\n\\:\\\\{alpha}, 1.\n\\fin\n\\con\n",
   "<nav class=\"letters\"><a href=\"#ix1\">Б</a><a href=\"#ix2\">В</a><a href=\"#ix3\">A</a></nav>", true},
  {"index groups by sort key; symbols, sub-entries and letters met before open no group",
   "\\M1. x\n\\fi\n\\inx\n\\:\\9{ключ}{показ}, 1.\n\\:\\9{кот}{\\quad под}, 1.\n\\:\\\\{лес}, 1.\n"
   "\\:\\.{(}, 1.\n\\:\\\\{луг}, 1.\n\\:\\\\{кит}, 1.\n\\fin\n\\con\n",
   "<nav class=\"letters\"><a href=\"#ix1\">К</a><a href=\"#ix2\">Л</a></nav>", true},
  {"index letter heading", "\\M1. x\n\\fi\n\\inx\n\\:\\\\{буква}, 1.\n\\:\\\\{вода}, 1.\n\\fin\n\\con\n",
   "</ul>\n<h3 class=\"letter\" id=\"ix2\">В</h3>\n<ul>\n<li><span class=\"key\"><i class=\"id\">вода</i></span>", true},
  {"index link in the header", "\\M1. x\n\\fi\n\\inx\n\\fin\n\\con\n", R"D(<a href="#index">Указатель</a>)D", true},
  {"module name list", "\\M13. x\n\\fi\n\\M14. y\n\\fi\n\\inx\n\\fin\n\\:\\X14:Имя\\X\n\\U13.\n\\con\n",
   R"D(<li><span class="mod">⟨<a href="#m14">Имя</a> <span class="mnum"><a href="#m14">14</a></span>⟩</span><span class="fn">Этот код использован в разделе <a href="#m13">13</a>.</span>)D", true},
};
// clang-format on

class Construct : public testing::TestWithParam<Case> {};

// Runs once for each row of kCases. It asks only that the fragment occurs somewhere, so a row
// stays valid when other parts of the page change, but it also says nothing about them; faults in
// the formulas outside the fragment are left to FormulasAreWellFormed.
TEST_P(Construct, GivesItsFragment) {
  // A reference is enough, since the framework keeps the parameter for as long as the test runs.
  // The row is needed again in the failure message, both for the document and for the fragment.
  const Case& c = GetParam();
  // The whole page is rendered, not a single paragraph, because fragments may lie anywhere in it:
  // in the head, the header, the contents, the module, the footnotes after it or the index.
  const std::string page = html::render_page(document_of(c));
  // The search covers the page from its first byte, which the rows for the window's title need.
  // The streamed part is evaluated only on failure; it builds the document once more, so that the
  // input can be read as the renderer got it, and shows the page from its body on to leave the
  // long head out.
  EXPECT_NE(page.find(c.fragment), std::string::npos)
      << "document:\n" << document_of(c) << "\nexpected:\n" << c.fragment << "\npage body:\n"
      << page.substr(page.find("<body>"));
}

// Makes the last part of a test's name from the row's description, since the framework accepts
// only letters, digits and underscores there. The row for an en dash becomes
// Vocabulary/Construct.GivesItsFragment/en_dash, which can be given to a test filter to run that
// row alone.
std::string case_name(const testing::TestParamInfo<Case>& info) {
  // Starts empty and gains one character for each character of the description, so a description
  // must not be empty: an empty name is refused by the framework just as a repeated one is.
  std::string name;
  // Other characters are replaced one by one, not gathered into a single underscore: "and, or,
  // not" gives and__or__not, with two underscores for each comma and its blank. The cast is needed
  // because isalnum is undefined for negative values, which a plain char may hold for any byte
  // above 127.
  for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

// Every page of the table holds well-formed formulas.
TEST_P(Construct, FormulasAreWellFormed) {
  // The page is rendered afresh, so this test does not depend on the other one having run and can
  // fail on its own. A row without formulas passes as well, because mathml_fault steps over html
  // as long as no math element is open. A formula split by BREAK passes too: the first math
  // element is closed before the second begins, so neither lies directly in the other.
  const std::string page = html::render_page(document_of(GetParam()));
  // The checker returns its finding as text, so comparing with an empty string makes a failure
  // print the fault, its byte offset and up to 80 bytes of the page from there. Only direct
  // children are counted: for $x_k^2$ the msubsup holds an mrow, an mi and an mn, which makes the
  // three it must have, while the mi inside the mrow counts for the mrow.
  EXPECT_EQ(html_check::mathml_fault(page), "");
}

// Joins the table to both tests of Construct, so a row added to kCases gives two new tests without
// further changes. The values are taken from the array in order, and case_name supplies the names;
// without it the tests would be told apart only by their index, which shifts whenever a row is
// inserted.
INSTANTIATE_TEST_SUITE_P(Vocabulary, Construct, testing::ValuesIn(kCases), case_name);

}  // namespace
