// Turns the running text of a document into html: documentation prose,
// Pascal between "$" signs, code parts, module names.  The page (page.h)
// drives it item by item and handles the frame of the document itself.
#pragma once

#include <string>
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
  int depth = 0;        // nesting of groups and sub-texts
};

// Links to modules are written as markers, which the page turns into links
// once it knows which modules exist.
void append_module_link_open(std::string& out, int number);
void append_module_link_close(std::string& out, int number);
void append_escaped(std::string& out, std::string_view text);

class Renderer {
 public:
  static constexpr int kMaxDepth = 100;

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

  // Font switches at the outer level are closed by the caller: their
  // closing tags collect here.
  std::string& closers() { return *closers_; }
  // null: the renderer's own.  The caller sets it back before the string
  // it names goes away.
  void set_closers(std::string* closers) { closers_ = closers ? closers : &outer_closers_; }

  // The code part being laid out, or null.
  void set_layout(CodeLayout* layout) { layout_ = layout; }

  // A list of module numbers: "3, \[5], 12\*" up to and with its ".".
  std::vector<ModuleRef> module_refs();
  static void append_refs(std::string& out, const std::vector<ModuleRef>& refs,
                          std::string_view last_separator = " и ");
  static int parse_number(std::string_view digits);

  // "\def" has been read: reads the definition and keeps it when it is a
  // macro without parameters.
  void define();

 private:
  TokenStream& in_;
  const Vocabulary& vocabulary_;
  MacroTable& macros_;
  CodeLayout* layout_ = nullptr;
  std::string outer_closers_;
  std::string* closers_ = &outer_closers_;
  bool after_operand_ = false;  // in math: the last thing was an operand

  void control(std::string& out, const Token& t, const Rule& rule, const Context& ctx);
  void character(std::string& out, char c, const Context& ctx);
  void run(std::string& out, std::string_view text, const Context& ctx);
  void group(std::string& out, const Context& ctx);
  void math(std::string& out, const Context& ctx);
  void argument(std::string& out, const Context& ctx);
  void literal_argument(std::string& out);
  void skip_argument();
  std::string_view first_character();
  void name_argument(std::string& out, std::string_view open, std::string_view close, const Context& ctx);
  void module_name(std::string& out, const Context& ctx);
  void spaced(std::string& out, std::string_view symbol, bool relation, const Context& ctx);
  void unknown(std::string& out, std::string_view name);
};

}  // namespace html
