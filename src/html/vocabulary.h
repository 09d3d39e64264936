// What each control sequence of a document means on the page.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>

namespace html {

// Where a meaning applies: in documentation text, in Pascal (code parts and
// "$...$"), or in both.
enum class Where : uint8_t { any, text, pascal };

enum class Action : uint8_t {
  // the frame of the document, handled by the page
  module_head,       // \M: a module; \N: a starred one
  starred_head,
  module_end,        // \fi
  code_begin,        // \P
  code_end,          // \par in a code part
  skip,              // \Y: the space between parts
  other_defs,        // \A, \As: the other modules that define a name
  uses,              // \U, \Us: the modules that use it
  changed_list,      // \ch
  index_begin,       // \inx
  index_end,         // \fin
  list_end,          // \con
  entry,             // \: an entry of the index or the module list
  // set-up
  define,            // \def
  let,               // \let\a=\b
  font_def,          // \font\name=file: the name becomes a switch that shows nothing
  ignore,            // set-up with no visible effect
  ignore_argument,   // \9{sort key}
  ignore_raw,        // \input file, \newcount\x: the next token or group, unread
  assignment,        // \hsize=5in: a parameter set, with its value
  quantity,          // \kern3pt, \penalty50: a command and its amount
  arithmetic,        // \advance\count by 1: a register and an amount, dropped
  code_assignment,   // \catcode`E=13: a character's code set, dropped
  char_def,          // \chardef\x=65: the name stands for the character
  math_char_def,     // \mathchardef\vb="026A: the name stands for the symbol
                     // at that position of its font
  conditional,       // \ifcase...\fi: dropped with its branches (set-up)
  glue,              // \hskip-1em: a space of that width in text (none in a formula)
  ignore_spaces,     // \ignorespaces
  brace,             // \bgroup, \egroup: the brace in the html, as the token
                     // stream gives it
  // text
  symbol,            // the html as it is; in a formula an ordinary symbol
  at_sign,           // \AT!: the html, the "!" after the name read with it
  space,             // a space of the html's width (in a formula an <mspace>)
  font,              // a font switch: the html is the element
  accent,            // the html is a combining mark put after the next letter
  paragraph,         // a paragraph break
  line_break,
  box,               // \hbox{text}
  center,            // \centerline{text}: a line of its own, centred
  character,         // \char'173: a character by its code
  hex_box,           // \mathhexbox278: a symbol by its font position
  number,            // \romannumeral12, \number\x: a number shown, in roman
                     // figures when the html is "i"
  phantom,           // \phantom{x}: room for the argument, nothing shown
  shown,             // \smash{x}: the argument as the text around it
  lowercase,         // \lowercase{text}
  uppercase,
  hang,              // \hang: the paragraph hangs
  item,              // \item{label}: a hanging paragraph with its label
  text_indent,       // \textindent{label}
  halign,            // \halign{preamble\cr row\cr...}: a table
  cr,                // \cr outside an alignment
  // math
  over,              // {a\over b}: a fraction; the html, when there is one,
                     // holds its fences and it has no bar ("()": \choose)
  math_array,        // \eqalign{a&=b\cr...}: the rows of a formula in
                     // columns; the html: a fence, the columns (r, l, c:
                     // formulas set right, left, centred; j: left, going on
                     // from the column before; t: text), a fence
  root,              // \sqrt{x}
  delimiter,         // \bigl(: the next token is the delimiter, of the
                     // height in html (empty: as tall as what it encloses)
  fence,             // \lfloor: a delimiter of its natural size
  large_op,          // \sum: a large operator
  math_accent,       // \bar{x}: the html is the accent put over the argument
  function,          // \sin: an operator name, upright
  // Pascal
  identifier,        // \\{name}, \|x
  reserved,          // \&{name}
  string,            // \.{text}: typewriter text, typeset; a control sequence
                     // of one character but a letter stands for the character
  verbatim,          // \={text}
  comment,           // \C{text}
  module_name,       // \X n:name\X
  octal,             // \O{digits}
  hex,               // \H{digits}
  exponent,          // \E{digits}
  changed_mark,      // \*
  relation,          // a symbol with space on both sides
  binary,            // a symbol with space on both sides after an operand
  prefix,            // a symbol put before its operand
  math_bin,          // \mathbin{...}
  math_rel,          // \mathrel{...}
  math_op,           // \mathop{...}
  math_ord,          // \mathord{...}: an ordinary symbol, an operand
  math_punct,        // \mathpunct{...}: punctuation, a thin space after it
  root_of,           // \root n\of{x}: the root of that degree
  math_under,        // \underline{x}: the html is the mark put under the argument
  negation,          // \not=: the relation that follows, struck through
  build_rel,         // \buildrel a\over b: the relation b with a over it
  math_char,         // \mathchar"0141: the symbol at that position of its font
  footnote,          // \footnote{mark}{text}: the mark here, the text after the
                     // module (\vfootnote: the text alone)
  string_of,         // \string\x: the next token as written
  csname,            // \csname name\endcsname: the control sequence of that name
  input_file,        // \input file: the format's macros, or a file the page lacks
  file_output,       // \write\w{text}, \openout\w=name: files the page does not write
  modulus,           // \pmod{m}: "(mod m)" after a space
  style_choice,      // \mathchoice{display}{text}{script}{scriptscript}: the text one
  indent,            // \1
  outdent,           // \2
  opt_break,         // \3 and a digit
  backup,            // \4
  break_space,       // \5
  force,             // \6
  big_force,         // \7
  macro_sign,        // \D
  format_sign,       // \F
};

struct Rule {
  std::string_view name;
  Where where;
  Action action;
  std::string_view html;
};

// Actions of the frame of the document, which the page handles.
inline bool is_frame(Action a) {
  switch (a) {
    case Action::module_head:
    case Action::starred_head:
    case Action::module_end:
    case Action::code_begin:
    case Action::other_defs:
    case Action::uses:
    case Action::changed_list:
    case Action::index_begin:
    case Action::index_end:
    case Action::list_end:
    case Action::entry:
      return true;
    default:
      return false;
  }
}

// What a position of a font shows: family 0 the text font, 1 the math
// italic, 2 the symbols, 3 the large symbols; empty where it shows nothing
// a page can write.
std::string_view font_character(int family, int position);

class Vocabulary {
 public:
  Vocabulary();
  // The one vocabulary of the program, made at its first use.
  static const Vocabulary& standard();
  // The meanings of a control sequence in prose and in Pascal; null where
  // the renderer does not know it.
  struct Meaning {
    const Rule* text = nullptr;
    const Rule* pascal = nullptr;
    // a command of the plain format, which a document may define anew
    bool plain = false;
    // the meaning in the text of a macro, where it is another
    const Rule* in_macro = nullptr;
  };
  Meaning find(std::string_view name) const;
  bool knows(std::string_view name) const { return meanings_.count(name) != 0; }
  // A document's "\def" of the name takes the vocabulary's place: a name the
  // vocabulary does not know, or a command of the plain format.
  bool may_define(std::string_view name) const {
    auto it = meanings_.find(name);
    return it == meanings_.end() || it->second.plain;
  }

 private:
  // Names are short: a hash of their length and first and last bytes
  // spreads them well enough and costs far less than a hash of every byte.
  struct NameHash {
    size_t operator()(std::string_view name) const {
      if (name.empty()) return 0;
      return name.size() * 0x9E3779B1u ^ static_cast<unsigned char>(name.front()) * 0x85EBCA77u ^
             static_cast<unsigned char>(name.back()) * 0xC2B2AE3Du;
    }
  };
  std::unordered_map<std::string_view, Meaning, NameHash> meanings_;
  // The meanings of the names of one ASCII character (most of those in a
  // document: "\\", "\_", "\|", "\&"...), looked up without a hash.
  Meaning symbols_[128];
};

}  // namespace html
