// The text of the program: the author's lines with their indentation, an
// expanded module set in at the column of its reference, after a comment
// that names it, and comments that nothing inside can end early.
#include "encoding/encoding.h"
#include "program/line_map.h"
#include "program/program.h"

namespace program {
namespace {

bool is_word_char(unsigned char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_' || ch >= 128;
}

// Text inside a comment: braces become parentheses, and "*)" and "(*",
// which end and begin comments in standard Pascal, get a blank between.
// The text goes to out, which it replaces.
void defuse(std::string_view s, std::string& out) {
  bool plain = true;
  for (char ch : s) plain = plain && ch != '{' && ch != '}' && ch != '(' && ch != '*';
  if (plain) {
    out.assign(s);
    return;
  }
  out.clear();
  for (char ch : s) {
    if (ch == '{') ch = '(';
    else if (ch == '}') ch = ')';
    if (!out.empty() && ((out.back() == '*' && ch == ')') || (out.back() == '(' && ch == '*'))) out += ' ';
    out += ch;
  }
}

std::string defused(std::string_view s) {
  std::string out;
  defuse(s, out);
  return out;
}

class Writer {
 public:
  static constexpr size_t kChunk = 64 << 10;  // text handed to the sink at a time

  std::string out;
  LineMap* map = nullptr;          // where the lines come from, when it is kept
  const TextSink* sink = nullptr;  // where the text goes as it is made, when it does

  // The token whose text comes next.
  void from(const Token& t) {
    origin_ = t.origin;
    use_ = t.use;
  }

  void put(std::string_view s, int spaces, bool raw = false) {
    if (s.empty()) return;
    if (!open_) {
      line_.assign(static_cast<size_t>(base_ + rel_), ' ');
      open_ = true;
      spaces = 0;
    } else if (join_) {
      spaces = 0;
    } else if (spaces == 0 && !line_.empty() &&
               is_word_char(static_cast<unsigned char>(line_.back())) && is_word_char(static_cast<unsigned char>(s[0]))) {
      spaces = 1;
    }
    const bool joined = join_;
    join_ = false;
    fresh_ = false;
    line_.append(static_cast<size_t>(spaces), ' ');
    if (map != nullptr) map->piece(static_cast<int>(line_.size()) + 1, origin_, use_);
    if (meta_ > 0 && !raw) {
      defuse(s, text_);
      const std::string& d = text_;
      // "{$" is a compiler directive: only "@{@&$" writes one.
      if (!(joined && meta_ == 1) && !line_.empty() && line_.back() == '{' && d[0] == '$') line_ += ' ';
      if (!line_.empty() && ((line_.back() == '*' && d[0] == ')') || (line_.back() == '(' && d[0] == '*'))) line_ += ' ';
      line_ += d;
    } else {
      line_ += s;
    }
  }
  void flush() {
    while (!line_.empty() && line_.back() == ' ') line_.pop_back();
    out += line_;
    out += '\n';
    if (map != nullptr) map->end_line();
    line_.clear();
    open_ = false;
    spill();
  }
  // A blank source line is an empty line of the program; a line whose
  // text writes nothing (an index entry, a comment dropped) is no line.
  void line_break(int indent, bool blank) {
    if (open_) {
      flush();
    } else if (!fresh_ && blank_) {
      out += '\n';
      if (map != nullptr) {
        map->piece(1, break_origin_, break_use_);
        map->end_line();
      }
      spill();
    }
    break_origin_ = origin_;
    break_use_ = use_;
    fresh_ = false;
    blank_ = blank;
    rel_ = indent;
  }
  void force_line() {
    if (open_) flush();
    fresh_ = false;
  }
  // A module is set in at the column its reference has in the source
  // line, whatever the text before it became.
  void open_module(int source_column) {
    const int column = base_ + source_column;
    if (open_) flush();
    bases_.push_back(base_);
    base_ = column;
    rel_ = 0;
    references_.push_back(origin_);
  }
  void close_module() {
    base_ = bases_.back();
    bases_.pop_back();
    references_.pop_back();
  }
  // The comment that begins a code part: its module's number and name.
  void part(int module, const std::string& name) {
    if (open_) flush();
    std::string text = meta_ > 0 ? "( " : "{ ";
    text += std::to_string(module);
    if (!name.empty()) text += ": " + defused(name);
    text += meta_ > 0 ? " )" : " }";
    line_.assign(static_cast<size_t>(base_), ' ');
    line_ += text;
    if (map != nullptr) map->module_line(module, references_.empty() ? 0 : references_.back());
    flush();
    rel_ = 0;
    fresh_ = true;
  }
  void comment(std::string_view text, int spaces) {
    defuse(text, comment_);
    const std::string& d = comment_;
    size_t from = 0;
    int lines_down = 0;
    for (;;) {
      const size_t nl = d.find('\n', from);
      std::string_view piece = std::string_view(d).substr(from, nl == std::string::npos ? std::string::npos : nl - from);
      if (from == 0) {
        std::string& first = scratch_;
        first.assign(1, meta_ > 0 ? '(' : '{');
        // a comment is never a compiler directive
        if (piece.starts_with('$')) first += ' ';
        first.append(piece);
        put(first, spaces, true);
      } else {
        flush();
        line_ = piece;
        open_ = true;
        if (map != nullptr) map->piece(1, origin_, use_, ++lines_down);
      }
      if (nl == std::string::npos) break;
      from = nl + 1;
    }
    line_ += meta_ > 0 ? ")" : "}";
  }
  bool meta_open(int spaces) {
    if (meta_++ == 0) put("{", spaces, true);
    return true;
  }
  bool meta_close(int spaces) {
    if (meta_ == 0) return false;
    if (--meta_ == 0) put("}", spaces, true);
    return true;
  }
  int meta() const { return meta_; }
  // The line so far ends in a sign, which a sign written next would join.
  bool after_sign() const { return open_ && !join_ && !line_.empty() && (line_.back() == '+' || line_.back() == '-'); }
  void join() { join_ = true; }
  void finish() {
    if (open_) flush();
  }

