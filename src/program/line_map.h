// The line map of a program: for every line rivizi-pas writes, the places
// of the input its text came from.  layout() fills it in the walk that
// writes the lines; map_text() and parse_map() are the file NAME.map and
// its reading (by --at and --back, and by tools outside the project: the
// format is stable, see the manual page).
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/output_file.h"
#include "program/program.h"

namespace program {

// A stretch of a program line that comes from one place, from its column
// to the next piece.  Columns count characters, from 1.
struct MapPiece {
  int column = 1;         // in the program line
  int file = 0;           // 1 the source, 2 the change file, 0 written by rivizi-pas
  int line = 0;           // in that file
  int source_column = 0;  // of the piece's first character in that line
  int module = 0;         // the module it is in (0: none)
  int use_file = 0;       // a macro's text: where the outermost use is (file, line);
                          // the comment before a module's code part: its reference
  int use_line = 0;
  bool operator==(const MapPiece&) const = default;
};

struct MapFile {
  std::string program;                 // the program's file name (UTF-8)
  std::string encoding = "utf-8";      // of the program: "utf-8" or "866"
  std::vector<std::string> files;      // the source and the change file (UTF-8)
  std::map<int, std::string> modules;  // module number -> module name (UTF-8)
  std::vector<std::pair<std::string, std::string>> names;  // Latin spelling, name as written (UTF-8)
  std::vector<std::vector<MapPiece>> lines;                // per program line, at least one piece
};

// The map as layout gathers it, line by line: each line's record is
// written as soon as the line is complete, so that only the pieces of the
// current line are kept.
class LineMap {
 public:
  explicit LineMap(const Collection& c) : c_(c) {}
  // Room for the records of a program of this many tokens.
  void reserve(size_t tokens) { records_.reserve(file_ != nullptr ? 2 * kChunk : tokens * 16); }
  // Text that begins at this column of the current line comes from the
  // token place origin (lines_down lines below it: the later lines of a
  // comment), brought in by the macro use at place use.
  void piece(int column, uint32_t origin, uint32_t use, int lines_down = 0);
  // The current line is the comment rivizi-pas writes before a module's
  // code part, for the module reference at place reference (0: a part of
  // the program's own).
  void module_line(int module, uint32_t reference);
  // The current line is complete (an empty line with one piece: where it
  // came from, or nowhere).
  void end_line();
  // From now on the records go to file whenever they pass a few dozen
  // kilobytes, so that the map is never whole in memory; once the file has
  // failed it takes nothing more and keeps its reason (error()).
  void write_to(platform::OutputFile* file) { file_ = file; }
  // The "line" records not yet handed to the file, as map_text() writes them.
  const std::string& line_records() const { return records_; }

 private:
  static constexpr size_t kChunk = 64 << 10;  // records handed to the file at a time
  const Collection& c_;
  std::string records_;
  platform::OutputFile* file_ = nullptr;
  long lines_ = 0;
  std::vector<MapPiece> current_;
};

// The text of the map (of a map without lines: its records before the lines).
std::string map_text(const MapFile& m);
// The record of program line number (from 1) and its pieces.
void append_line_record(std::string& s, long number, const std::vector<MapPiece>& pieces);
// False when the text is not a map of this format and version.
bool parse_map(std::string_view text, MapFile& m);

}  // namespace program
