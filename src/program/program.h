// rivizi-pas: the Pascal program of a QEV source.  The passes and the data
// between them: the source collected as token lists (collect.cpp, which
// reads through the engine), numeric macros computed (numeric_macros.cpp),
// the program expanded into one token stream (expand.cpp), its strings
// made numbers and the pool file made (string_pool.cpp), sums of constants
// folded (constant_folding.cpp), identifiers renamed (rename.cpp,
// transliteration.cpp) and the text laid out (layout.cpp).  Everything
// here works in code page 866, as the engine does; the bytes of the output
// encoding are made only when the program and its pool are written.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace program {

enum class Kind : uint8_t {
  identifier,     // value: the identifier's number in Collection::names
  text,           // characters as written (operators, numbers, punctuation)
  single_quoted,  // a string between single quotes, as written ("@@" made "@")
  double_quoted,  // the characters between double quotes (a doubled quote made one)
  number,         // a number computed here ("@'", "@"", numeric macros): value as int32
  comment,        // the text between the braces of a comment
  meta_open,      // "@{" or "(*"; value: its place (Collection::meta_place)
  meta_close,     // "@}" or "*)"; value: its place
  join,           // "@&"
  force_line,     // "@\"
  verbatim,       // the text of "@=...@>"
  checksum,       // "@$"
  module_ref,     // value: the module name (engine name pointer); extra: its column in the source line
  parameter,      // "#" in the text of a parametric macro
  line_break,     // value: the indentation of the next line; extra: 1 when that line is blank
  // Only in the expanded program:
  open_module,    // a module reference expanded from here on; extra: the reference's column
  part,           // value: module number; extra: the module name (0: unnamed)
  close_module,   // the end of the expansion
};

struct Token {
  Kind kind;
  uint16_t spaces = 0;  // blanks before the token on its line
  uint32_t value = 0;
  uint32_t extra = 0;   // text kinds: value is the offset in the pool, extra the length
  uint32_t origin = 0;  // where it was written: an index into Collection::places (0: made here)
  uint32_t use = 0;     // for a token of a macro's text: the place of the outermost use (0: none)
};

// A code part: its tokens are Collection::code[first, first + size).
struct CodePart {
  int module = 0;  // module number
  size_t first = 0;
  size_t size = 0;
};

// Where something is written: its module and its line in the source or
// the change file, and for a token its column (from 1, in characters; 0
// where it does not matter).  Every token has one: packed in eight bytes,
// as module numbers and columns are small (a line holds a few hundred
// characters at most).
struct Place {
  int line : 31 = 0;
  unsigned change_file : 1 = false;
  int module : 16 = 0;
  int column : 16 = 0;
};
static_assert(sizeof(Place) == 8, "a place is eight bytes");

enum class MacroKind : uint8_t { text, parametric, numeric };

struct Macro {
  MacroKind kind = MacroKind::text;
  int name = 0;    // identifier number
  int module = 0;  // where it is defined
  int line = 0;
  bool change_file = false;
  std::vector<Token> body;
  int32_t value = 0;  // numeric macros, once computed
  bool string_value = false;  // a numeric macro whose value is one string (its body)
};

// The strings of a pool program: every double-quoted string of other than
// one character, numbered from 256 in the order in which the source's
// Pascal text first has it (code parts and macro bodies, whether expanded
// or not, meta-comments too).  Equal strings share a number.
struct StringPool {
  static constexpr int kFirst = 256;
  std::vector<std::string> strings;  // code page 866, number kFirst first
  std::unordered_map<std::string, int> number;

  int add(std::string_view s);
  int find(std::string_view s) const;  // -1 when it is no pool string
};

// A number token whose extra is kSignedNumber is written with its sign
// before it ("+1", "-2"): a folded sum after an operand.
constexpr uint32_t kSignedNumber = 1;

// Where the reading met a module, a module name or an identifier: what a
// language server needs to lead from a place in the source to the names,
// and back.  Lines count from 1 in their file, columns from 0 in the line
// as read (one place per character).
struct Sighting {
  enum class What : uint8_t {
    module_start,       // value: 1 for a starred module
    module_name,        // value: the module name (engine name pointer)
    module_definition,  // the module name that heads a code part
    identifier,         // value: the identifier's number in Collection::names
    macro_definition,   // the identifier after "@d"
  };
  What what;
  bool change = false;  // in the change file
  int module = 0;
  int line = 0, column = 0;          // the first character
  int end_line = 0, end_column = 0;  // after the last
  uint32_t value = 0;
};

