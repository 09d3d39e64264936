// Macros without parameters that the document defines ("\def\name{text}"),
// and the token stream that expands them where the document uses them.
#pragma once

#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "html/lexer.h"
#include "html/vocabulary.h"

namespace html {

class MacroTable {
 public:
  using Body = std::shared_ptr<const std::vector<Token>>;

  void define(std::string_view name, std::vector<Token> body);
  // The body of a macro, or null.
  const Body* find(std::string_view name) const;

 private:
  std::unordered_map<std::string_view, Body> bodies_;
};

// Tokens of the document with the macros expanded.  Expansion is bounded:
// nesting deeper than kMaxNesting, or more than the budget of expanded
// tokens in all, leaves the name as it is, so that a macro that uses or
// defines itself cannot make the page endless.
class TokenStream {
 public:
  static constexpr size_t kMaxNesting = 64;

  TokenStream(std::string_view text, const Vocabulary& vocabulary, const MacroTable& macros,
              size_t expansion_budget);

  // Reads the tokens of body before the rest.
  void push(const MacroTable::Body& body);
  // Gives a token back: it is the next one again.  At most one, and not
  // after a peek().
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

  // Plain text straight from the document (see Lexer::plain_text); empty
  // after a peek() and inside a macro's body.
  PlainText plain_text(const bool (&plain)[256]) {
    return has_peeked_ || !frames_.empty() ? PlainText() : lexer_.plain_text(plain);
  }

  // What is left of the expansion budget.
  size_t budget() const { return budget_; }

 private:
  struct Frame {
    MacroTable::Body body;
    size_t pos;
  };
  Lexer lexer_;
  const Vocabulary& vocabulary_;
  const MacroTable& macros_;
  std::vector<Frame> frames_;
  Token peeked_;
  bool has_peeked_ = false;
  size_t budget_;

  // Reads the next token, expanded, into peeked_.
  void fill();
  // Reads the next token as written into t.
  void fetch(Token& t);
};

}  // namespace html
