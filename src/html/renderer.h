// Turns the running text of a document into html: documentation prose,
// Pascal between "$" signs, code parts, module names.  The page (page.h)
// drives it item by item and handles the frame of the document itself.
#pragma once

#include <deque>
#include <utility>
#include <string>
#include <unordered_map>
#include <vector>

#include "html/code_layout.h"
#include "html/macros.h"
#include "html/vocabulary.h"

namespace html {

// A module number as the document lists it.
struct ModuleRef {
  std::string_view digits;
  int number = 0;         // 0 when the digits are no module number
  bool changed = false;   // "\*" after it
  bool defining = false;  // "\[n]" in the index
};

// Where an item stands.
struct Context {
  bool pascal = false;  // Pascal vocabulary: code parts and "$...$"
  bool math = false;    // between "$" signs: blanks do not count
  bool name = false;    // inside a module name: "\X" ends it
  bool formula = false; // inside a <math> element: MathML only, html in <mtext>
  int depth = 0;        // nesting of groups and sub-texts
  int tables = 0;       // nesting of alignments (each cell holds the rest of its row)
  bool string = false;  // typewriter text: "\{" is "{", no ligatures
  bool in_formula = false;  // text in a formula, or a formula in that
};

// The closing tags of the font switches still open at one level, closed
// in the reverse order when the level ends.
class Closers {
 public:
  void push(std::string_view tag) { tags_.push_back(tag); }
  // Writes the closing tags and forgets them.
  void close(std::string& out) {
    for (size_t i = tags_.size(); i-- > 0;) {
      out += "</";
      out += tags_[i];
      out += '>';
    }
    tags_.clear();
  }
  void clear() { tags_.clear(); }
  bool empty() const { return tags_.empty(); }

 private:
  std::vector<std::string_view> tags_;  // the names of elements, in the vocabulary's rows
};

// Control sequences the renderer could not interpret: how often each was
// met, and in which modules.
class UnknownReport {
 public:
  UnknownReport() = default;
  // moved, never copied: the index refers to the entries' own names
  UnknownReport(UnknownReport&&) = default;
  UnknownReport& operator=(UnknownReport&&) = default;
  UnknownReport(const UnknownReport&) = delete;
  UnknownReport& operator=(const UnknownReport&) = delete;
  void note(std::string_view name, int module);
  struct Entry {
    std::string name;
    size_t count = 0;
    std::vector<int> modules;  // in the order met, each once
  };
  // The most frequent first; names of equal count in alphabetical order.
  std::vector<Entry> entries() const;
  size_t total() const { return total_; }

 private:
  std::deque<Entry> entries_;  // entries never move: the index's keys are their names
  std::unordered_map<std::string_view, size_t> index_;
  size_t total_ = 0;
};

// Links to modules are written as markers, which the page turns into links
// once it knows which modules exist.
void append_module_link_open(std::string& out, int number);
void append_module_link_close(std::string& out, int number);
void append_escaped(std::string& out, std::string_view text);

class Renderer {
 public:
  static constexpr int kMaxDepth = 100;
  static constexpr int kMaxTables = 4;

  Renderer(TokenStream& in, const Vocabulary& vocabulary, MacroTable& macros)
      : in_(in), vocabulary_(vocabulary), macros_(macros) {}

  // Renders the next item (a token with its arguments) into out.  False,
  // with the token left unread, at the end or at a token that ends the
  // text of this context (the frame of the document, "$" in math, "\X" in
  // a module name, a paragraph end at the outer level).
  bool item(std::string& out, const Context& ctx);
  // The next token is a run or a blank of documentation where nothing
  // between items matters to the caller: renders it with the plain text
  // that follows it (the bulk of the prose, taken without a token for each
  // word, blank and comma).
  void prose(std::string& out);
  bool is_stop(const Token& t, const Context& ctx) const;
  // The letters of the prose so far, Cyrillic and Latin: the page's
  // language follows the more frequent.
  size_t cyrillic_letters() const { return cyrillic_; }
  size_t latin_letters() const { return latin_; }

  // Font switches at the outer level are closed by the caller: their
  // closing tags collect here.
  Closers& closers() { return *closers_; }
  // null: the renderer's own.  The caller sets it back before the object
  // it names goes away.
  void set_closers(Closers* closers) { closers_ = closers ? closers : &outer_closers_; }

  // Where unknown control sequences are counted, and the module being
  // rendered.
  void set_report(UnknownReport* report) { report_ = report; }
  void set_module(int module) { module_ = module; }

  // What the paragraph being written asks of its element ("\hang",
  // "\item"): a class, or empty.  The page takes it when it closes the
  // paragraph.
  std::string_view take_paragraph_class() {
    std::string_view c = paragraph_class_;
    paragraph_class_ = {};
    return c;
  }

  // The text of the footnotes met since the last call, each a paragraph:
  // the page writes them after the module they belong to.
  std::string take_notes() { return std::exchange(notes_, {}); }

  // The code part being laid out, or null.
  void set_layout(CodeLayout* layout) { layout_ = layout; }

  // A list of module numbers: "3, \[5], 12\*" up to and with its ".".
  std::vector<ModuleRef> module_refs();
  static void append_refs(std::string& out, const std::vector<ModuleRef>& refs,
                          std::string_view last_separator = " и ");
  static int parse_number(std::string_view digits);

