#include "html/macros.h"

namespace html {
namespace {

bool same_token(const Token& a, const Token& b) {
  return a.kind == b.kind && (a.text == b.text || a.kind == TokenKind::space);
}

size_t cost_of(const std::vector<Token>& tokens) {
  size_t cost = 0;
  for (const Token& t : tokens) cost += expansion_cost(t);
  return cost;
}

}  // namespace

void MacroTable::define(std::string_view name, Macro macro) {
  macros_[name] = std::make_shared<const Macro>(std::move(macro));
}

void MacroTable::let(std::string_view name, const Token& token) {
  if (token.kind == TokenKind::control) {
    if (const Entry* other = find(token.text)) {
      macros_[name] = *other;
      return;
    }
  }
  Macro m;
  m.body.push_back(token);
  define(name, std::move(m));
}

const MacroTable::Entry* MacroTable::find(std::string_view name) const {
  auto it = macros_.find(name);
  return it == macros_.end() ? nullptr : &it->second;
}

TokenStream::TokenStream(std::string_view text, const Vocabulary& vocabulary,
                         const MacroTable& macros, size_t expansion_budget)
    : lexer_(text), vocabulary_(vocabulary), macros_(macros), budget_(expansion_budget) {}

void TokenStream::push_tokens(std::shared_ptr<const std::vector<Token>> tokens) {
  // a frame read to its end goes first, so that a macro that ends by
  // using another (or itself) does not nest deeper
  while (!frames_.empty() && frames_.back().pos >= frames_.back().tokens->size()) frames_.pop_back();
  frames_.push_back({std::move(tokens), 0});
}

void TokenStream::push(const MacroTable::Entry& macro) {
  push_tokens(std::shared_ptr<const std::vector<Token>>(macro, &macro->body));
}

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
  if (exhausted_) {
    t = {};
    return;
  }
  if (!pending_.empty()) {
    t = pending_.back();
    pending_.pop_back();
    return;
  }
  if (frames_.empty()) return lexer_.next(t);  // the usual case
  while (!frames_.empty()) {
    Frame& f = frames_.back();
    if (f.pos < f.tokens->size()) {
      t = (*f.tokens)[f.pos++];
      t.expanded = true;
      return;
    }
    frames_.pop_back();
  }
  lexer_.next(t);
}

bool TokenStream::charge(size_t cost) {
  if (cost > budget_) {
    budget_ = 0;
    exhausted_ = true;
    frames_.clear();
    pending_.clear();
    return false;
  }
  budget_ -= cost;
  return true;
}

void TokenStream::fill() {
  for (;;) {
    Token& t = peeked_;
    fetch(t);
    if (t.kind == TokenKind::control) {
      Vocabulary::Meaning m = vocabulary_.find(t.text);
      t.text_rule = m.text;
      t.pascal_rule = m.pascal;
      if (t.expanded && m.in_macro) t.text_rule = t.pascal_rule = m.in_macro;
      if (t.text_rule && t.text_rule->action == Action::brace && !macros_.find(t.text)) {
        t = Token(t.text_rule->html == "{" ? TokenKind::begin_group : TokenKind::end_group, t.text_rule->html);
        has_peeked_ = true;
        return;
      }
      // the vocabulary comes first: only names it does not know, and the
      // plain format's commands a document defines anew, are macros
      if ((!t.text_rule && !t.pascal_rule) || m.plain) {
        if (const MacroTable::Entry* entry = macros_.find(t.text)) {
          if (frames_.size() >= kMaxNesting) {  // too deep: the use is dropped
            charge(kExpansionCost);
            continue;
          }
          const MacroTable::Entry macro = *entry;  // kept alive while its arguments are read
          if (!macro->has_parameters()) {
            if (!charge(kExpansionCost + cost_of(macro->body))) continue;
            push(macro);
            continue;
          }
          if (auto tokens = expand(*macro)) {
            if (!charge(kExpansionCost + cost_of(*tokens))) continue;
            push_tokens(std::move(tokens));
            continue;
          }
        }
      }
    }
    has_peeked_ = true;
    return;
  }
}

// What no argument reaches past: the end, an empty line, the frame of the
// document.
bool TokenStream::ends_argument(const Token& t) const {
  if (t.kind == TokenKind::end || t.kind == TokenKind::paragraph) return true;
  if (t.kind != TokenKind::control) return false;
  const Rule* rule = vocabulary_.find(t.text).text;
  return rule && (is_frame(rule->action) || rule->action == Action::code_end);
}

