// The way back.  The program the source and the change file give now is
// written by a run of rivizi-pas into a temporary file beside NEW, with its
// line map; the edited program is compared with it line by line (the
// longest common subsequence), and every changed stretch goes through the
// map to the lines of the source or of the change file it came from:
//
//   - a stretch of lines each written from one source line, and from a
//     source line that gives no other program line, replaces those source
//     lines; a line inserted goes after the line before it (or before the
//     line after it);
//   - source lines of the change file's replacements amend that group;
//   - anything else (a macro's text, a module used twice, a line
//     rivizi-pas wrote itself, a stretch that crosses from the source into
//     the change file) is refused and named; the rest is carried back.
//
// A changed line keeps what its source line has outside the change (macro
// names, module references, numbers written as constants, names as
// written) when the change can be placed in it; otherwise the new line is
// written whole.  New text is written in the source's terms: names written
// in Latin letters by rivizi-pas go back to their spelling, the module's
// indentation comes off.  The new change file holds the groups of the old
// one (with the lines between them) and the new groups, in source order;
// a new group's first line is made unique by taking lines before it, as
// the merge finds the first line that matches.
#include "program/back.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "driver/driver.h"
#include "encoding/encoding.h"
#include "platform/output_file.h"
#include "platform/platform.h"
#include "program/line_map.h"
#include "program/whole_file.h"

namespace program {
namespace {

constexpr int kWarning = 1;
constexpr int kNoFile = 12;
constexpr size_t kMostCells = 40'000'000;  // of the comparison's table

void say(const std::string& utf8) {
  CONSOLE_TEXT(utf8.c_str());
  CONSOLE_NEWLINE();
}

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
  }
  return lines;
}

