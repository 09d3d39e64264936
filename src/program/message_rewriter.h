// Messages about a program turned into messages about its source: every
// position in the program that Free Pascal writes ("NAME.pas(L,C)" in the
// compiler's messages, "line L of NAME.pas" in the backtrace of a program
// built with line information; with a folder before the name or not, the
// name in any case, as on Windows) becomes the source position the line
// map gives, "FILE:LINE:COL:", and the module it is in; the names written
// in Latin letters in such a line are shown as the author wrote them.
// Everything else passes unchanged.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "program/line_map.h"

namespace program {

class MessageRewriter {
 public:
  // name: the program's name without ".pas" (a folder before it is no
  // part of what is looked for); program: its text, for the columns of a
  // UTF-8 program (the compiler counts bytes, the map characters), or
  // empty; utf8: the inserted text in UTF-8 (else in code page 866).
  MessageRewriter(MapFile map, std::string_view name, std::string_view program, bool utf8);
  // One line of text, without its line end.
  std::string rewrite(std::string_view line) const;

 private:
  struct Found {
    size_t begin, end;  // the text replaced
    int line, column;   // in the program (column 0: none given)
  };
  bool find(std::string_view text, size_t from, Found& f) const;
  std::string position(int line, int column) const;
  std::string names_as_written(std::string_view text) const;
  std::string shown(std::string s) const;

  MapFile map_;
  std::string name_;  // in lower case
  std::vector<std::string_view> program_lines_;
  std::string program_;
  bool utf8_;
  std::unordered_map<std::string, std::string> written_;  // Latin spelling in lower case -> name as written
};

}  // namespace program