 private:
  // The lines so far go to the sink once they fill a chunk.
  void spill() {
    if (sink == nullptr || out.size() < kChunk) return;
    (*sink)(out);
    out.clear();
  }

  std::string line_;
  std::string text_;     // a text inside a meta-comment, defused
  std::string comment_;  // the text of a comment, defused
  std::string scratch_;  // its first line
  bool open_ = false;   // the current line has begun
  bool fresh_ = true;   // just after a part's comment: a line break adds no empty line
  bool join_ = false;
  bool blank_ = false;  // the current source line is blank
  int base_ = 0;        // the column of the module being written
  int rel_ = 0;         // the indentation of the current source line
  int meta_ = 0;        // meta-comments open
  std::vector<int> bases_;
  uint32_t origin_ = 0, use_ = 0;              // the place of the token being written
  uint32_t break_origin_ = 0, break_use_ = 0;  // of the line break before the current line
  std::vector<uint32_t> references_;           // the places of the module references being expanded
};

// A number as Pascal takes it everywhere: "-5", never "(-5)", which is no
// constant ("array[(-5)..5]"); a folded sum after an operand with its sign.
std::string number_text(const Token& t) {
  const auto v = static_cast<int32_t>(t.value);
  if (t.extra == kSignedNumber) return (v < 0 ? "-" : "+") + std::to_string(v < 0 ? -static_cast<int64_t>(v) : v);
  return std::to_string(v);
}

}  // namespace

std::string layout(const Collection& c, const std::vector<Token>& program, const Renaming& r,
                   const Options& o, const std::vector<std::string>& sources, Diagnostics& d,
                   LineMap* map, const TextSink& sink) {
  Writer w;
  w.map = map;
  if (sink) w.sink = &sink;
  // Room for the text (its characters and some for every token: names,
  // blanks, indentation), then for the map: a text that outgrows its room
  // is copied whole.
  w.out.reserve(w.sink != nullptr ? 2 * Writer::kChunk : c.pool.size() + program.size() * 8 + 4096);
  if (map != nullptr) map->reserve(program.size());
  // The header: where the program comes from, and the new names.
  std::string from;
  for (size_t k = 0; k < sources.size(); ++k)
    from += (k == 0 ? std::string() : encoding::utf8_to_cp866(" и ")) + defused(sources[k]);
  w.out += encoding::utf8_to_cp866("{ Написано rivizi-pas из ") + from + " }\n";
  if (!r.listed.empty()) {
    w.out += encoding::utf8_to_cp866("{ Имена латиницей:");
    for (const auto& [was, now] : r.listed) w.out += "\n  " + was + " = " + now;
    w.out += " }\n";
  }
  if (map != nullptr)
    for (char ch : w.out)
      if (ch == '\n') map->end_line();
  bool reported_close = false;
  Place outermost_open;  // of the meta-comment open
  for (const Token& t : program) {
    w.from(t);
    switch (t.kind) {
      case Kind::identifier:
        w.put(r.spelling[t.value], t.spaces);
        break;
      case Kind::text:
      case Kind::single_quoted:
      case Kind::verbatim:
        w.put(c.text(t), t.spaces);
        break;
      case Kind::double_quoted: {  // a string of a program without a pool (the others are numbers now)
        const std::string_view s = c.text(t);
        std::string lit = "'";
        for (char ch : s) lit += ch == '\'' ? std::string("''") : std::string(1, ch);
        lit += '\'';
        w.put(lit, t.spaces);
        break;
      }
      case Kind::number: {
        const std::string n = number_text(t);
        w.put(n, n[0] == '-' && t.spaces == 0 && w.after_sign() ? 1 : t.spaces);
        break;
      }
      case Kind::comment:
        if (!o.drop_comments) w.comment(c.text(t), t.spaces);
        break;
      case Kind::meta_open:
        if (w.meta() == 0 && t.value < c.meta_place.size()) outermost_open = c.meta_place[t.value];
        w.meta_open(t.spaces);
        break;
      case Kind::meta_close:
        if (!w.meta_close(t.spaces) && !reported_close) {
          Diagnostic x;
          x.text = "! Лишний конец метакомментария";
          if (t.value < c.meta_place.size()) x.at(c.meta_place[t.value]);
          d.push_back(x);
          reported_close = true;
        }
        break;
      case Kind::join:
        w.join();
        break;
      case Kind::force_line:
        w.force_line();
        break;
      case Kind::line_break:
        w.line_break(static_cast<int>(t.value), t.extra != 0);
        break;
      case Kind::open_module:
        w.open_module(static_cast<int>(t.extra));
        break;
      case Kind::part: {
        const auto name = c.module_name.find(static_cast<int>(t.extra));
        w.part(static_cast<int>(t.value), t.extra == 0 || name == c.module_name.end() ? std::string() : name->second);
        break;
      }
      case Kind::close_module:
        w.close_module();
        break;
      case Kind::checksum:  // made a number before
      case Kind::module_ref:
      case Kind::parameter:
        break;
    }
  }
  if (w.meta() > 0) {
    Diagnostic x;
    x.text = "! Метакомментарий не закрыт";
    x.at(outermost_open);
    d.push_back(x);
    while (w.meta() > 0) w.meta_close(0);
  }
  w.finish();
  return std::move(w.out);
}

}  // namespace program
