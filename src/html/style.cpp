/*
 * Supplies the style sheet of the generated pages as one block of CSS text. Colours, font stacks
 * and the indent step are custom properties at its head, which the later rules read through var(),
 * so a change there reaches the whole page. The rules meet the HTML by class name alone: text.cpp
 * writes center, label, phantom and fnmark, and touching.cpp writes nobr, so a name changed on one
 * side leaves its elements unstyled. The narrow-window and print blocks stand last because,
 * between selectors of equal specificity, the later rule wins; moved up, they would lose to the
 * general rules.
 */
#include "html/style.h"

namespace html {

// The view points into a string literal, which lives as long as the program, so a caller may keep
// it without copying. Lines of code are indented by --h and --s, which the sheet reads but never
// sets: they have to come with the element. With --h 3, --s 1 and a step of 1.2em, the padding is
// 3.6em and the text indent (1 - 3) * 1.2 = -2.4em, so the first line starts at 1.2em and its
// continuations at 3.6em. In a narrow window the step of .8em turns these into .8em and 2.4em.
std::string_view page_style() {
  // A raw literal: backslashes and quotes reach the browser unchanged, and so would a C++ comment
  // written inside. It ends at the first closing parenthesis followed by css and a quote. Order
  // counts within the sheet too: .note appears twice, and the later rule replaces the font size
  // and adds a colour while the earlier margin, padding and indent remain. Since text-indent is
  // inherited, boxes inside hanging paragraphs, such as .label and .table, reset it to 0. In
  // print, a .code box without a ninth line is kept whole: eight lines stay together, nine may be
  // split.
  return R"css(:root {
  --ink: #1d1d1f; --muted: #6b6b73; --rule: #d9d6cf; --paper: #fdfcf9;
  --code-bg: #f4f2ec; --link: #1f4f8f; --mark: #b3261e; --step: 1.2em;
  --serif: "PT Serif", "Noto Serif", "DejaVu Serif", Georgia, "Times New Roman", serif;
  --mono: "DejaVu Sans Mono", "Liberation Mono", Consolas, monospace;
}
* { box-sizing: border-box; }
html { -webkit-text-size-adjust: 100%; }
body {
  margin: 0 auto; padding: 0 1.25rem 4rem; max-width: 50rem;
  font: 17px/1.55 var(--serif);
  color: var(--ink); background: var(--paper);
  overflow-wrap: break-word;
}
a { color: var(--link); text-decoration: none; }
a:hover, a:focus { text-decoration: underline; }
header.top { border-bottom: 2px solid var(--ink); padding: 1.5rem 0 .6rem; margin-bottom: 1.5rem; }
header.top h1 { margin: 0 0 .4rem; font-size: 1.7rem; line-height: 1.25; }
header.top nav a { margin-right: 1.2em; font-size: .95rem; white-space: nowrap; }
h2 { font-size: 1.3rem; line-height: 1.3; margin: 2.2rem 0 .6rem; }
nav.contents ol { list-style: none; padding: 0; margin: 0; columns: 2 16rem; }
nav.contents li { margin: .15rem 0; break-inside: avoid; padding-left: 2.2em; text-indent: -2.2em; }
.num { font-weight: bold; color: var(--ink); }
nav.contents .num { display: inline-block; min-width: 2.2em; text-indent: 0; }
section.module { margin: 0 0 1.2rem; padding-top: .4rem; border-top: 1px solid var(--rule); }
section.module.starred { border-top: 2px solid var(--ink); margin-top: 2rem; }
section.module h2.title { margin: .3rem 0 .5rem; }
section.module:target { background: #fff6d6; }
p { margin: .45rem 0; text-align: left; hyphens: auto; }
.chg { color: var(--mark); font-weight: bold; }
i.id { font-style: italic; }
b.rw { font-weight: bold; }
code, .str, .verb { font-family: var(--mono); font-size: .86em; }
.str, .verb { white-space: pre-wrap; }
math { font-family: "STIX Two Math", "Latin Modern Math", "DejaVu Math TeX Gyre", "Cambria Math", math; }
math[display="block"] { margin: .5rem 0; padding: .15em 0; max-width: 100%; overflow-x: auto; overflow-y: hidden; }
math mtext, math .id, math .rw, math .fn-name, math .const { font-family: var(--serif); }
math .id { font-style: italic; text-transform: none; }
math .rw { font-weight: bold; }
math .str, math .verb { font-family: var(--mono); }
math .f-i mi, math .f-em mi { font-style: italic; text-transform: none; }
math .f-span mi { font-style: normal; text-transform: none; }
math .f-b { font-weight: bold; }
math .f-code mi { font-family: var(--mono); font-style: normal; text-transform: none; }
math .f-sc mi { font-variant: small-caps; font-style: normal; text-transform: none; }
math[display="block"] > mtext > .table { display: table; margin: .3rem auto; }
.const sub { font-size: .7em; }
code { hyphens: manual; }
.cmt { font-style: normal; color: #3c3c44; }
.cmt::before { content: "\2003"; }
.mod { font-style: normal; }
.mod .mnum { font-size: .8em; }
.mod.undef { color: var(--mark); }
.cs { font-family: var(--mono); font-size: .85em; color: var(--mark);
      background: #fde8e6; border-radius: 3px; padding: 0 .15em; }
.sc { font-variant: small-caps; }
.sf, math .f-sf mi { font-family: sans-serif; font-style: normal; text-transform: none; }
math munder.line > :first-child { border-bottom: .06em solid; padding-bottom: .08em; }
math mover.line > :first-child { border-top: .06em solid; padding-top: .08em; }
math .line > mo { visibility: hidden; }
math .f-cal mi { font-style: normal; text-transform: none; }
.fnmark { line-height: 0; }
.hrule { display: block; border-top: 1px solid currentColor; margin: .3em 0; }
.fnmark a { text-decoration: none; }
.note { font-size: .92rem; margin: .3rem 0; padding-left: 1.2em; text-indent: -1.2em; }
:not(.note) + .note { border-top: 1px solid var(--rule); padding-top: .3rem; }
.nolink { color: inherit; }
.code { background: var(--code-bg); border-left: 3px solid var(--rule); padding: .45rem .8rem;
        margin: .6rem 0; line-height: 1.45; }
.code .l { padding-left: calc(var(--h) * var(--step));
           text-indent: calc((var(--s) - var(--h)) * var(--step)); }
.code .l.gap { margin-top: .55em; }
.fn { font-size: .92rem; color: var(--muted); margin: .3rem 0; }
footer.end { margin-top: 3rem; border-top: 2px solid var(--ink); }
.changes { font-style: italic; }
.index ul, .names ul { list-style: none; padding: 0; margin: 0; }
.index ul { columns: 2 20rem; column-gap: 2rem; }
.index li, .names li { margin: .12rem 0; padding-left: 1.5em; text-indent: -1.5em; break-inside: avoid; }
.index .def { text-decoration: underline; }
.index .key { margin-right: .4em; }
.index h3.letter { font-size: 1.05rem; margin: .9rem 0 .2rem; border-bottom: 1px solid var(--rule); }
.index nav.letters { margin: .3rem 0 .6rem; line-height: 1.9; }
.index nav.letters a { display: inline-block; min-width: 1.6em; text-align: center; }
.names .fn { display: block; margin: 0 0 .35rem 1.5em; text-indent: 0; }
.note { font-size: .9rem; color: var(--muted); }
.limbo { margin-bottom: 1.5rem; }
.center { display: block; text-align: center; }
.logo { font-variant: small-caps; letter-spacing: .02em; }
p.hang { padding-left: 2em; text-indent: -2em; }
p.hang2 { padding-left: 3.5em; text-indent: -2em; }
.label { display: inline-block; min-width: 2em; margin-right: .5em; text-indent: 0; }
/* An alignment is a box of its own that scrolls sideways when it is wider
   than the line (never up and down: a tall delimiter is no reason for a
   scroll bar); its rows make the table inside.  Cells have no padding: columns
   are as wide as their contents and the alignment's own spaces make them. */
.table { display: inline-block; max-width: 100%; overflow-x: auto; overflow-y: hidden; vertical-align: middle;
         border-collapse: collapse; text-align: left; margin: .2rem 0; text-indent: 0; }
.tr { display: table-row; }
.td { display: table-cell; padding: 0; white-space: nowrap; }
.td.r { text-align: right; }
.td.c { text-align: center; }
.frac { display: inline-flex; flex-direction: column; vertical-align: middle; text-align: center; font-size: .92em; }
.frac > .nu { border-bottom: 1px solid currentColor; padding: 0 .15em; }
.frac > .de { padding: 0 .15em; }
.root .rad { border-top: 1px solid currentColor; padding: 0 .1em; }
.fn-name { font-style: normal; }
.nobr { white-space: nowrap; }
.cut { color: var(--mark); font-weight: bold; }
.logo .lower { position: relative; top: .22em; margin: 0 -.06em 0 -.1em; }
.phantom { visibility: hidden; }
.fill { display: inline-block; min-width: 3em; vertical-align: middle; }
.fill.rule { border-bottom: 1px solid currentColor; }
.fill.dots { border-bottom: 2px dotted currentColor; }
.frac.atop > .nu { border-bottom: 0; }
mtable.array mtd { padding: .1em 0; }
mtable.array mtd.r { text-align: right; }
mtable.array mtd.l, mtable.array mtd.j, mtable.array mtd.t { text-align: left; }
mtable.array mtd.t { padding-left: 1em; }
.titlepage { text-align: center; margin: 1rem 0 2rem; }
.titlepage > .center:first-child { font-size: 1.5em; font-weight: bold; margin-bottom: .4em; }
@media (max-width: 36rem) {
  body { font-size: 16px; padding: 0 .7rem 3rem; }
  :root { --step: .8em; }
  .code { padding: .4rem .45rem; margin-left: -.35rem; margin-right: -.35rem; }
  header.top h1 { font-size: 1.4rem; }
}
@media print {
  @page { margin: 18mm 16mm; @bottom-center { content: counter(page); font-size: 9pt; } }
  body { max-width: none; padding: 0; background: #fff; color: #000; font-size: 10.5pt; }
  header.top nav { display: none; }
  nav.contents { break-after: page; }
  a { color: inherit; }
  section.module { break-inside: auto; border-top-color: #999; }
  section.module.starred { break-before: auto; }
  /* A module's number or heading stays with its first lines: a paragraph
     leaves no single line behind, and the paragraph that opens a module
     and leads straight into its code (or is the number alone) goes whole
     with the code's first lines.  The first line of code, the "<name> ="
     of a definition, stays with the code under it; a short box of code
     is never split. */
  h2 { break-after: avoid; }
  p { orphans: 2; widows: 2; }
  section.module > :is(p:first-child, h2 + p):has(+ .code) { break-inside: avoid; break-after: avoid; }
  .code { background: none; border-left: 1px solid #999; break-inside: auto; }
  .code:not(:has(> .l:nth-child(9))) { break-inside: avoid; }
  .code .l { break-inside: avoid; orphans: 2; widows: 2; }
  .code .l:first-child { break-after: avoid; }
  .table, math[display="block"] { overflow: visible; }
  .cs { background: none; border: 1px solid #999; }
  footer.end { break-before: page; }
}
)css";
}

}  // namespace html