// An argument without a delimiter: a group without its braces, or one
// token (of a run, its first character).
bool TokenStream::read_undelimited(std::vector<Token>& argument) {
  Token t;
  do fetch(t);
  while (t.kind == TokenKind::space);
  if (ends_argument(t) || t.kind == TokenKind::end_group) {
    pending_.push_back(t);
    return false;
  }
  if (t.kind == TokenKind::run) {
    size_t n = utf8_length(static_cast<unsigned char>(t.text[0]));
    if (n < t.text.size()) {
      pending_.push_back({TokenKind::run, t.text.substr(n)});
      t.text = t.text.substr(0, n);
    }
  }
  if (t.kind != TokenKind::begin_group) {
    argument.push_back(t);
    return true;
  }
  int depth = 1;
  for (;;) {
    fetch(t);
    if (ends_argument(t)) {
      pending_.push_back(t);
      return true;
    }
    if (t.kind == TokenKind::begin_group) ++depth;
    if (t.kind == TokenKind::end_group && --depth == 0) return true;
    argument.push_back(t);
  }
}

// An argument up to its delimiter, which is read with it; braces around
// the whole of it are dropped.
bool TokenStream::read_delimited(std::vector<Token>& argument, const Token* delimiter, size_t delimiter_size) {
  int depth = 0;
  size_t matched = 0;
  Token t;
  for (;;) {
    fetch(t);
    if (depth == 0 && same_token(t, delimiter[matched])) {
      if (++matched == delimiter_size) break;
      continue;
    }
    if (matched > 0) {  // a part of the delimiter that did not go on is text
      argument.insert(argument.end(), delimiter, delimiter + matched);
      matched = 0;
      if (depth == 0 && same_token(t, delimiter[0])) {
        matched = 1;
        if (matched == delimiter_size) break;
        continue;
      }
    }
    if (ends_argument(t)) {  // a runaway argument: what was read is the argument
      pending_.push_back(t);
      return !strict_;
    }
    if (t.kind == TokenKind::begin_group) ++depth;
    if (t.kind == TokenKind::end_group) {
      if (depth == 0) {  // a brace that closes an outer group ends it
        pending_.push_back(t);
        return true;
      }
      --depth;
    }
    argument.push_back(t);
  }
  if (argument.size() >= 2 && argument.front().kind == TokenKind::begin_group &&
      argument.back().kind == TokenKind::end_group) {
    int d = 0;
    bool whole = true;
    for (size_t i = 0; i + 1 < argument.size(); ++i) {
      if (argument[i].kind == TokenKind::begin_group) ++d;
      if (argument[i].kind == TokenKind::end_group) --d;
      if (d == 0) {
        whole = false;
        break;
      }
    }
    if (whole) argument = std::vector<Token>(argument.begin() + 1, argument.end() - 1);
  }
  return true;
}

bool TokenStream::read_arguments(const Macro& macro, Arguments& arguments) {
  const std::vector<Token>& p = macro.parameters;
  size_t i = 0;
  // tokens before the first parameter must follow the name as they are
  for (; i < p.size() && p[i].kind != TokenKind::parameter; ++i) {
    Token t;
    fetch(t);
    if (!same_token(t, p[i])) {
      pending_.push_back(t);
      return false;
    }
  }
  while (i < p.size()) {
    const int n = p[i].text[0] - '0';
    ++i;
    size_t d = i;
    while (d < p.size() && p[d].kind != TokenKind::parameter) ++d;
    const bool read = d == i ? read_undelimited(arguments[n]) : read_delimited(arguments[n], &p[i], d - i);
    if (!read && strict_) return false;
    i = d;
    if (exhausted_) return false;
  }
  return true;
}

bool TokenStream::match(const Macro& macro, Arguments& arguments) {
  const Lexer lexer = lexer_;
  const std::vector<Frame> frames = frames_;
  const std::vector<Token> pending = pending_;
  strict_ = true;
  const bool matched = read_arguments(macro, arguments);
  strict_ = false;
  if (!matched && !exhausted_) {  // as if nothing was read
    lexer_ = lexer;
    frames_ = frames;
    pending_ = pending;
    for (std::vector<Token>& a : arguments) a.clear();
  }
  return matched;
}

std::shared_ptr<const std::vector<Token>> TokenStream::expand(const Macro& macro) {
  Arguments arguments;
  if (!read_arguments(macro, arguments)) return nullptr;
  auto tokens = std::make_shared<std::vector<Token>>();
  size_t cost = 0;
  for (const Token& t : macro.body) {
    if (t.kind == TokenKind::parameter) {
      const std::vector<Token>& a = arguments[t.text[0] - '0'];
      for (const Token& x : a) cost += expansion_cost(x);
      if (cost > budget_) break;  // charged by the caller
      tokens->insert(tokens->end(), a.begin(), a.end());
    } else {
      tokens->push_back(t);
      cost += expansion_cost(t);
    }
  }
  if (cost > budget_) {
    charge(cost);
    return nullptr;
  }
  return tokens;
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
