/*
 * Rewrites one line of message text at a time, replacing each program position it recognises with
 * the source position the line map gives. The constructor prepares the lookups: the file name in
 * lower case, the program cut into lines, and the spellings keyed in lower case. For each line,
 * rewrite() calls find() repeatedly, has position() translate each hit, and passes the text
 * between hits through names_as_written(). Text is scanned as bytes, and only what is inserted
 * goes through shown() for the output encoding.
 */
#include "program/message_rewriter.h"

#include <algorithm>

#include "encoding/encoding.h"

namespace program {
namespace {

// Changes ASCII letters only, whatever the locale, so bytes of Cyrillic text pass through intact.
char lower(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 32) : ch; }

bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }

bool is_word(char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || is_digit(ch) || ch == '_';
}

// Only text is lowered here, so lower_word must already be in lower case, as name_ is.
bool same_letters(std::string_view text, size_t at, std::string_view lower_word) {
  if (at + lower_word.size() > text.size()) return false;
  for (size_t k = 0; k < lower_word.size(); ++k)
    if (lower(text[at + k]) != lower_word[k]) return false;
  return true;
}

// The digits at text[at...]: their value, and at moved past them; false
// when there are none.
bool digits(std::string_view text, size_t& at, int& value) {
  const size_t from = at;
  long v = 0;
  while (at < text.size() && is_digit(text[at])) {
    v = v * 10 + (text[at] - '0');
    // On this refusal value keeps what the caller put there, and at stays on the digit that
    // crossed the limit.
    if (v > 1'000'000'000) return false;
    ++at;
  }
  value = static_cast<int>(v);
  return at > from;
}

}  // namespace

MessageRewriter::MessageRewriter(MapFile map, std::string_view name, std::string_view program, bool utf8)
    : map_(std::move(map)), program_(program), utf8_(utf8) {
  for (char ch : name) name_ += lower(ch);
  name_ += ".pas";
  // The lines are views into the member program_, not into the parameter, so program_ must stay
  // unchanged for as long as they are used.
  std::string_view rest = program_;
  while (!rest.empty()) {
    const size_t nl = rest.find('\n');
    program_lines_.push_back(rest.substr(0, nl));
    rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
  }
  for (const auto& [latin, written] : map_.names) {
    std::string key;
    for (char ch : latin) key += lower(ch);
    // When two spellings differ only in case, emplace keeps the first one's name.
    written_.emplace(std::move(key), written);
  }
}

// The next position in the program at text[from...].
bool MessageRewriter::find(std::string_view text, size_t from, Found& f) const {
  for (size_t at = text.find('.', from); at != std::string_view::npos; at = text.find('.', at + 1)) {
    // The search stops at each dot and looks back by the length of the name without its four
    // characters ".pas".
    const size_t stem = name_.size() - 4;
    if (at < stem || !same_letters(text, at - stem, name_)) continue;
    size_t begin = at - stem;
    if (begin > 0 && (is_word(text[begin - 1]) || text[begin - 1] == '.')) continue;  // another name
    size_t end = begin + name_.size();
    if (end < text.size() && is_word(text[end])) continue;
    // A folder before the name: replaced with it.
    if (begin > 0 && (text[begin - 1] == '/' || text[begin - 1] == '\\'))
      while (begin > from && text[begin - 1] != ' ' && text[begin - 1] != '\t' && text[begin - 1] != '"' &&
             text[begin - 1] != '\'')
        --begin;
    // "NAME.pas(L,C)" or "NAME.pas(L)".
    size_t k = end;
    if (k < text.size() && text[k] == '(') {
      ++k;
      int line = 0, column = 0;
      if (digits(text, k, line)) {
        bool good = true;
        if (k < text.size() && text[k] == ',') {
          ++k;
          good = digits(text, k, column);
        }
        if (good && k < text.size() && text[k] == ')') {
          f = Found{begin, k + 1, line, column};
          return true;
        }
      }
    }
    // "line L of NAME.pas".
    constexpr std::string_view kOf = " of ";
    if (begin >= from + kOf.size() && text.substr(begin - kOf.size(), kOf.size()) == kOf) {
      size_t d = begin - kOf.size();
      size_t first = d;
      while (first > from && is_digit(text[first - 1])) --first;
      constexpr std::string_view kLine = "line ";
      if (first < d && first >= from + kLine.size() && text.substr(first - kLine.size(), kLine.size()) == kLine) {
        size_t p = first;
        int line = 0;
        // The result can be ignored: a number that digits() refuses leaves line at 0, for which
        // position() returns nothing.
        digits(text, p, line);
        f = Found{first - kLine.size(), end, line, 0};
        return true;
      }
    }
  }
  return false;
}