// The source, collected.
struct Collection {
  std::vector<Sighting>* sightings = nullptr;  // when set, collect records them
  bool names_only = false;           // the first reading: module names alone, nothing kept
  std::string pool;                  // the characters of text tokens
  std::vector<std::string> names;    // identifiers, as written (code page 866)
  std::unordered_map<std::string, int> name_number;
  std::vector<int> macro_of;         // per identifier: its macro, or -1
  std::vector<Macro> macros;
  std::vector<Token> code;           // the tokens of every code part, one part after the other
  std::vector<CodePart> unnamed;     // the program's own code parts, in order
  std::unordered_map<int, std::vector<CodePart>> named;  // by module name
  std::vector<int> referenced;       // module names used in some code part, in order
  std::vector<int> defined;          // module names given code, in order
  std::unordered_map<int, std::string> module_name;  // their text
  std::vector<Place> name_place;     // per identifier: where it is first written
  std::unordered_map<int, Place> reference_place;  // per module name: its first reference
  std::unordered_map<int, Place> definition_place;  // per module name: its first code
  std::vector<Place> meta_place;     // of each meta-comment brace (the value of its token)
  std::unordered_map<int, int> name_of_module;       // module number -> its module name
  std::vector<Place> places{Place{}};                // of the tokens (0: nowhere)
  int modules = 0;                   // modules read
  bool checksum_seen = false;        // the Pascal text has "@$"
  bool pool_program = false;         // strings are pool numbers (known before the reading)
  StringPool strings;

  int intern(const unsigned char* s, int n);
  uint32_t store(const unsigned char* s, int n);
  std::span<const Token> tokens(const CodePart& p) const { return {code.data() + p.first, p.size}; }
  std::string_view text(const Token& t) const { return std::string_view(pool).substr(t.value, t.extra); }
};

// A message for the console.  The name (code page 866) is shown after the
// text; module, when not 0, as " (раздел N)", with the line as
// " (раздел N, строка L)".
struct Diagnostic {
  bool warning = false;  // else an error
  bool fatal = false;    // a capacity exceeded: the run ends
  const char* text = "";
  std::string name;
  bool module_name = false;  // the name is shown as <name>
  int module = 0;
  int line = 0;              // shown with the module when not 0
  bool change_file = false;  // the line is the change file's
  void at(const Place& p) {
    module = p.module;
    line = p.line;
    change_file = p.change_file;
  }
};
using Diagnostics = std::vector<Diagnostic>;

// ---------------------------------------------------------------- passes
// Reads the merged input (already reset) through the engine; errors of
// the reading go to the console with their location, as rivizi's do.
void collect(Collection& c);
// Module names used but never defined (errors) and defined but never used
// (warnings); a source without code is warned about.
void check_modules(const Collection& c, Diagnostics& d);
// Computes the value of every numeric macro.
void compute_numeric_macros(Collection& c, Diagnostics& d);

// Limits against runaway expansion.
struct Limits {
  size_t max_tokens = 4'000'000;   // of the expanded program
  size_t max_steps = 50'000'000;   // tokens taken, and hide-set members looked at, while expanding
  size_t max_depth = 1000;         // expansions inside expansions
};
// The program as one stream: the unnamed parts, module references and
// macros expanded.
std::vector<Token> expand(const Collection& c, Diagnostics& d, const Limits& limits = {});

// ---------------------------------------------------------------- the pool
// The pool file of a pool program (its bytes in the program's encoding) and
// the number "@$" stands for, its checksum.
struct PoolFile {
  std::string bytes;
  int64_t checksum = 0;
};
// Bytes of a text of code page 866 in the program's encoding.
std::string program_bytes(std::string_view cp866, bool utf8);
PoolFile make_pool_file(const StringPool& pool, bool utf8);
// Strings and "@$" made numbers: one-character strings their character
// codes, pool strings (in a pool program) their numbers, "@$" the pool's
// checksum, or without a pool the checksum of the program's strings.
void resolve_strings(const Collection& c, int64_t pool_checksum, std::vector<Token>& program);
// Sums of integer constants written as one number where that keeps the
// expression's value.
void fold_constants(const Collection& c, std::vector<Token>& program);

struct Options {
  bool keep_underscores = false;
  bool keep_cyrillic = false;
  bool drop_comments = false;
};

// Final spellings of the identifiers of the program.
struct Renaming {
  std::vector<std::string> spelling;  // per identifier number
  // Cyrillic identifiers written in Latin letters: original and new, in
  // the order they first appear.
  std::vector<std::pair<std::string, std::string>> listed;
};
Renaming rename(const Collection& c, const std::vector<Token>& program, const Options& o, Diagnostics& d);
// One identifier in Latin letters ("" when it holds a character that has
// no transliteration).
std::string transliterate(std::string_view cp866);

class LineMap;
// Takes a program's text a stretch of whole lines at a time.
using TextSink = std::function<void(std::string_view)>;
// The text of the program (code page 866, lines ending in "\n"), with the
// header that names its sources (given in code page 866); where each of
// its lines came from goes to the map, when one is given.  With a sink,
// the text goes to it as it is made, a few dozen kilobytes at a time, and
// what is returned is only the rest.
std::string layout(const Collection& c, const std::vector<Token>& program, const Renaming& r,
                   const Options& o, const std::vector<std::string>& sources, Diagnostics& d,
                   LineMap* map = nullptr, const TextSink& sink = {});

}  // namespace program
