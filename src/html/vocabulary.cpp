// The vocabulary of a document, one row per control sequence: its name,
// where the meaning applies, what the renderer does, and the HTML it uses.
// A name with one meaning in prose and another in Pascal has two rows.
#include "html/vocabulary.h"

namespace html {
namespace {

using enum Action;
// Short names keep the columns of the table narrow. ANY makes a row count in prose and in Pascal
// alike, TEXT and PASCAL in one of them only. A name may therefore have two rows, as "S" does: the
// section sign in prose, the equivalence sign in Pascal. Names are matched exactly, case included,
// so "v" is an accent while "V" is the logical or. When adding a row, look for the same name
// further up: an earlier row that covers the same context hides the new one.
constexpr Where ANY = Where::any, TEXT = Where::text, PASCAL = Where::pascal;

// clang-format off
constexpr Rule kRules[] = {
  // name        where   action          html
  // ---- the frame of the document
  {"M",          ANY,    module_head,    ""},
  {"N",          ANY,    starred_head,   ""},
  {"fi",         ANY,    module_end,     ""},
  {"P",          ANY,    code_begin,     ""},
  {"Y",          ANY,    skip,           ""},
  {"A",          ANY,    other_defs,     ""},
  {"As",         ANY,    other_defs,     ""},
  {"U",          ANY,    uses,           ""},
  {"Us",         ANY,    uses,           ""},
  {"ch",         ANY,    changed_list,   ""},
  {"inx",        ANY,    index_begin,    ""},
  {"fin",        ANY,    index_end,      ""},
  {"con",        ANY,    list_end,       ""},
  {":",          ANY,    entry,          ""},
  {"9",          ANY,    ignore_argument, ""},
  {"par",        ANY,    code_end,       ""},
  // ---- set-up: definitions are kept, the rest has nothing to show
  {"def",        ANY,    define,         ""},
  {"input",      ANY,    ignore,         ""},
  {"relax",      ANY,    ignore,         ""},
  {"noindent",   ANY,    ignore,         ""},
  {"indent",     ANY,    ignore,         ""},
  {"hfil",       ANY,    ignore,         ""},
  {"hfill",      ANY,    ignore,         ""},
  {"hss",        ANY,    ignore,         ""},
  {"/",          ANY,    ignore,         ""},
  {"*",          ANY,    changed_mark,   ""},
  {"ET",         ANY,    symbol,         " и "},
  {"ETs",        ANY,    symbol,         " и "},
  // ---- prose: fonts, spaces, breaks
  {"it",         ANY,    font,           "i"},
  {"sl",         ANY,    font,           "i"},
  {"em",         ANY,    font,           "em"},
  {"bf",         ANY,    font,           "b"},
  {"tt",         ANY,    font,           "code"},
  {"rm",         ANY,    font,           "span"},
  {"sc",         ANY,    font,           "span class=\"sc\""},
  {" ",          ANY,    symbol,         " "},
  {",",          ANY,    symbol,         "\u2009"},
  {"thinspace",  ANY,    symbol,         "\u2009"},
  {"enspace",    ANY,    symbol,         "\u2002"},
  {"quad",       ANY,    symbol,         "\u2003"},
  {"qquad",      ANY,    symbol,         "\u2003\u2003"},
  {"-",          ANY,    symbol,         "\u00AD"},
  {"break",      ANY,    line_break,     ""},
  {"smallskip",  TEXT,   paragraph,      ""},
  {"medskip",    TEXT,   paragraph,      ""},
  {"bigskip",    TEXT,   paragraph,      ""},
  {"item",       TEXT,   symbol,         "<br>\u2022 "},
  {"hbox",       ANY,    box,            ""},
  {"centerline", ANY,    box,            ""},
  {"mbox",       ANY,    box,            ""},
  // ---- prose: escaped specials and symbols
  {"#",          ANY,    symbol,         "#"},
  {"$",          ANY,    symbol,         "$"},
  {"%",          ANY,    symbol,         "%"},
  {"_",          ANY,    symbol,         "_"},
  {"{",          ANY,    symbol,         "{"},
  {"}",          ANY,    symbol,         "}"},
  {"ldots",      ANY,    symbol,         "\u2026"},
  {"dots",       ANY,    symbol,         "\u2026"},
  {"cdots",      ANY,    symbol,         "\u22EF"},
  {"copyright",  ANY,    symbol,         "\u00A9"},
  {"dag",        ANY,    symbol,         "\u2020"},
  {"ddag",       ANY,    symbol,         "\u2021"},
  {"lq",         ANY,    symbol,         "\u2018"},
  {"rq",         ANY,    symbol,         "\u2019"},
  {"slash",      ANY,    symbol,         "/"},
  {"ss",         ANY,    symbol,         "\u00DF"},
  {"ae",         ANY,    symbol,         "\u00E6"},
  {"oe",         ANY,    symbol,         "\u0153"},
  {"o",          ANY,    symbol,         "\u00F8"},
  {"l",          ANY,    symbol,         "\u0142"},
  {"i",          ANY,    symbol,         "\u0131"},
  {"S",          TEXT,   symbol,         "\u00A7"},
  // ---- prose: accents on the next letter
  {"'",          TEXT,   accent,         "\u0301"},
  {"`",          TEXT,   accent,         "\u0300"},
  {"^",          TEXT,   accent,         "\u0302"},
  {"\"",         TEXT,   accent,         "\u0308"},
  {"~",          TEXT,   accent,         "\u0303"},
  {"c",          TEXT,   accent,         "\u0327"},
  {"v",          TEXT,   accent,         "\u030C"},
  {"u",          TEXT,   accent,         "\u0306"},
  // ---- math
  {"alpha",      ANY,    symbol,         "\u03B1"},
  {"beta",       ANY,    symbol,         "\u03B2"},
  {"gamma",      ANY,    symbol,         "\u03B3"},
  {"delta",      ANY,    symbol,         "\u03B4"},
  {"epsilon",    ANY,    symbol,         "\u03B5"},
  {"lambda",     ANY,    symbol,         "\u03BB"},
  {"mu",         ANY,    symbol,         "\u03BC"},
  {"pi",         ANY,    symbol,         "\u03C0"},
  {"sigma",      ANY,    symbol,         "\u03C3"},
  {"omega",      ANY,    symbol,         "\u03C9"},
  {"infty",      ANY,    symbol,         "\u221E"},
  {"sum",        ANY,    symbol,         "\u2211"},
  {"prod",       ANY,    symbol,         "\u220F"},
  {"sqrt",       ANY,    prefix,         "\u221A"},
  {"le",         ANY,    relation,       "\u2264"},
  {"leq",        ANY,    relation,       "\u2264"},
  {"ge",         ANY,    relation,       "\u2265"},
  {"geq",        ANY,    relation,       "\u2265"},
  {"ne",         ANY,    relation,       "\u2260"},
  {"neq",        ANY,    relation,       "\u2260"},
  {"approx",     ANY,    relation,       "\u2248"},
  {"equiv",      ANY,    relation,       "\u2261"},
  {"gets",       ANY,    relation,       "\u2190"},
  {"leftarrow",  ANY,    relation,       "\u2190"},
  {"rightarrow", ANY,    relation,       "\u2192"},
  {"times",      ANY,    binary,         "\u00D7"},
  {"cdot",       ANY,    binary,         "\u00B7"},
  {"pm",         ANY,    binary,         "\u00B1"},
  {"wedge",      ANY,    binary,         "\u2227"},
  {"land",       ANY,    binary,         "\u2227"},
  {"vee",        ANY,    binary,         "\u2228"},
  {"lor",        ANY,    binary,         "\u2228"},
  {"neg",        ANY,    prefix,         "\u00AC"},
  {"lnot",       ANY,    prefix,         "\u00AC"},
  {"log",        ANY,    prefix,         "log\u2009"},
  {"max",        ANY,    prefix,         "max\u2009"},
  {"min",        ANY,    prefix,         "min\u2009"},
  {"mathbin",    ANY,    math_bin,       ""},
  {"mathrel",    ANY,    math_rel,       ""},
  {"mathop",     ANY,    math_op,        ""},
  // ---- Pascal: names, strings, comments, module names
  {"\\",         ANY,    identifier,     ""},
  {"|",          ANY,    identifier,     ""},
  {"&",          ANY,    reserved,       ""},
  {".",          ANY,    string,         ""},
  {"=",          ANY,    verbatim,       ""},
  {"C",          ANY,    comment,        ""},
  {"X",          ANY,    module_name,    ""},
  {"O",          ANY,    octal,          ""},
  {"H",          ANY,    hex,            ""},
  {"E",          ANY,    exponent,       ""},
  {"D",          ANY,    macro_sign,     "define"},
  {"F",          ANY,    format_sign,    "format"},
  // ---- Pascal: operators
  {"K",          ANY,    relation,       "\u2190"},
  {"I",          ANY,    relation,       "\u2260"},
  {"L",          ANY,    relation,       "\u2264"},
  {"G",          ANY,    relation,       "\u2265"},
  {"S",          PASCAL, relation,       "\u2261"},
  {"in",         ANY,    relation,       "\u2208"},
  {"W",          ANY,    binary,         "\u2227"},
  {"V",          ANY,    binary,         "\u2228"},
  {"R",          ANY,    prefix,         "\u00AC"},
  {"ast",        ANY,    binary,         "\u2217"},
  {"to",         ANY,    symbol,         "\u2025"},
  {"^",          PASCAL, symbol,         "\u2191"},
  {"~",          PASCAL, symbol,         "\u00A0"},
  {"'",          PASCAL, symbol,         "'"},
  {"\"",         PASCAL, symbol,         "\""},
  {"B",          ANY,    symbol,         "<code>{</code>"},
  {"T",          ANY,    symbol,         "<code>}</code>"},
  {"J",          ANY,    symbol,         "<code>@&amp;</code>"},
  {")",          ANY,    symbol,         "<code>@$</code>"},
  {"]",          ANY,    line_break,     ""},
  // ---- Pascal: layout of code
  {"1",          ANY,    indent,         ""},
  {"2",          ANY,    outdent,        ""},
  {"3",          ANY,    opt_break,      ""},
  {"4",          ANY,    backup,         ""},
  {"5",          ANY,    break_space,    ""},
  {"6",          ANY,    force,          ""},
  {"7",          ANY,    big_force,      ""},
};
// clang-format on

}  // namespace

// Builds the lookup tables in two passes over names. The first folds the rows of kRules into one
// Meaning per name, holding a pointer to its prose row and one to its Pascal row; the second
// copies the meanings of one-character names into an array indexed by the character, which find()
// consults first. Only pointers to rows are stored, which is sound because kRules is constant data
// that outlives any Vocabulary. Nothing is added after construction.
Vocabulary::Vocabulary() {
  // The first row of a name that applies is its meaning.
  for (const Rule& r : kRules) {
    // Makes an empty entry when a name is first met and returns the same entry for its later rows,
    // which is how two rows come together. For "S" the prose row fills text and leaves pascal
    // null; the Pascal row, much further down the table, then fills pascal.
    Meaning& m = meanings_[r.name];
    // An ANY row passes this test and the next one, so both pointers then refer to the same row.
    // The null check is what lets the first row win: without it the last one would. The loop
    // variable has to stay a reference, since the address kept here must be that of the row in the
    // table, not of a copy that dies with the iteration.
    if (r.where != Where::pascal && !m.text) m.text = &r;
    // The mirror case. A name with only a TEXT row, such as "item" or "c", leaves this pointer
    // null, so it has no meaning in Pascal.
    if (r.where != Where::text && !m.pascal) m.pascal = &r;
  }
  // This has to wait until the first loop is done: it copies each Meaning by value, and a copy
  // taken after the first row of "^" would lack its Pascal side for good. The cast matters where
  // char is signed, as a byte from 0x80 up would otherwise be negative, pass the comparison and
  // index before the array. Accepted indexes run from 0 to 127.
  for (const auto& [name, meaning] : meanings_)
    if (name.size() == 1 && static_cast<unsigned char>(name[0]) < 0x80) symbols_[static_cast<unsigned char>(name[0])] = meaning;
}

// Returns both sides of a name, and the caller picks the one for its context. The result is a
// small copy, but the rows it points to stay valid for the whole run.
Vocabulary::Meaning Vocabulary::find(std::string_view name) const {
  // The answer is final here, with no need to try the map: the constructor has copied each
  // one-character ASCII name, so "S" is read straight from slot 83. An empty name, or a lone byte
  // from 0x80 up, goes on to the map. The condition must stay the same as the one in the
  // constructor, or names would be stored in one place and sought in the other.
  if (name.size() == 1 && static_cast<unsigned char>(name[0]) < 0x80) return symbols_[static_cast<unsigned char>(name[0])];
  // Longer names such as "alpha" or "leq" are looked up here. The subscript operator would not do,
  // because it inserts missing names and cannot be used in a const method.
  auto it = meanings_.find(name);
  // A name without a row is no error: it gives a Meaning with both pointers null. Callers must
  // test the pointer they want before using it, also for known names, since "smallskip" has a
  // prose side only.
  return it == meanings_.end() ? Meaning{} : it->second;
}

}  // namespace html
