// Collecting the source: the merged input of source and change file read
// through the engine (its line reader, change-file merge, control codes,
// module names and error display), turned into token lists that keep the
// lines of the code: the macros of the definition parts and the code parts
// of the modules.
#include <cstring>
#include <unordered_set>

#include "driver/driver.h"
#include "input/input.h"
#include "names/names.h"
#include "phases/phases.h"
#include "program/program.h"
#include "scanner/scanner.h"

namespace program {

namespace {

// Where the reader stands.
Place here() { return Place{.line = LINE, .change_file = CHANGING, .module = MODULE_COUNT}; }

}  // namespace

int Collection::intern(const unsigned char* s, int n) {
  if (names_only) return 0;
  std::string key(reinterpret_cast<const char*>(s), static_cast<size_t>(n));
  auto [it, inserted] = name_number.try_emplace(key, static_cast<int>(names.size()));
  if (inserted) {
    names.push_back(std::move(key));
    macro_of.push_back(-1);
    name_place.push_back(here());
  }
  return it->second;
}

namespace {

// A sighting that starts at `column` of the line being read and ends where
// the reading is now.
void sight(Collection& c, Sighting::What what, int line, int column, uint32_t value) {
  if (c.sightings == nullptr || c.names_only) return;
  Sighting s{what};
  s.change = CHANGING;
  s.module = MODULE_COUNT;
  s.line = line;
  s.column = column;
  s.end_line = LINE;
  s.end_column = LOC;
  s.value = value;
  c.sightings->push_back(s);
}

// Marks the last sighting, when it is of `from`, as `to`.
void mark_last(Collection& c, Sighting::What from, Sighting::What to) {
  if (c.sightings != nullptr && !c.sightings->empty() && c.sightings->back().what == from)
    c.sightings->back().what = to;
}

}  // namespace

uint32_t Collection::store(const unsigned char* s, int n) {
  if (names_only) return 0;
  const auto at = static_cast<uint32_t>(pool.size());
  pool.append(reinterpret_cast<const char*>(s), static_cast<size_t>(n));
  return at;
}

namespace {

bool is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_id_char(int c) { return is_letter(c) || is_digit(c) || c == '_' || c >= 128; }

// What the reader gives: a token of the program text (control 0), or a
// control code that gives the module its structure: CODE_DEFINITION,
// CODE_FORMAT, CODE_BEGIN_CODE, CODE_MODULE_NAME (the name in CUR_MODULE)
// or CODE_NEW_MODULE (also at the end of the input).
struct Item {
  int control = 0;
  Token token{Kind::text};
};

class Reader {
 public:
  explicit Reader(Collection& c) : c_(c) {}

  Item next() {
    if (has_back_) {
      has_back_ = false;
      return back_;
    }
    Item it = scan();
    it.token.spaces = static_cast<uint16_t>(spaces_ > 0xFFFF ? 0xFFFF : spaces_);
    spaces_ = 0;
    return it;
  }
  void unget(const Item& it) {
    back_ = it;
    has_back_ = true;
  }
  // Columns are counted from the next token on the current line (the
  // first of a code part that begins after "@p" or "=").
  void anchor() { anchor_pending_ = true; }
  // The source column of the control code just read.
  // A line read on the way (a module name or a comment over lines) counts
  // from its own start.
  int control_column() const {
    const int from = control_line_ == start_line_ ? line_start_ : 0;
    return control_at_ > from ? control_at_ - from : 0;
  }

 private:
  // The place of the token that begins at this column of the current line.
  void mark(int column) {
    if (c_.names_only) return;
    here_ = static_cast<uint32_t>(c_.places.size());
    Place at = here();
    at.column = column - prefix_;
    c_.places.push_back(at);
  }
  Item token(Kind k, uint32_t value = 0, uint32_t extra = 0) {
    Item it;
    it.token = Token{k, 0, value, extra, here_};
    return it;
  }
  Item text(const std::string& s) {
    return token(Kind::text, c_.store(reinterpret_cast<const unsigned char*>(s.data()), static_cast<int>(s.size())),
                 static_cast<uint32_t>(s.size()));
  }
  Item text_of(Kind k, const std::string& s) {
    Item it = text(s);
    it.token.kind = k;
    return it;
  }
  Item control(int code) {
    Item it;
    it.control = code;
    it.token.origin = here_;
    return it;
  }

