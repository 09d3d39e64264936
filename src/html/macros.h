// Macros the document defines ("\def\name#1#2{text}", delimited
// parameters, "\let\a=\b"), and the token stream that expands them where
// the document uses them.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "html/lexer.h"
#include "html/vocabulary.h"

namespace html {

struct Macro {
  // What stands between the name and the body: parameter tokens and the
  // tokens that delimit them.
  std::vector<Token> parameters;
  // parameter tokens stand for the arguments
  std::vector<Token> body;
  // characters a definition made up ("\chardef"), which tokens refer to
  std::string own_text;
  bool has_parameters() const { return !parameters.empty(); }
};

class MacroTable {
 public:
  using Entry = std::shared_ptr<const Macro>;

  void define(std::string_view name, Macro macro);
  // "\let\name=token": the meaning of a macro is copied, any other token
  // stands for itself.
  void let(std::string_view name, const Token& token);
  // The macro of a name, or null.
  const Entry* find(std::string_view name) const;

 private:
  std::unordered_map<std::string_view, Entry> macros_;
};

// What a token costs of the expansion budget: its bytes and one more, so
// that the budget bounds the text expansion makes, and with it the page.
inline size_t expansion_cost(const Token& t) { return t.text.size() + 1; }
// What an expansion costs besides its tokens: the work of making it, so
// that macros that make little or nothing are bounded too.
constexpr size_t kExpansionCost = 32;

// Tokens of the document with the macros expanded.  Expansion is bounded:
// a use nested deeper than kMaxNesting is dropped; the text all
// expansions make together is bounded by the budget, and once it is spent
// the stream ends (exhausted() then tells why), so that a macro that uses
// or defines itself cannot make the page endless.
class TokenStream {
 public:
  static constexpr size_t kMaxNesting = 64;

  TokenStream(std::string_view text, const Vocabulary& vocabulary, const MacroTable& macros,
              size_t expansion_budget);

  // The arguments of a use of a macro, by parameter number.
  using Arguments = std::vector<Token>[10];
  // Reads the arguments of a use of the macro (its name read): false, and
  // nothing read, when what follows does not match its parameter text or
  // an argument runs away.  Not after a peek().
  bool match(const Macro& macro, Arguments& arguments);

  // Reads the tokens of a parameterless macro before the rest.
  void push(const MacroTable::Entry& macro);
  // Gives a token back: it is the next one again.  Not after a peek().
  void unread(const Token& t);

  const Token& peek() {
    if (!has_peeked_) fill();
    return peeked_;
  }
  Token next() {
    if (!has_peeked_) fill();
    has_peeked_ = false;
    return peeked_;
  }
  // Passes over the next token.
  void skip() {
    if (!has_peeked_) fill();
    has_peeked_ = false;
  }
  // The next token as written, without expansion (for the bodies of
  // definitions).  Must not follow a peek().
  Token next_raw();
  // Gives a token read raw back, to be read raw or expanded again.
  void unread_raw(const Token& t) { pending_.push_back(t); }

  // Plain text straight from the document (see Lexer::plain_text); empty
  // after a peek() and inside a macro's body.
  PlainText plain_text(const bool (&plain)[256]) {
    return has_peeked_ || !frames_.empty() || !pending_.empty() ? PlainText() : lexer_.plain_text(plain);
  }

  // Takes from the budget what another stream spent (exhausted: all).
  void spend(size_t cost, bool exhausted) { charge(exhausted ? budget_ + 1 : cost); }

  // What is left of the expansion budget.
  size_t budget() const { return budget_; }
  // The budget ran out: the stream ended early.
  bool exhausted() const { return exhausted_; }

 private:
  struct Frame {
    std::shared_ptr<const std::vector<Token>> tokens;
    size_t pos;
  };
  Lexer lexer_;
  const Vocabulary& vocabulary_;
  const MacroTable& macros_;
  std::vector<Frame> frames_;
  std::vector<Token> pending_;  // given back, read before anything else
  Token peeked_;
  bool has_peeked_ = false;
  bool exhausted_ = false;
  bool strict_ = false;  // a use that does not match its parameter text is no use
  size_t budget_;

  // Reads the next token, expanded, into peeked_.
  void fill();
  // Reads the next token as written into t.
  void fetch(Token& t);
  // The expansion of a macro with parameters, its arguments read; null
  // when its use does not match its parameter text.
  std::shared_ptr<const std::vector<Token>> expand(const Macro& macro);
  bool read_arguments(const Macro& macro, Arguments& arguments);
  bool read_undelimited(std::vector<Token>& argument);
  bool read_delimited(std::vector<Token>& argument, const Token* delimiter, size_t delimiter_size);
  bool ends_argument(const Token& t) const;
  bool charge(size_t cost);
  void push_tokens(std::shared_ptr<const std::vector<Token>> tokens);
};

}  // namespace html
