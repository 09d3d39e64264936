// The lines of a code part.  The document lays code out with commands:
// indent and outdent change the level for the lines that follow, a forced
// break starts a new line at the current level, a backup moves the line
// being begun one level to the left.  Each line becomes a block of its own
// whose continuation, when a narrow window wraps it, hangs deeper.
#pragma once

#include <string>

namespace html {

class CodeLayout {
 public:
  // The html of the line being built.
  std::string& line() { return line_; }

  void indent() { level_ = clamp(level_ + 1); }
  void outdent() { level_ = clamp(level_ - 1); }
  void backup() { ++backups_; }
  void force(bool big);
  // Ends the last line and appends the whole part to out.
  void finish(std::string& out);

 private:
  static constexpr int kMaxLevel = 30;
  static int clamp(int level) { return level < 0 ? 0 : level > kMaxLevel ? kMaxLevel : level; }

  std::string lines_;
  std::string line_;
  int level_ = 0;       // the level for new lines
  int start_ = 0;       // the level at which the current line began
  int backups_ = 0;     // backups since it began
  bool gap_ = false;    // extra space before the next line
};

}  // namespace html