  Item meta(Kind k) {
    if (c_.names_only) return token(k);
    c_.meta_place.push_back(here());
    return token(k, static_cast<uint32_t>(c_.meta_place.size() - 1));
  }

  Item scan();
  Item scan_control(int at);
  Item scan_string(int quote);
  Item scan_comment();
  void pool_string(const std::string& s);

  Collection& c_;
  int spaces_ = 0;
  // Which line of which file is being read: LINE, and the file.
  static int64_t line_now() { return int64_t{LINE} * 2 + (CHANGING ? 1 : 0); }

  int line_start_ = 0;  // where the columns of the line are counted from
  int64_t start_line_ = -1;  // on that line
  int control_at_ = 0;
  int64_t control_line_ = -1;
  bool anchor_pending_ = false;
  uint32_t here_ = 0;  // the place of the token being read
  int prefix_ = 0;     // the "@/" before a line read as assembler: no column of the source
  bool has_back_ = false;
  Item back_;
  std::string scratch_;  // the text of a string or a comment being read
};

Item Reader::scan() {
  for (;;) {
    if (LOC >= LIMIT) {
      GET_LINE();
      if (INPUT_HAS_ENDED) return control(CODE_NEW_MODULE);
      int k = 0;
      // A line read as assembler carries the prefix "@/"; its text is
      // read like any other, so that its names agree with the program's.
      if (ASM_ALL && LIMIT >= 2 && BUFFER[0] == '@' && BUFFER[1] == '/') k = 2;
      prefix_ = k;
      line_start_ = k;
      start_line_ = line_now();
      anchor_pending_ = false;
      int indent = 0;
      while (k < LIMIT && BUFFER[k] == ' ') ++k, ++indent;
      LOC = k;
      spaces_ = 0;
      mark(1);
      return token(Kind::line_break, static_cast<uint32_t>(indent), k == LIMIT ? 1 : 0);
    }
    const int ch = BUFFER[LOC];
    if (ch == ' ') {
      ++spaces_;
      ++LOC;
      continue;
    }
    if (anchor_pending_) {
      line_start_ = LOC;
      start_line_ = line_now();
      anchor_pending_ = false;
    }
    mark(LOC + 1);
    if (is_letter(ch) || ch >= 128) {
      int from = LOC;
      while (LOC < LIMIT && is_id_char(BUFFER[LOC])) ++LOC;
      const auto number = static_cast<uint32_t>(c_.intern(BUFFER + from, LOC - from));
      sight(c_, Sighting::What::identifier, LINE, from, number);
      return token(Kind::identifier, number);
    }
    if (is_digit(ch)) {
      int from = LOC;
      while (LOC < LIMIT && (is_digit(BUFFER[LOC]) || is_letter(BUFFER[LOC]))) ++LOC;
      if (BUFFER[LOC] == '.' && is_digit(BUFFER[LOC + 1])) {
        ++LOC;
        while (LOC < LIMIT && (is_digit(BUFFER[LOC]) || is_letter(BUFFER[LOC]))) ++LOC;
      }
      return token(Kind::text, c_.store(BUFFER + from, LOC - from), static_cast<uint32_t>(LOC - from));
    }
    switch (ch) {
      case '@': {
        control_at_ = LOC;
        control_line_ = line_now();
        Item it = scan_control(LOC);
        if (it.control == 0 && it.token.kind == Kind::line_break) continue;  // a code that writes nothing
        return it;
      }
      case '\'':
      case '"':
        return scan_string(ch);
      case '{':
        return scan_comment();
      case '}':
        ++LOC;
        REPORT_ERROR("! Лишняя }");
        continue;
      case '(':
        if (BUFFER[LOC + 1] == '*') {
          LOC += 2;
          return meta(Kind::meta_open);
        }
        break;
      case '*':
        if (BUFFER[LOC + 1] == ')') {
          LOC += 2;
          return meta(Kind::meta_close);
        }
        break;
      default:
        break;
    }
    ++LOC;
    return token(Kind::text, c_.store(BUFFER + LOC - 1, 1), 1);
  }
}

// A control code at BUFFER[at] ("@" and its letter).  Codes that only
// typeset give a line_break token, which the caller drops.
Item Reader::scan_control(int at) {
  LOC = at + 1;
  const int code = CONTROL_CODE(BUFFER[LOC]);
  ++LOC;
  Item nothing = token(Kind::line_break);
  switch (code) {
    case '@':
      return text("@");
    case CODE_OCTAL:
    case CODE_HEX: {
      // Digits 0-7, or 0-9 and A-F; the value must be a Pascal integer.
      int64_t v = 0;
      const int base = code == CODE_OCTAL ? 8 : 16;
      const int first = LOC;
      bool too_large = false;
      for (; LOC < LIMIT; ++LOC) {
        const int d = BUFFER[LOC];
        int digit = -1;
        if (d >= '0' && d <= (base == 8 ? '7' : '9')) digit = d - '0';
        else if (base == 16 && d >= 'A' && d <= 'F') digit = d - 'A' + 10;
        if (digit < 0) break;
        v = v * base + digit;
        if (v > INT32_MAX) {
          too_large = true;
          v = 0;
        }
      }
      if (LOC == first) REPORT_ERROR("! Константа без цифр");
      else if (too_large) REPORT_ERROR("! Константа слишком велика");
      return token(Kind::number, static_cast<uint32_t>(static_cast<int32_t>(v)));
    }
    case CODE_CHECKSUM:
      c_.checksum_seen = true;
      return token(Kind::checksum);
    case CODE_JOIN:
      return token(Kind::join);
    case CODE_FORCE_LINE:
      return token(Kind::force_line);
    case CODE_COMMENT_OPEN:
      return meta(Kind::meta_open);
    case CODE_COMMENT_CLOSE:
      return meta(Kind::meta_close);
    case CODE_NEW_MODULE:
    case CODE_DEFINITION:
    case CODE_FORMAT:
    case CODE_BEGIN_CODE:
      return control(code);
    case CODE_MODULE_NAME: {
      LOC = at;
      const int line = LINE;
      GET_NEXT();  // the name, over lines if need be, looked up
      sight(c_, Sighting::What::module_name, line, at, CUR_MODULE);
      return control(CODE_MODULE_NAME);
    }
    case CODE_VERBATIM: {
      LOC = at;
      GET_NEXT();
      std::string s;
      for (int k = ID_FIRST; k < ID_LOC; ++k) {
        if (BUFFER[k] == '@' && BUFFER[k + 1] == '@' && k + 1 < ID_LOC) ++k;
        s += static_cast<char>(BUFFER[k]);
      }
      return text_of(Kind::verbatim, s);
    }
    case CODE_TYPESET_STRING:
    case CODE_INDEX_ROMAN:
    case CODE_INDEX_USER:
    case CODE_INDEX_TYPEWRITER:
      LOC = at;
      GET_NEXT();  // the text and its "@>"
      return nothing;
    default:
      return nothing;
  }
}

Item Reader::scan_string(int quote) {
  std::string& s = scratch_;
  s.clear();
  if (quote == '\'') s += '\'';
  ++LOC;
  for (;;) {
    if (LOC >= LIMIT) {
      LOC = LIMIT;
      REPORT_ERROR("! Строковая константа не закончилась");
      if (quote == '\'') s += '\'';
      break;
    }
    const int d = BUFFER[LOC++];
    if (d == quote) {
      if (BUFFER[LOC] == quote && LOC < LIMIT) {
        ++LOC;
        s += static_cast<char>(d);
        if (quote == '\'') s += static_cast<char>(d);
        continue;
      }
      if (quote == '\'') s += '\'';
      break;
    }
    if (d == '@' && BUFFER[LOC] == '@' && LOC < LIMIT) ++LOC;
    s += static_cast<char>(d);
  }
  if (quote == '"' && s.size() != 1) pool_string(s);
  return text_of(quote == '\'' ? Kind::single_quoted : Kind::double_quoted, s);
}

// A string of the pool gets its number where the source first has it; in a
// pool program its length must fit the pool file's two digits.
void Reader::pool_string(const std::string& s) {
  if (c_.names_only) return;
  const size_t before = c_.strings.strings.size();
  c_.strings.add(s);
  if (c_.pool_program && c_.strings.strings.size() > before &&
      program_bytes(s, PAV_ENCODING == encoding::Encoding::utf8).size() > 99)
    REPORT_ERROR("! Строка длиннее 99 байт не входит в пул");
}

// A comment: its text up to the brace that balances the first, over lines;
// a new module ends it.
Item Reader::scan_comment() {
  std::string& s = scratch_;
  s.clear();
  int depth = 1;
  ++LOC;
  for (;;) {
    if (LOC >= LIMIT) {
      GET_LINE();
      if (INPUT_HAS_ENDED) break;
      LOC = 0;
      if (ASM_ALL && LIMIT >= 2 && BUFFER[0] == '@' && BUFFER[1] == '/') LOC = 2;
      prefix_ = LOC;
      s += '\n';
      continue;
    }
    const int ch = BUFFER[LOC++];
    if (ch == '@') {
      const int d = BUFFER[LOC];
      if (d == ' ' || d == '*' || LOC >= LIMIT) {
        --LOC;  // a new module begins
        break;
      }
      ++LOC;
      s += '@';
      if (d != '@') s += static_cast<char>(d);
    } else if (ch == '\\') {
      s += '\\';
      if (BUFFER[LOC] != '@' && LOC < LIMIT) s += static_cast<char>(BUFFER[LOC++]);
    } else if (ch == '{') {
      ++depth;
      s += '{';
    } else if (ch == '}') {
      if (--depth == 0) break;
      s += '}';
    } else {
      s += static_cast<char>(ch);
    }
  }
  return text_of(Kind::comment, s);
}

bool is_text(const Collection& c, const Item& it, char ch) {
  return it.control == 0 && it.token.kind == Kind::text && it.token.extra == 1 && c.pool[it.token.value] == ch;
}

Item next_on(Reader& r) {
  for (;;) {
    Item it = r.next();
    if (it.control != 0 || it.token.kind != Kind::line_break) return it;
  }
}

int skip_to_control(Reader& r) {
  for (;;) {
    Item it = r.next();
    if (it.control != 0) return it.control;
  }
}

// A definition after "@d" or "@e"; returns the control code that ends it.
int definition(Collection& c, Reader& r) {
  Item it = next_on(r);
  if (it.control != 0 || it.token.kind != Kind::identifier) {
    REPORT_ERROR("! Негодное определение макроса");
    return it.control != 0 ? it.control : skip_to_control(r);
  }
  Macro m;
  m.name = static_cast<int>(it.token.value);
  m.module = MODULE_COUNT;
  m.line = LINE;
  m.change_file = CHANGING;
  mark_last(c, Sighting::What::identifier, Sighting::What::macro_definition);
  const bool twice = c.macro_of[m.name] >= 0;
  if (twice) REPORT_ERROR("! Макрос уже определён");
  it = next_on(r);
  bool parametric = false;
  if (is_text(c, it, '(')) {
    Item hash = next_on(r);
    Item close = hash.control != 0 ? hash : next_on(r);
    if (!is_text(c, hash, '#') || !is_text(c, close, ')')) {
      REPORT_ERROR("! Негодное определение макроса");
      return close.control != 0 ? close.control : skip_to_control(r);
    }
    parametric = true;
    it = next_on(r);
  }
  if (!is_text(c, it, '=')) {
    REPORT_ERROR("! Негодное определение макроса");
    return it.control != 0 ? it.control : skip_to_control(r);
  }
  it = r.next();
  if (is_text(c, it, '=') && it.token.spaces == 0) {
    m.kind = parametric ? MacroKind::parametric : MacroKind::text;
  } else {
    if (parametric) REPORT_ERROR("! Числовой макрос не имеет параметра");
    m.kind = MacroKind::numeric;
    r.unget(it);
  }
  // The text keeps its line breaks, but for those before and after it;
  // a numeric macro's is one expression, its line breaks blanks.  Comments
  // go.
  bool broken = false;
  for (;;) {
    it = r.next();
    if (it.control != 0) break;
    Token t = it.token;
    if (t.kind == Kind::line_break) {
      broken = true;
      if (m.kind != MacroKind::numeric && !m.body.empty()) m.body.push_back(t);
      continue;
    }
    if (t.kind == Kind::comment) continue;
    if (broken && t.spaces == 0) t.spaces = 1;
    broken = false;
    if (m.body.empty()) t.spaces = 0;
    if (m.kind == MacroKind::parametric && t.kind == Kind::text && t.extra == 1 && c.pool[t.value] == '#')
      t.kind = Kind::parameter;
    m.body.push_back(t);
  }
  while (!m.body.empty() && m.body.back().kind == Kind::line_break) m.body.pop_back();
  if (!twice) {
    c.macro_of[m.name] = static_cast<int>(c.macros.size());
    c.macros.push_back(std::move(m));
  }
  return it.control;
}

// The code part of a module, after "@p", "@a" or a module name.
void code_part(Collection& c, Reader& r, int start) {
  if (c.names_only) {
    while (skip_to_control(r) != CODE_NEW_MODULE) continue;
    return;
  }
  int name = 0;
  if (start == CODE_MODULE_NAME) {
    name = CUR_MODULE;
    if (name != 0) c.definition_place.try_emplace(name, here());
    mark_last(c, Sighting::What::module_name, Sighting::What::module_definition);
    Item it = next_on(r);
    while (is_text(c, it, '+')) it = next_on(r);
    if (!is_text(c, it, '=')) {
      REPORT_ERROR("! Вам нужен знак = после имени раздела");
      r.unget(it);
    } else {
      r.anchor();
      Item second = r.next();
      if (!is_text(c, second, '=') || second.token.spaces != 0) r.unget(second);
    }
  }
  if (start != CODE_MODULE_NAME) r.anchor();
  CodePart part;
  part.module = MODULE_COUNT;
  part.first = c.code.size();
  for (;;) {
    Item it = r.next();
    if (it.control == CODE_NEW_MODULE) break;
    if (it.control == CODE_MODULE_NAME) {
      if (CUR_MODULE != 0) {
        const auto column = static_cast<uint32_t>(r.control_column());
        c.code.push_back(Token{Kind::module_ref, it.token.spaces, CUR_MODULE, column, it.token.origin});
        c.referenced.push_back(CUR_MODULE);
        c.reference_place.try_emplace(CUR_MODULE, here());
      }
      continue;
    }
    if (it.control != 0) {
      REPORT_ERROR("! Вы не можете так делать в тексте Паскаля");
      continue;
    }
    c.code.push_back(it.token);
  }
  // No empty lines at either end.
  while (c.code.size() > part.first && c.code.back().kind == Kind::line_break) c.code.pop_back();
  const auto begin = c.code.begin() + static_cast<long>(part.first);
  size_t lead = 0;
  while (part.first + lead + 1 < c.code.size() && begin[static_cast<long>(lead)].kind == Kind::line_break &&
         begin[static_cast<long>(lead) + 1].kind == Kind::line_break)
    ++lead;
  c.code.erase(begin, begin + static_cast<long>(lead));
  part.size = c.code.size() - part.first;
  if (start == CODE_BEGIN_CODE) {
    c.unnamed.push_back(std::move(part));
  } else if (name != 0) {
    std::vector<CodePart>& parts = c.named[name];
    if (parts.empty()) {
      c.defined.push_back(name);
      c.module_name[name] = std::string(reinterpret_cast<const char*>(NAME_BYTES(name)),
                                        static_cast<size_t>(NAME_LENGTH(name)));
    }
    c.name_of_module[part.module] = name;
    parts.push_back(std::move(part));
  } else {
    c.code.resize(part.first);  // a part no name leads to
  }
}

// The documentation part, passed over as rivizi's first pass reads it; the
// code that ends it goes to NEXT_CONTROL.
void documentation(Collection& c) {
  do {
    NEXT_CONTROL = SKIP_PAV();
    switch (NEXT_CONTROL) {
      case '|':
        do NEXT_CONTROL = GET_NEXT();
        while (NEXT_CONTROL < CODE_FORMAT && NEXT_CONTROL != '|' && NEXT_CONTROL != '{');
        break;
      case CODE_INDEX_ROMAN: case CODE_INDEX_USER: case CODE_INDEX_TYPEWRITER:
        LOC -= 2;
        NEXT_CONTROL = GET_NEXT();
        break;
      case CODE_MODULE_NAME: {
        LOC -= 2;
        const int line = LINE, at = LOC;
        NEXT_CONTROL = GET_NEXT();
        sight(c, Sighting::What::module_name, line, at, CUR_MODULE);
        break;
      }
      default:
        break;
    }
  } while (NEXT_CONTROL < CODE_FORMAT);
}

}  // namespace

void collect(Collection& c) {
  MODULE_COUNT = 0;
  SKIP_LIMBO();
  while (!INPUT_HAS_ENDED) {
    ++MODULE_COUNT;
    if (MODULE_COUNT == MAX_MODULES) CAPACITY_EXCEEDED("номеров разделов");
    CHANGED_MODULE[MODULE_COUNT] = CHANGING;
    if (PHASE_ONE && LOC > 0 && BUFFER[LOC - 1] == '*') {
      CONSOLE_TEXT("*");
      CONSOLE_NUMBER(MODULE_COUNT);
    }
    sight(c, Sighting::What::module_start, LINE, LOC - 2, LOC > 0 && BUFFER[LOC - 1] == '*');
    documentation(c);
    Reader r(c);
    int control = NEXT_CONTROL;
    while (control == CODE_DEFINITION || control == CODE_FORMAT) {
      if (control == CODE_FORMAT || c.names_only) control = skip_to_control(r);
      else control = definition(c, r);
    }
    if (control == CODE_BEGIN_CODE || control == CODE_MODULE_NAME) code_part(c, r, control);
  }
  c.modules = MODULE_COUNT;
}

void check_modules(const Collection& c, Diagnostics& d) {
  bool code = false;
  for (const CodePart& p : c.unnamed)
    for (const Token& t : c.tokens(p)) code = code || t.kind != Kind::line_break;
  if (!code) {
    Diagnostic x;
    x.warning = true;
    x.text = "! В исходном тексте нет кода программы";
    d.push_back(x);
  }
  std::unordered_set<int> seen;
  for (int name : c.referenced) {
    if (!seen.insert(name).second || c.named.count(name) != 0) continue;
    Diagnostic x;
    x.text = "! Раздел нигде не определён: ";
    x.name = std::string(reinterpret_cast<const char*>(NAME_BYTES(name)), static_cast<size_t>(NAME_LENGTH(name)));
    x.module_name = true;
    x.at(c.reference_place.at(name));
    d.push_back(x);
  }
  for (int name : c.defined) {
    if (seen.count(name) != 0) continue;
    Diagnostic x;
    x.warning = true;
    x.text = "! Раздел нигде не используется: ";
    x.name = c.module_name.at(name);
    x.module_name = true;
    x.at(c.definition_place.at(name));
    d.push_back(x);
  }
}

}  // namespace program
