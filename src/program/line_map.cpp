// The line map: gathered while the program is laid out, written as text,
// read back.
//
//   rivizi-pas-map TAB 1
//   program TAB NAME TAB ENCODING
//   file TAB 1 TAB SOURCE          (and "file TAB 2 TAB CHANGE")
//   module TAB NUMBER TAB NAME     (every module with a name)
//   name TAB LATIN TAB AS-WRITTEN  (every name written in Latin letters)
//   line TAB N TAB PIECE [TAB PIECE ...]   (every program line, in order)
//
// A piece is seven fields: program column, file, line, source column,
// module, and the file and line of a macro's outermost use (0 0 when the
// text is not a macro's); the comment line before a module's code part
// (file 0) gives there the place of the module's reference.
#include "program/line_map.h"

#include <charconv>

#include "encoding/encoding.h"

namespace program {

void LineMap::piece(int column, uint32_t origin, uint32_t use, int lines_down) {
  MapPiece p;
  p.column = column;
  if (origin != 0) {
    const Place& at = c_.places[origin];
    p.file = at.change_file ? 2 : 1;
    p.line = at.line + lines_down;
    p.source_column = lines_down > 0 ? column : at.column;
    p.module = at.module;
  }
  if (use != 0) {
    const Place& u = c_.places[use];
    p.use_file = u.change_file ? 2 : 1;
    p.use_line = u.line;
  }
  if (!current_.empty()) {
    const MapPiece& last = current_.back();
    // The same source line with the same shift of columns: one piece.
    if (last.file == p.file && last.line == p.line && last.module == p.module && last.use_file == p.use_file &&
        last.use_line == p.use_line && p.column - last.column == p.source_column - last.source_column)
      return;
  }
  current_.push_back(p);
}

void LineMap::module_line(int module, uint32_t reference) {
  current_.clear();
  MapPiece p;
  p.module = module;
  if (reference != 0) {
    const Place& r = c_.places[reference];
    p.use_file = r.change_file ? 2 : 1;
    p.use_line = r.line;
  }
  current_.push_back(p);
}

void LineMap::end_line() {
  if (current_.empty()) current_.emplace_back();
  append_line_record(records_, ++lines_, current_);
  current_.clear();
  if (file_ != nullptr && records_.size() >= kChunk) {
    file_->write(records_.data(), records_.size());
    records_.clear();
  }
}

void append_line_record(std::string& s, long number, const std::vector<MapPiece>& pieces) {
  // The numbers go straight into the text, a piece's seven at a time: the
  // lines are most of the map.
  char digits[24];
  s += "line\t";
  s.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
  for (const MapPiece& p : pieces) {
    char fields[7 * 12];  // a tab and at most eleven characters each
    char* at = fields;
    for (int v : {p.column, p.file, p.line, p.source_column, p.module, p.use_file, p.use_line}) {
      *at++ = '\t';
      at = std::to_chars(at, fields + sizeof fields, v).ptr;
    }
    s.append(fields, at);
  }
  s += '\n';
}

std::string map_text(const MapFile& m) {
  std::string s = "rivizi-pas-map\t1\n";
  s += "program\t" + m.program + "\t" + m.encoding + "\n";
  for (size_t k = 0; k < m.files.size(); ++k) s += "file\t" + std::to_string(k + 1) + "\t" + m.files[k] + "\n";
  for (const auto& [number, name] : m.modules) s += "module\t" + std::to_string(number) + "\t" + name + "\n";
  for (const auto& [latin, written] : m.names) s += "name\t" + latin + "\t" + written + "\n";
  for (size_t k = 0; k < m.lines.size(); ++k) append_line_record(s, static_cast<long>(k + 1), m.lines[k]);
  return s;
}

namespace {

std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> f;
  for (;;) {
    const size_t tab = line.find('\t');
    f.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return f;
    line.remove_prefix(tab + 1);
  }
}

bool number(std::string_view s, int& v) {
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), v);
  return error == std::errc() && end == s.data() + s.size();
}

}  // namespace

bool parse_map(std::string_view text, MapFile& m) {
  m = MapFile{};
  bool first = true;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string_view> f = fields(line);
    if (first) {
      if (f.size() != 2 || f[0] != "rivizi-pas-map" || f[1] != "1") return false;
      first = false;
      continue;
    }
    int n = 0;
    if (f[0] == "program" && f.size() == 3) {
      m.program = f[1];
      m.encoding = f[2];
    } else if (f[0] == "file" && f.size() == 3 && number(f[1], n) && n == static_cast<int>(m.files.size()) + 1) {
      m.files.emplace_back(f[2]);
    } else if (f[0] == "module" && f.size() == 3 && number(f[1], n)) {
      m.modules[n] = f[2];
    } else if (f[0] == "name" && f.size() == 3) {
      m.names.emplace_back(f[1], f[2]);
    } else if (f[0] == "line" && f.size() >= 9 && (f.size() - 2) % 7 == 0 && number(f[1], n) &&
               n == static_cast<int>(m.lines.size()) + 1) {
      std::vector<MapPiece> pieces;
      for (size_t k = 2; k < f.size(); k += 7) {
        MapPiece p;
        int* const v[] = {&p.column, &p.file, &p.line, &p.source_column, &p.module, &p.use_file, &p.use_line};
        for (size_t j = 0; j < 7; ++j)
          if (!number(f[k + j], *v[j])) return false;
        pieces.push_back(p);
      }
      m.lines.push_back(std::move(pieces));
    } else if (f[0] == "program" || f[0] == "file" || f[0] == "module" || f[0] == "name" || f[0] == "line") {
      return false;  // a record of this version, malformed
    }
    // Records of other kinds are for later versions: passed over.
  }
  return !first;
}

}  // namespace program
