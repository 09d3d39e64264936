#include "html/macros.h"

namespace html {

void MacroTable::define(std::string_view name, std::vector<Token> body) {
  bodies_[name] = std::make_shared<const std::vector<Token>>(std::move(body));
}

const MacroTable::Body* MacroTable::find(std::string_view name) const {
  auto it = bodies_.find(name);
  return it == bodies_.end() ? nullptr : &it->second;
}

TokenStream::TokenStream(std::string_view text, const Vocabulary& vocabulary,
                         const MacroTable& macros, size_t expansion_budget)
    : lexer_(text), vocabulary_(vocabulary), macros_(macros), budget_(expansion_budget) {}

void TokenStream::push(const MacroTable::Body& body) { frames_.push_back({body, 0}); }

void TokenStream::unread(const Token& t) {
  peeked_ = t;
  if (t.kind == TokenKind::control) {  // a raw token gets its meanings
    Vocabulary::Meaning m = vocabulary_.find(t.text);
    peeked_.text_rule = m.text;
    peeked_.pascal_rule = m.pascal;
  }
  has_peeked_ = true;
}

inline void TokenStream::fetch(Token& t) {
  if (frames_.empty()) return lexer_.next(t);  // the usual case
  while (!frames_.empty()) {
    Frame& f = frames_.back();
    if (f.pos < f.body->size()) {
      t = (*f.body)[f.pos++];
      return;
    }
    frames_.pop_back();
  }
  lexer_.next(t);
}

void TokenStream::fill() {
  for (;;) {
    Token& t = peeked_;
    fetch(t);
    if (t.kind == TokenKind::control) {
      Vocabulary::Meaning m = vocabulary_.find(t.text);
      t.text_rule = m.text;
      t.pascal_rule = m.pascal;
      // the vocabulary comes first: only names it does not know are macros
      if (!t.text_rule && !t.pascal_rule && frames_.size() < kMaxNesting) {
        if (const MacroTable::Body* body = macros_.find(t.text)) {
          if (budget_ > (*body)->size()) {
            budget_ -= (*body)->size() + 1;
            frames_.push_back({*body, 0});  // the frame keeps the body alive
            continue;                        // even when it is redefined
          }
        }
      }
    }
    has_peeked_ = true;
    return;
  }
}

Token TokenStream::next_raw() {
  if (has_peeked_) {
    has_peeked_ = false;
    return peeked_;
  }
  Token t;
  fetch(t);
  return t;
}

}  // namespace html