  // "\def" has been read: reads the definition and keeps it.
  void define();
  // "\let" has been read.
  void let();
  // "\font" has been read: "\name=file scaled n"; the name becomes a
  // switch that shows nothing.
  void font_def();
  void char_def(bool math);
  void skip_arithmetic();
  void conditional(std::string_view name, const Context& ctx);
  // Renders tokens on their own, as the text of a group: the cells of an
  // alignment, the title.
  void render_tokens(std::string& out, std::vector<Token> tokens, const Context& ctx);

 private:
  TokenStream& in_;
  const Vocabulary& vocabulary_;
  MacroTable& macros_;
  CodeLayout* layout_ = nullptr;
  Closers outer_closers_;
  Closers* closers_ = &outer_closers_;
  bool after_operand_ = false;  // in math: the last thing was an operand
  // In a formula: where the last atom written at this level begins (the
  // base a script takes); npos when there is none.
  size_t atom_ = std::string::npos;
  enum class Atom : uint8_t {
    plain,
    scripted,   // it has its scripts already
    large_op,   // "\sum": its scripts are limits
    function,   // "\max": its scripts go before the space after it
  };
  Atom atom_kind_ = Atom::plain;
  bool atom_set_ = false;  // the item being rendered has set the atom
  void set_atom(size_t at, Atom kind) {
    atom_ = at;
    atom_kind_ = kind;
    atom_set_ = true;
  }
  // A new level of a formula (a group, an argument written apart): no atom
  // before it is a base.
  void new_level() { atom_ = std::string::npos; }
  UnknownReport* report_ = nullptr;
  size_t cyrillic_ = 0, latin_ = 0;
  void count_letters(std::string_view text);
  void prose_text(std::string& out);
  int module_ = 0;
  std::string_view paragraph_class_;
  std::string notes_;  // footnotes not yet written
  int footnotes_ = 0;  // footnotes met, for their anchors
  void footnote(std::string& out, bool mark_here, const Context& ctx);
  // The group being rendered: where its html begins, and where an
  // "\over" in it divides it (npos: none).
  struct Level {
    explicit Level(size_t at) : start(at) {}
    size_t start = 0;
    size_t over = std::string::npos;
    std::string_view fences;  // of the "\over" row: "()" for "\choose"
  };
  Level* level_ = nullptr;
  void fraction(std::string& out, const Level& level, const Context& ctx);
  // An inline formula may break after a relation or a binary operator of
  // its own level: that level, and where such operators end.
  const Level* breakable_ = nullptr;
  std::vector<size_t> breaks_;
  static void split_formula(std::string& out, size_t start, std::vector<size_t>& breaks);

  void control(std::string& out, const Token& t, const Rule& rule, const Context& ctx);
  // The rooms of the renderer: each interprets the actions of its concern
  // and says false to the others.
  bool setup_command(std::string& out, const Token& t, const Rule& rule, const Context& ctx);
  bool text_command(std::string& out, const Token& t, const Rule& rule, const Context& ctx);
  bool formula_command(std::string& out, const Token& t, const Rule& rule, const Context& ctx);
  bool pascal_command(std::string& out, const Token& t, const Rule& rule, const Context& ctx);
  bool alignment_command(std::string& out, const Token& t, const Rule& rule, const Context& ctx);
  void character(std::string& out, char c, const Context& ctx);
  void run(std::string& out, std::string_view text, const Context& ctx);
  void group(std::string& out, const Context& ctx);
  void math(std::string& out, const Context& ctx);
  void argument(std::string& out, const Context& ctx);
  void literal_argument(std::string& out);
  void string_argument(std::string& out, const Context& ctx);
  void skip_argument();
  std::string_view first_character();
  void name_argument(std::string& out, std::string_view open, std::string_view close, const Context& ctx);
  void module_name(std::string& out, const Context& ctx);
  void spaced(std::string& out, std::string_view symbol, bool relation, const Context& ctx);
  void unknown(std::string& out, std::string_view name, const Context& ctx);
  void skip_raw_argument();
  void skip_value(bool assignment);
  std::string peek_length(bool assignment);
  void skip_size();
  int read_number();
  void halign(std::string& out, const Context& ctx);
  std::vector<std::vector<std::vector<Token>>> array_rows();
  void math_array(std::string& out, std::string_view layout, const Context& ctx);
  // given: the operand, made already (primes)
  void script(std::string& out, char c, const Context& ctx, std::string_view given = {});
  void case_change(std::string& out, bool upper, const Context& ctx);
  // MathML pieces of a formula.
  void formula_character(std::string& out, char c, const Context& ctx);
  void formula_operand(std::string& into, const Context& ctx);
  void formula_symbol(std::string& out, const Rule& rule);
  void formula_delimiter(std::string& out, std::string_view size);
  void fenced(std::string& out, const Context& ctx);
  // A formula of its own up to the control sequence "end" (read) or the end
  // of the group around: the degree of "\root", the top of "\buildrel".
  void formula_until(std::string& into, std::string_view end, const Context& ctx);
  void negated_relation(std::string& out, const Context& ctx);
  void control_by_name(const Context& ctx);
  // Text inside a formula stands in an <mtext>; outside one these do nothing.
  static void open_text(std::string& out, const Context& ctx) {
    if (ctx.formula) out += "<mtext>";
  }
  static void close_text(std::string& out, const Context& ctx) {
    if (ctx.formula) out += "</mtext>";
  }
  // The context of text that a command holds: prose, even in a formula.
  static Context text_context(const Context& ctx) {
    Context inner = ctx;
    inner.in_formula = inner.in_formula || inner.formula;
    inner.pascal = inner.math = inner.formula = false;
    return inner;
  }
};

}  // namespace html