std::string MessageRewriter::shown(std::string s) const { return utf8_ ? s : encoding::utf8_to_cp866(s); }

// The source position of the program's line and column, with its module;
// empty when the map has none.
std::string MessageRewriter::position(int line, int column) const {
  if (line < 1 || line > static_cast<int>(map_.lines.size())) return {};
  const std::vector<MapPiece>& pieces = map_.lines[static_cast<size_t>(line - 1)];
  // The compiler's column counts bytes; a UTF-8 line's characters are
  // counted here.
  int chars = column;
  // In a line that begins "яя:=" the colon is at byte column 5; the loop passes two lead bytes and
  // gives character 3. Without the program's text, the column is used as it came.
  if (column > 0 && map_.encoding == "utf-8" && line <= static_cast<int>(program_lines_.size())) {
    const std::string_view text = program_lines_[static_cast<size_t>(line - 1)];
    chars = 1;
    for (size_t k = 0; k + 1 < static_cast<size_t>(column) && k < text.size(); ++k)
      if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) ++chars;
    // Bytes past the end of the line count one each.
    if (static_cast<size_t>(column) > text.size() + 1) chars += column - static_cast<int>(text.size()) - 1;
  }
  // The last piece starting at or before the column wins, which relies on pieces being in column
  // order. With column 0 the first piece stays.
  const MapPiece* p = &pieces.front();
  for (const MapPiece& q : pieces)
    if (q.column <= chars) p = &q;
  if (p->file < 1 || p->file > static_cast<int>(map_.files.size())) return {};
  std::string s = map_.files[static_cast<size_t>(p->file - 1)] + ":" + std::to_string(p->line) + ":";
  // A piece at program column 10 taken from source column 5 puts character 13 at source column 8.
  if (column > 0) s += std::to_string(std::max(1, p->source_column + chars - p->column)) + ":";
  s += " раздел " + std::to_string(p->module);
  if (const auto name = map_.modules.find(p->module); name != map_.modules.end()) s += ": <" + name->second + ">";
  if (p->use_file >= 1 && p->use_file <= static_cast<int>(map_.files.size()))
    s += " (макрос раскрыт в " + map_.files[static_cast<size_t>(p->use_file - 1)] + ":" +
         std::to_string(p->use_line) + ")";
  return shown(std::move(s));
}

std::string MessageRewriter::names_as_written(std::string_view text) const {
  if (written_.empty()) return std::string(text);
  std::string out;
  std::string key;
  size_t k = 0;
  while (k < text.size()) {
    // Bytes outside ASCII are not word characters, so they are copied singly and end a Latin word.
    if (!is_word(text[k])) {
      out += text[k++];
      continue;
    }
    const size_t from = k;
    key.clear();
    while (k < text.size() && is_word(text[k])) key += lower(text[k++]);
    const auto found = written_.find(key);
    if (found != written_.end()) out += shown(found->second);
    else out.append(text.substr(from, k - from));
  }
  return out;
}

std::string MessageRewriter::rewrite(std::string_view line) const {
  std::string out;
  size_t done = 0;
  Found f{};
  for (size_t from = 0; find(line, from, f); from = f.end) {
    std::string at = position(f.line, f.column);
    // done does not move here, so the skipped text is copied later together with what follows it.
    if (at.empty()) continue;  // a line the map does not place: left as it is
    out += names_as_written(line.substr(done, f.begin - done));
    // Added directly, so that Latin words in a source path or module name are not replaced as
    // identifiers.
    out += at;
    done = f.end;
  }
  // Without a single translated position the line is returned untouched, its Latin names included.
  if (done == 0) return std::string(line);
  out += names_as_written(line.substr(done));
  return out;
}

}  // namespace program