std::string_view trimmed_end(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool is_blank(std::string_view s) { return trimmed_end(s).empty(); }

// ------------------------------------------------------------ encodings
// Text is worked on in UTF-8; a file's lines are read from and written in
// its own encoding.
std::u32string to_u32(std::string_view utf8) {
  std::u32string out;
  const auto* p = reinterpret_cast<const uint8_t*>(utf8.data());
  const auto* end = p + utf8.size();
  while (p < end) {
    char32_t cp = 0;
    int n = encoding::decode_utf8(p, end, cp);
    if (n <= 0) {
      n = 1;
      cp = 0xFFFD;
    }
    out += cp;
    p += n;
  }
  return out;
}

std::string to_utf8(std::u32string_view s) {
  std::string out;
  char buffer[4];
  for (char32_t cp : s) out.append(buffer, static_cast<size_t>(encoding::encode_utf8(cp, buffer)));
  return out;
}

std::string decoded(std::string_view bytes, encoding::Encoding e) {
  if (e == encoding::Encoding::utf8) return std::string(bytes);
  if (e == encoding::Encoding::cp866) return encoding::cp866_to_utf8(bytes);
  std::u32string s;
  for (char ch : bytes) s += encoding::single_byte_to_unicode(e, static_cast<uint8_t>(ch));
  return to_utf8(s);
}

std::string encoded(std::string_view utf8, encoding::Encoding e) {
  if (e == encoding::Encoding::utf8) return std::string(utf8);
  if (e == encoding::Encoding::cp866) return encoding::utf8_to_cp866(utf8);
  std::string out;
  for (char32_t cp : to_u32(utf8)) {
    const int b = cp < 0x80 ? static_cast<int>(cp) : encoding::unicode_to_single_byte(e, cp);
    out += static_cast<char>(b >= 0 ? b : '?');
  }
  return out;
}

encoding::Encoding encoding_of(std::string_view bytes) {
  encoding::EncodingDetector d;
  d.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return d.result();
}

// A file of lines: its bytes as read, and its text in UTF-8.
struct LineFile {
  std::string name;
  encoding::Encoding encoding = encoding::Encoding::utf8;
  std::vector<std::string> raw;   // as in the file
  std::vector<std::string> text;  // in UTF-8
};

bool read_lines(const std::string& name, LineFile& f, const encoding::Encoding* forced = nullptr) {
  std::string bytes;
  if (!read_whole_file(name, bytes)) return false;
  f.name = name;
  f.encoding = forced != nullptr ? *forced : encoding_of(bytes);
  f.raw = split_lines(bytes);
  for (const std::string& line : f.raw) f.text.push_back(decoded(line, f.encoding));
  return true;
}

// ------------------------------------------------------------ the change file
struct Group {
  std::vector<std::string> lead;  // the lines before its "@x" (raw)
  std::vector<std::string> x;     // raw
  int y_first = 0;                // change-file line of the first "@y" line (from 1)
  std::vector<std::string> y;     // raw
  int source_first = 0;           // source line the group replaces from (from 1)
};

bool is_code(std::string_view line, char letter) {
  return line.size() >= 2 && line[0] == '@' && (line[1] == letter || line[1] == letter - 32);
}

std::vector<Group> read_groups(const LineFile& change, std::vector<std::string>& rest) {
  std::vector<Group> groups;
  Group g;
  int state = 0;  // 0 between groups, 1 in @x, 2 in @y
  for (size_t k = 0; k < change.raw.size(); ++k) {
    const std::string& line = change.raw[k];
    if (state == 0 && is_code(line, 'x')) {
      state = 1;
    } else if (state == 0) {
      g.lead.push_back(line);
    } else if (state == 1 && is_code(line, 'y')) {
      state = 2;
      g.y_first = static_cast<int>(k) + 2;
    } else if (state == 1) {
      g.x.push_back(line);
    } else if (is_code(line, 'z')) {
      groups.push_back(std::move(g));
      g = Group{};
      state = 0;
    } else {
      g.y.push_back(line);
    }
  }
  rest = std::move(g.lead);
  return groups;
}

// The source line each group's first "@x" line matches, as the merge finds
// it; false when one matches nowhere.
bool place_groups(std::vector<Group>& groups, const LineFile& source) {
  size_t from = 0;
  for (Group& g : groups) {
    if (g.x.empty()) return false;
    size_t at = from;
    while (at < source.raw.size() && trimmed_end(source.raw[at]) != trimmed_end(g.x[0])) ++at;
    if (at == source.raw.size()) return false;
    g.source_first = static_cast<int>(at) + 1;
    from = at + g.x.size();
  }
  return true;
}

// ------------------------------------------------------------ comparison
struct Hunk {
  int old_first, old_end;  // lines of the program made now [first, end), from 0
  int new_first, new_end;  // lines of the edited program
};

// The longest common subsequence of the lines, outside the common head
// and tail; false when the middle is too large to compare.
bool compare(const std::vector<std::string>& a, const std::vector<std::string>& b, std::vector<Hunk>& hunks) {
  size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
  const size_t n = a.size() - head - tail, m = b.size() - head - tail;
  if ((n + 1) * (m + 1) > kMostCells) return false;
  std::vector<uint32_t> len((n + 1) * (m + 1), 0);
  auto at = [&](size_t i, size_t j) -> uint32_t& { return len[i * (m + 1) + j]; };
  for (size_t i = n; i-- > 0;)
    for (size_t j = m; j-- > 0;)
      at(i, j) = a[head + i] == b[head + j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
  size_t i = 0, j = 0;
  Hunk h{-1, -1, -1, -1};
  auto close = [&]() {
    if (h.old_first < 0) return;
    h.old_end = static_cast<int>(head + i);
    h.new_end = static_cast<int>(head + j);
    hunks.push_back(h);
    h = Hunk{-1, -1, -1, -1};
  };
  auto open = [&]() {
    if (h.old_first >= 0) return;
    h.old_first = static_cast<int>(head + i);
    h.new_first = static_cast<int>(head + j);
  };
  while (i < n || j < m) {
    if (i < n && j < m && a[head + i] == b[head + j]) {
      close();
      ++i, ++j;
    } else if (j < m && (i == n || at(i, j + 1) >= at(i + 1, j))) {
      open();
      ++j;
    } else {
      open();
      ++i;
    }
  }
  close();
  return true;
}

// ------------------------------------------------------------ the way back
// A change put in a source line: the characters [from, to) become text.
struct Splice {
  long from = -1, to = -1;
  std::u32string text;
};

struct Edit {
  std::optional<std::vector<std::string>> replaced;  // UTF-8
  std::vector<std::string> before, after;
  std::vector<Splice> splices;  // of a line changed in parts (by program lines of its own)
};

bool is_word(char32_t ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_';
}

char32_t lower(char32_t ch) { return ch >= 'A' && ch <= 'Z' ? ch + 32 : ch; }

constexpr const char* kShallow = "новая строка стоит левее раздела, в котором она пишется";

class Back {
 public:
  // pool: the program has a string pool (its strings are numbers).
  Back(MapFile map, std::vector<std::string> made, std::vector<std::string> edited, LineFile source,
       std::optional<LineFile> change, bool pool)
      : map_(std::move(map)), made_(std::move(made)), edited_(std::move(edited)), files_{std::move(source)}, pool_(pool) {
    if (change) files_.push_back(std::move(*change));
    for (const auto& [latin, written] : map_.names) {
      std::u32string key;
      for (char32_t ch : to_u32(latin)) key += lower(ch);
      written_[key] = to_u32(written);
    }
    for (size_t k = 0; k < map_.lines.size(); ++k) {
      std::set<std::pair<int, int>> here;
      for (const MapPiece& p : map_.lines[k]) {
        if (p.file > 0) here.emplace(p.file, p.line);
        if (p.use_file > 0) here.emplace(p.use_file, p.use_line);
      }
      for (const auto& place : here) ++uses_[place];
      std::set<std::tuple<int, int, int>> pieces;
      for (const MapPiece& p : map_.lines[k])
        if (p.file > 0) pieces.emplace(p.file, p.line, p.source_column);
      for (const auto& piece : pieces) ++copies_[piece];
    }
  }

  // True when the text of the piece is written in more than one program
  // line (a module used twice).
  bool copied(const MapPiece& p) const { return copies_.at({p.file, p.line, p.source_column}) > 1; }

  // Carries every hunk back; false when one was refused.
  bool carry(const std::vector<Hunk>& hunks) {
    bool all = true;
    for (const Hunk& h : hunks) all = carry(h) && all;
    return all;
  }

  std::map<int, Edit>& edits(int file) { return edits_[file - 1]; }

 private:
  // The one source place of a program line (from 0), when it is written
  // from one line that gives no other program line.
  std::optional<std::pair<int, int>> tied(int line) const {
    if (line < 0 || line >= static_cast<int>(map_.lines.size())) return std::nullopt;
    const std::vector<MapPiece>& pieces = map_.lines[static_cast<size_t>(line)];
    const MapPiece& first = pieces.front();
    if (first.file < 1 || first.file > static_cast<int>(files_.size())) return std::nullopt;
    for (const MapPiece& p : pieces)
      if (p.file != first.file || p.line != first.line || p.use_file != 0) return std::nullopt;
    const std::pair<int, int> place{first.file, first.line};
    if (uses_.at(place) != 1) return std::nullopt;
    if (first.line < 1 || first.line > static_cast<int>(files_[static_cast<size_t>(first.file - 1)].text.size()))
      return std::nullopt;
    return place;
  }

  // How far the program line is indented beyond its source line (the
  // blanks that begin each; codes that write nothing, such as "@!", are no
  // indentation).  A blank line has the indentation of its module.
  int shift(int line) const {
    if (const auto by = text_shift(line)) return *by;
    const MapPiece& p = map_.lines[static_cast<size_t>(line)].front();
    return module_shift(p.file, p.module).value_or(0);
  }
  std::optional<int> text_shift(int line) const {
    const MapPiece& p = map_.lines[static_cast<size_t>(line)].front();
    const size_t program = made_[static_cast<size_t>(line)].find_first_not_of(' ');
    if (program == std::string::npos || p.file < 1 || p.file > static_cast<int>(files_.size())) return std::nullopt;
    const std::vector<std::string>& text = files_[static_cast<size_t>(p.file - 1)].text;
    if (p.line < 1 || p.line > static_cast<int>(text.size())) return std::nullopt;
    const size_t source = std::min(text[static_cast<size_t>(p.line - 1)].find_first_not_of(' '),
                                   text[static_cast<size_t>(p.line - 1)].size());
    return static_cast<int>(program) - static_cast<int>(source);
  }

  std::string places(int first, int end) const {
    std::set<std::pair<int, int>> seen;
    std::string s;
    for (int k = std::max(first, 0); k < end && k < static_cast<int>(map_.lines.size()); ++k)
      for (const MapPiece& p : map_.lines[static_cast<size_t>(k)]) {
        if (p.file < 1 || p.file > static_cast<int>(files_.size()) || !seen.emplace(p.file, p.line).second) continue;
        if (seen.size() > 6) continue;
        s += (s.empty() ? "" : ", ") + map_.files[static_cast<size_t>(p.file - 1)] + ":" + std::to_string(p.line);
      }
    if (seen.size() > 6) s += ", ...";
    return s;
  }

  bool refuse(const Hunk& h, const char* why) {
    std::string lines = h.old_first == h.old_end
                            ? "после строки программы " + std::to_string(h.old_first)
                            : h.old_end - h.old_first == 1
                                  ? "строка программы " + std::to_string(h.old_first + 1)
                                  : "строки программы " + std::to_string(h.old_first + 1) + "-" + std::to_string(h.old_end);
    const std::string at = places(h.old_first == h.old_end ? h.old_first - 1 : h.old_first,
                                  h.old_first == h.old_end ? h.old_first + 1 : h.old_end);
    say("! Правка не перенесена: " + lines + (at.empty() ? std::string() : " (" + at + ")") + ": " + why);
    return false;
  }

  // A name written in Latin letters by rivizi-pas, given back its
  // spelling; strings and comments as they are.
  std::u32string names_back(std::u32string_view s) const {
    std::u32string out;
    size_t k = 0;
    while (k < s.size()) {
      const char32_t ch = s[k];
      if (ch == '\'' || ch == '{') {
        const size_t close = s.find(ch == '\'' ? U'\'' : U'}', k + 1);
        const size_t end = close == std::u32string_view::npos ? s.size() : close + 1;
        out.append(s.substr(k, end - k));
        k = end;
        continue;
      }
      if (!is_word(ch)) {
        out += ch;
        ++k;
        continue;
      }
      const size_t from = k;
      std::u32string key;
      while (k < s.size() && is_word(s[k])) key += lower(s[k++]);
      const auto found = written_.find(key);
      if (found != written_.end() && !(s[from] >= '0' && s[from] <= '9')) out += found->second;
      else out.append(s.substr(from, k - from));
    }
    return out;
  }

  // Whether the new lines can be indented `by` less (a blank line can).
  bool indent_fits(int first, int end, int by) const {
    for (int j = first; j < end; ++j) {
      const std::string& line = edited_[static_cast<size_t>(j)];
      const size_t text = line.find_first_not_of(' ');
      if (text != std::string::npos && static_cast<int>(text) < by) return false;
    }
    return true;
  }

  // A new line of the program as a source line under a program line
  // indented `by` beyond its source.
  std::string as_source(const std::string& line, int by) const {
    std::u32string s = to_u32(line);
    size_t blanks = 0;
    while (blanks < s.size() && s[blanks] == ' ') ++blanks;
    const size_t keep = static_cast<size_t>(std::max(0, static_cast<int>(blanks) - by));
    return to_utf8(std::u32string(keep, ' ') + names_back(std::u32string_view(s).substr(blanks)));
  }

  // The source line `place` of program line `old` after the edit that
  // makes the program line `now`: the change alone put in its place, so
  // that the rest of the line keeps its macros, constants and names; the
  // new line whole where the change cannot be placed and the program line
  // is all from this source line (`whole`); nothing otherwise.
  std::optional<std::string> changed_line(int old, std::pair<int, int> place, const std::string& now, bool whole,
                                          Splice& splice) const {
    const std::vector<MapPiece>& pieces = map_.lines[static_cast<size_t>(old)];
    const std::u32string g = to_u32(made_[static_cast<size_t>(old)]), e = to_u32(now);
    const std::u32string s = to_u32(files_[static_cast<size_t>(place.first - 1)].text[static_cast<size_t>(place.second - 1)]);
    std::optional<std::string> all;
    if (whole) {
      // The text before the code on its line ("@p ", "@<Name@>="): kept.
      const size_t code = static_cast<size_t>(std::max(1, pieces.front().source_column) - 1);
      const std::u32string head = s.substr(0, std::min(code, s.size()));
      if (head.find_first_not_of(U' ') == std::u32string::npos) {
        const size_t text = now.find_first_not_of(' ');
        if (text == std::string::npos || static_cast<int>(text) >= shift(old)) all = as_source(now, shift(old));
      }
      else
        all = to_utf8(head + names_back(std::u32string_view(e).substr(std::min(e.find_first_not_of(U' '), e.size()))));
    }
    // The change between a common beginning and end, widened to whole
    // words and to the beginning of a word on either side.
    size_t p = 0;
    while (p < g.size() && p < e.size() && g[p] == e[p]) ++p;
    size_t q = 0;
    while (q < g.size() - p && q < e.size() - p && g[g.size() - 1 - q] == e[e.size() - 1 - q]) ++q;
    auto inside_word = [](const std::u32string& t, size_t at) { return at > 0 && at < t.size() && is_word(t[at]) && is_word(t[at - 1]); };
    while (p > 0 && (inside_word(g, p) || inside_word(e, p))) --p;
    if (p > 0 && g[p - 1] == ' ') {
      while (p > 0 && g[p - 1] == ' ') --p;
      while (p > 0 && is_word(g[p - 1])) --p;
    }
    while (q > 0 && (inside_word(g, g.size() - q) || inside_word(e, e.size() - q))) --q;
    while (q > 0 && g[g.size() - q] == ' ') --q;
    const size_t r = g.size() - q;
    if (p < static_cast<size_t>(std::max(0, pieces.front().column - 1))) return all;  // the indentation changed
    auto piece_at = [&](size_t at) -> const MapPiece* {
      const MapPiece* piece = &pieces.front();
      for (const MapPiece& x : pieces)
        if (static_cast<size_t>(x.column - 1) <= at) piece = &x;
      return piece->file == place.first && piece->line == place.second && piece->use_file == 0 ? piece : nullptr;
    };
    auto source_at = [&](const MapPiece* piece, size_t at) {
      return static_cast<long>(piece->source_column - 1) + static_cast<long>(at) - (piece->column - 1);
    };
    size_t s_end = s.size();
    while (s_end > 0 && s[s_end - 1] == ' ') --s_end;
    long sp = -1, sq = -1;
    if (const MapPiece* x = p < g.size() ? piece_at(p) : nullptr; x != nullptr && p < r) sp = source_at(x, p);
    // Where the program line's text from this source line ends: the source
    // line's end, unless the source line goes on in another program line.
    const bool split = uses_.at(place) > 1;
    if (const MapPiece* x = r < g.size() ? piece_at(r) : nullptr; x != nullptr) sq = source_at(x, r);
    else if (r > 0 && piece_at(r - 1) != nullptr) sq = split ? source_at(piece_at(r - 1), r) : static_cast<long>(s_end);
    if (sp < 0 && p == r) sp = sq;
    if (sp < 0 && p > 0 && piece_at(p - 1) != nullptr) sp = split ? source_at(piece_at(p - 1), p) : static_cast<long>(s_end);
    if (sp < 0 || sq < sp || static_cast<size_t>(sq) > s.size()) return all;
    // The text on either side must read the same in program and source
    // (a letter of a name for a letter: names may be written anew).
    auto alike = [](char32_t a, char32_t b) { return a == b || (is_word(b) && (is_word(a) || a >= 0x80)); };
    // (Within one piece: the text of the piece before is another's.)
    for (size_t k = 1; k <= 2 && k <= p && piece_at(p - k) != nullptr && piece_at(p - k) == piece_at(p - 1); ++k)
      if (static_cast<size_t>(sp) < k || !alike(s[static_cast<size_t>(sp) - k], g[p - k])) return all;
    for (size_t k = 0; k < 2 && r + k < g.size() && piece_at(r + k) != nullptr && piece_at(r + k) == piece_at(r); ++k)
      if (static_cast<size_t>(sq) + k >= s.size() || !alike(s[static_cast<size_t>(sq) + k], g[r + k])) return all;
    const std::u32string middle = names_back(std::u32string_view(e).substr(p, e.size() - q - p));
    splice = Splice{sp, sq, middle};
    return to_utf8(s.substr(0, static_cast<size_t>(sp)) + middle + s.substr(static_cast<size_t>(sq)));
  }

  // The one source place the changed part of a program line came from,
  // when that text is written once (the source line may give other
  // program lines too: "@\\", text after a module reference).
  std::optional<std::pair<int, int>> changed_place(int old, const std::string& now) const {
    const std::u32string g = to_u32(made_[static_cast<size_t>(old)]), e = to_u32(now);
    size_t p = 0;
    while (p < g.size() && p < e.size() && g[p] == e[p]) ++p;
    size_t q = 0;
    while (q < g.size() - p && q < e.size() - p && g[g.size() - 1 - q] == e[e.size() - 1 - q]) ++q;
    std::optional<std::pair<int, int>> found;
    const std::vector<MapPiece>& pieces = map_.lines[static_cast<size_t>(old)];
    for (size_t k = 0; k < pieces.size(); ++k) {
      const size_t from = static_cast<size_t>(pieces[k].column - 1);
      const size_t to = k + 1 < pieces.size() ? static_cast<size_t>(pieces[k + 1].column - 1) : g.size();
      const bool touched = p < g.size() - q ? from < g.size() - q && to > p : (from <= p && p <= to);
      if (!touched) continue;
      const MapPiece& x = pieces[k];
      if (x.file < 1 || x.file > static_cast<int>(files_.size()) || x.use_file != 0 || copied(x)) return std::nullopt;
      if (found && *found != std::make_pair(x.file, x.line)) return std::nullopt;
      found.emplace(x.file, x.line);
    }
    return found;
  }

  // The double-quoted strings of a line, in order: in a program with a
  // string pool they are numbers, and a number edited cannot be carried
  // back as a string.
  static std::vector<std::u32string> strings_of(std::u32string_view s) {
    std::vector<std::u32string> found;
    for (size_t k = 0; k < s.size(); ++k) {
      if (s[k] == '\'') {
        const size_t close = s.find(U'\'', k + 1);
        if (close == std::u32string_view::npos) break;
        k = close;
      } else if (s[k] == '"') {
        size_t close = k + 1;
        while (close < s.size() && !(s[close] == '"' && (close + 1 >= s.size() || s[close + 1] != '"'))) close += s[close] == '"' ? 2 : 1;
        found.emplace_back(s.substr(k, close - k + 1));
        k = close;
      }
    }
    return found;
  }
  bool pool_strings_kept(const std::vector<std::string>& was, const std::vector<std::string>& now) const {
    if (!pool_) return true;
    std::vector<std::u32string> a, b;
    for (const std::string& l : was)
      for (std::u32string& x : strings_of(to_u32(l))) a.push_back(std::move(x));
    for (const std::string& l : now)
      for (std::u32string& x : strings_of(to_u32(l))) b.push_back(std::move(x));
    return a == b;
  }

  const char* why_not(int line) const {
    const MapPiece& p = map_.lines[static_cast<size_t>(line)].front();
    if (p.file == 0) return "строку написал сам rivizi-pas";
    for (const MapPiece& x : map_.lines[static_cast<size_t>(line)])
      if (x.use_file != 0 || (x.file > 0 && copied(x))) return "этот текст написан в программе больше одного раза";
    for (const MapPiece& x : map_.lines[static_cast<size_t>(line)])
      if (x.file > 0 && uses_.at({x.file, x.line}) > 1) return "строка исходного текста даёт несколько строк программы";
    return "строка программы собрана из нескольких мест исходного текста";
  }

  bool carry(const Hunk& h) {
    if (h.old_first == h.old_end) return insert(h);
    const int count = h.old_end - h.old_first, now = h.new_end - h.new_first;
    if (count == now) {
      // Line for line: each changed in its own source line.
      bool all = true;
      for (int k = 0; k < count; ++k) {
        const int old = h.old_first + k;
        const std::string& edited = edited_[static_cast<size_t>(h.new_first + k)];
        if (edited == made_[static_cast<size_t>(old)]) continue;
        const auto whole = tied(old);
        const auto place = whole ? whole : changed_place(old, edited);
        std::optional<std::string> line;
        Splice splice;
        if (place) line = changed_line(old, *place, edited, whole.has_value(), splice);
        if (!line) {
          const bool shallow = place && !indent_fits(h.new_first + k, h.new_first + k + 1, shift(old));
          all = refuse(Hunk{old, old + 1, h.new_first + k, h.new_first + k + 1},
                       !place    ? why_not(old)
                       : shallow ? kShallow
                                 : "правку не удаётся поставить в строку исходного текста") && all;
          continue;
        }
        const LineFile& f = files_[static_cast<size_t>(place->first - 1)];
        if (!pool_strings_kept({f.text[static_cast<size_t>(place->second - 1)]}, {*line})) {
          all = refuse(Hunk{old, old + 1, h.new_first + k, h.new_first + k + 1},
                       "правка задевает строку пула (её номер не переносится)") && all;
          continue;
        }
        Edit& e = edits(place->first)[place->second];
        if (e.replaced) {
          // A source line that gives several program lines, changed in
          // two of them: both changes, where each has a stretch of its own.
          bool apart = splice.from >= 0 && !e.splices.empty();
          for (const Splice& x : e.splices) apart = apart && (splice.to <= x.from || x.to <= splice.from);
          if (!apart) {
            all = refuse(Hunk{old, old + 1, h.new_first + k, h.new_first + k + 1},
                         "строка исходного текста уже изменена другой правкой") && all;
            continue;
          }
          e.splices.push_back(splice);
          std::sort(e.splices.begin(), e.splices.end(), [](const Splice& a, const Splice& b) { return a.from > b.from; });
          std::u32string text = to_u32(f.text[static_cast<size_t>(place->second - 1)]);
          for (const Splice& x : e.splices)
            text = text.substr(0, static_cast<size_t>(x.from)) + x.text + text.substr(static_cast<size_t>(x.to));
          e.replaced.emplace(1, to_utf8(text));
          continue;
        }
        e.replaced.emplace(1, *line);
        if (splice.from >= 0) e.splices.push_back(splice);
      }
      return all;
    }
    std::vector<std::pair<int, int>> old;
    for (int k = h.old_first; k < h.old_end; ++k) {
      const auto place = tied(k);
      if (!place) return refuse(h, why_not(k));
      if (!old.empty() && (place->first != old.back().first || place->second <= old.back().second))
        return refuse(h, "строки идут не подряд в одном файле");
      old.push_back(*place);
    }
    for (size_t k = 1; k < old.size(); ++k)
      for (int line = old[k - 1].second + 1; line < old[k].second; ++line)
        if (!is_blank(files_[static_cast<size_t>(old[k].first - 1)].raw[static_cast<size_t>(line - 1)]))
          return refuse(h, "между строками исходного текста есть другие строки");
    const int file = old.front().first;
    const int by = shift(h.old_first);
    if (!indent_fits(h.new_first, h.new_end, by)) return refuse(h, kShallow);
    std::vector<std::string> was;
    for (int line = old.front().second; line <= old.back().second; ++line)
      was.push_back(files_[static_cast<size_t>(file - 1)].text[static_cast<size_t>(line - 1)]);
    if (!pool_strings_kept(was, {})) return refuse(h, "правка задевает строку пула (её номер не переносится)");
    // The new lines replace the first source line; the others go, and so
    // do the blank lines between them.
    for (int line = old.front().second; line <= old.back().second; ++line) edits(file)[line].replaced.emplace();
    std::vector<std::string>& first = *edits(file)[old.front().second].replaced;
    for (int j = h.new_first; j < h.new_end; ++j) first.push_back(as_source(edited_[static_cast<size_t>(j)], by));
    return true;
  }

  // The indentation of the program lines of a module beyond their source
  // lines, from a line written from one source line of it.
  std::optional<int> module_shift(int file, int module) const {
    for (size_t k = 0; k < map_.lines.size(); ++k) {
      const MapPiece& p = map_.lines[k].front();
      if (p.file == file && p.module == module && tied(static_cast<int>(k)))
        if (const auto by = text_shift(static_cast<int>(k))) return by;
    }
    return std::nullopt;
  }

  // New lines go after the source line of the program line before them,
  // or before that of the line after them; after a line that ends with
  // text from elsewhere (the last line of a module and the ";" after its
  // reference), after the line that text ends.
  bool insert(const Hunk& h) {
    auto put = [&](std::pair<int, int> place, int by, bool after) {
      if (!indent_fits(h.new_first, h.new_end, by)) return refuse(h, kShallow);
      std::vector<std::string>& to = after ? edits(place.first)[place.second].after : edits(place.first)[place.second].before;
      for (int j = h.new_first; j < h.new_end; ++j) to.push_back(as_source(edited_[static_cast<size_t>(j)], by));
      return true;
    };
    if (const auto before = tied(h.old_first - 1)) return put(*before, shift(h.old_first - 1), true);
    if (const auto after = tied(h.old_first)) return put(*after, shift(h.old_first), false);
    if (h.old_first >= 1 && h.old_first <= static_cast<int>(map_.lines.size())) {
      const MapPiece& last = map_.lines[static_cast<size_t>(h.old_first - 1)].back();
      if (last.file >= 1 && last.file <= static_cast<int>(files_.size()) && last.use_file == 0 && !copied(last))
        if (const auto by = module_shift(last.file, last.module)) return put({last.file, last.line}, *by, true);
    }
    return refuse(h, "строки вокруг не из одной строки исходного текста, написанной один раз");
  }

  MapFile map_;
  std::vector<std::string> made_, edited_;  // UTF-8
 public:
  std::vector<LineFile> files_;
 private:
  std::unordered_map<std::u32string, std::u32string> written_;
  std::map<std::pair<int, int>, int> uses_;  // program lines per source place
  std::map<std::tuple<int, int, int>, int> copies_;  // program lines per piece (file, line, column)
  std::map<int, Edit> edits_[2];
  bool pool_;
};

// The lines a run of edited lines becomes (UTF-8 lines of the file given
// back in raw bytes through `raw`).
std::vector<std::string> edited_lines(const LineFile& f, std::map<int, Edit>& edits, int first, int last) {
  std::vector<std::string> out;
  for (int line = first; line <= last; ++line) {
    const auto found = edits.find(line);
    if (found == edits.end()) {
      out.push_back(f.raw[static_cast<size_t>(line - 1)]);
      continue;
    }
    const Edit& e = found->second;
    for (const std::string& s : e.before) out.push_back(encoded(s, f.encoding));
    if (e.replaced) {
      for (const std::string& s : *e.replaced) out.push_back(encoded(s, f.encoding));
    } else {
      out.push_back(f.raw[static_cast<size_t>(line - 1)]);
    }
    for (const std::string& s : e.after) out.push_back(encoded(s, f.encoding));
  }
  return out;
}

std::string temporary_base(const std::string& beside) {
  const size_t slash = beside.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? std::string() : beside.substr(0, slash + 1);
  std::string name;
  const int fd = platform::create_temporary(folder + ".rivizi-back-", &name);
  if (fd < 0) return std::string();
  platform::close_file(fd);
  return name;
}

// A program written by a run of rivizi-pas into temporary files beside
// `beside`, read and removed.
struct Made {
  bool written = false;  // the run gave a program and its map
  int status = -1;
  std::string console, program, map;
  bool pool = false;     // it has a string pool
};

Made make_program(const std::string& self, const std::vector<std::string>& flags, const std::string& source,
                  const std::string& change, const std::string& beside) {
  Made m;
  const std::string base = temporary_base(beside);
  if (base.empty()) return m;
  std::vector<std::string> run{self};
  run.insert(run.end(), flags.begin(), flags.end());
  run.insert(run.end(), {"--", source, change, base + ".pas"});
  m.status = platform::run_program_reading(run, [&m](const char* b, size_t n) { m.console.append(b, n); });
  m.written = m.status >= 0 && m.status < 2 && read_whole_file(base + ".pas", m.program) &&
              read_whole_file(base + ".map", m.map);
  std::string pool;
  m.pool = read_whole_file(base + ".pool", pool);
  for (const char* ext : {"", ".pas", ".map", ".pool"}) platform::remove_file((base + ext).c_str());
  return m;
}

// A program's lines from its first module on (the header before it names
// the files and the names written in Latin letters).
std::vector<std::string> program_body(const std::string& text) {
  std::vector<std::string> lines = split_lines(text);
  size_t k = 0;
  while (k < lines.size()) {
    const std::string& l = lines[k];
    if (l.size() > 2 && (l[0] == '{' || l[0] == '(') && l[1] == ' ' && l[2] >= '0' && l[2] <= '9') break;
    ++k;
  }
  lines.erase(lines.begin(), lines.begin() + static_cast<long>(k));
  return lines;
}

}  // namespace

int back(const std::vector<std::string>& flags, const std::string& source_name, const std::string& change_name,
         const std::string& program_name, const std::string& new_name, const std::string& self) {
  const bool no_change = change_name.size() == 3 && (change_name[0] | 32) == 'n' && (change_name[1] | 32) == 'u' &&
                         (change_name[2] | 32) == 'l';
  // The program the source gives now, and its map.
  const Made made = make_program(self, flags, source_name, change_name, new_name);
  if (made.status < 0) {
    say("! Не удаётся создать временный файл рядом с " + platform::file_name_to_utf8(new_name));
    return kNoFile;
  }
  if (!made.written) {
    platform::write_all(platform::kStandardOutput, made.console.data(), made.console.size());
    say("! Программу из исходного текста написать не удалось: файл изменений не записан");
    return made.status >= 2 ? made.status : kNoFile;
  }
  const std::string& made_text = made.program;
  const std::string& map_text_read = made.map;
  const bool pool = made.pool;
  MapFile map;
  if (!parse_map(map_text_read, map)) {
    say("! Карта строк программы не прочитана: файл изменений не записан");
    return kNoFile;
  }
  const encoding::Encoding program_encoding =
      map.encoding == "866" ? encoding::Encoding::cp866 : encoding::Encoding::utf8;
  LineFile edited, source;
  std::optional<LineFile> change;
  std::string edited_bytes;
  if (!read_lines(program_name, edited, &program_encoding) || !read_whole_file(program_name, edited_bytes)) {
    say("! Не удаётся прочитать программу " + platform::file_name_to_utf8(program_name));
    return kNoFile;
  }
  if (!read_lines(source_name, source) && !read_lines(source_name + ".qev", source)) {
    say("! Не удаётся прочитать исходный текст " + platform::file_name_to_utf8(source_name));
    return kNoFile;
  }
  if (!no_change) {
    change.emplace();
    if (!read_lines(change_name, *change) && !read_lines(change_name + ".chg", *change)) {
      say("! Не удаётся прочитать файл изменений " + platform::file_name_to_utf8(change_name));
      return kNoFile;
    }
  }
  std::vector<std::string> rest;
  std::vector<Group> groups = change ? read_groups(*change, rest) : std::vector<Group>{};
  if (!place_groups(groups, source)) {
    say("! Файл изменений не подходит к исходному тексту: файл изменений не записан");
    return 2;
  }
  std::vector<std::string> made_lines;
  for (const std::string& line : split_lines(made_text)) made_lines.push_back(decoded(line, program_encoding));
  std::vector<Hunk> hunks;
  if (!compare(made_lines, edited.text, hunks)) {
    say("! Правок слишком много, чтобы сравнить программы: файл изменений не записан");
    return 2;
  }
  Back b(std::move(map), std::move(made_lines), edited.text, source, change, pool);
  bool all = b.carry(hunks);

  // The groups of the change file, amended where their lines were edited.
  struct Out {
    int first, last;  // source lines replaced
    std::vector<std::string> lead, x, y;
  };
  std::vector<Out> out;
  for (const Group& g : groups) {
    Out o{g.source_first, g.source_first + static_cast<int>(g.x.size()) - 1, g.lead, g.x, g.y};
    if (!g.y.empty())
      o.y = edited_lines(b.files_[1], b.edits(2), g.y_first, g.y_first + static_cast<int>(g.y.size()) - 1);
    out.push_back(std::move(o));
  }
  // New groups: runs of edited source lines.
  std::map<int, Edit>& edits = b.edits(1);
  for (auto it = edits.begin(); it != edits.end();) {
    const int first = it->first;
    int last = first;
    for (++it; it != edits.end() && it->first == last + 1; ++it) last = it->first;
    out.push_back(Out{first, last, {}, {}, {}});
  }
  std::sort(out.begin(), out.end(), [](const Out& a, const Out& c) { return a.first < c.first; });
  int from = 1;
  std::string text;
  const LineFile& src = b.files_[0];
  for (Out& o : out) {
    if (o.x.empty()) {
      // A new group: its first line must be the first of its kind after the
      // previous group, or lines before it are taken in.
      int start = o.first;
      auto first_match = [&](int line) {
        for (int k = from; k <= line; ++k)
          if (trimmed_end(src.raw[static_cast<size_t>(k - 1)]) == trimmed_end(src.raw[static_cast<size_t>(line - 1)]))
            return k;
        return line;
      };
      while (start > from && (first_match(start) != start || is_blank(src.raw[static_cast<size_t>(start - 1)]))) --start;
      if (start < from || first_match(start) != start) {
        say("! Правка не перенесена: " + src.name + ":" + std::to_string(o.first) +
            ": строку нельзя однозначно найти после предыдущей группы изменений");
        all = false;
        continue;
      }
      for (int k = start; k <= o.last; ++k) o.x.push_back(src.raw[static_cast<size_t>(k - 1)]);
      o.y = edited_lines(src, edits, start, o.last);
      o.first = start;
    }
    if (o.first < from) {
      say("! Правка не перенесена: " + src.name + ":" + std::to_string(o.first) +
          ": она задевает строки группы изменений");
      all = false;
      continue;
    }
    for (const std::string& l : o.lead) text += l + "\n";
    text += "@x\n";
    for (const std::string& l : o.x) text += l + "\n";
    text += "@y\n";
    for (const std::string& l : o.y) text += l + "\n";
    text += "@z\n";
    from = o.first + static_cast<int>(o.x.size());
  }
  for (const std::string& l : rest) text += l + "\n";

  // The proof before the change file is written: with it the source gives
  // the edited program again.
  std::vector<std::string> inputs{source_name, program_name};
  if (!no_change) inputs.push_back(change_name);
  const std::string trial = temporary_base(new_name);
  platform::OutputFile trial_file;
  if (trial.empty() || !trial_file.open(trial + ".chg", inputs) || !trial_file.write(text.data(), text.size()) ||
      !trial_file.commit()) {
    if (!trial.empty()) platform::remove_file(trial.c_str());
    say("! Не удаётся создать временный файл рядом с " + platform::file_name_to_utf8(new_name));
    return kNoFile;
  }
  const Made again = make_program(self, flags, source_name, trial + ".chg", new_name);
  platform::remove_file((trial + ".chg").c_str());
  platform::remove_file(trial.c_str());
  if (!again.written) {
    say("! С новым файлом изменений исходный текст не даёт программы (так бывает с правкой в строках "
        "ассемблера): файл изменений не записан");
    return 2;
  }
  const std::vector<std::string> want = program_body(edited_bytes), got = program_body(again.program);
  if (all && want != got) {
    size_t k = 0;
    while (k < want.size() && k < got.size() && want[k] == got[k]) ++k;
    const size_t header = split_lines(edited_bytes).size() - want.size();
    say("! С новым файлом изменений программа отличается от правленой со строки " + std::to_string(header + k + 1) +
        ": перенесено не всё");
    all = false;
  }
  platform::OutputFile file;
  if (!file.open(new_name, inputs) || !file.write(text.data(), text.size()) || !file.commit()) {
    say("! Файл изменений не удаётся записать: " + platform::file_name_to_utf8(new_name) + " (" +
        platform::write_failure_reason(file.error()) + ")");
    return kNoFile;
  }
  return all ? 0 : kWarning;
}

}  // namespace program
