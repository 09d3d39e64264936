// The one way every program of RIVIZI writes a file it makes (the
// document, the page, the Pascal program).
//
// The name is checked before anything is touched: a link is followed (the
// file it leads to is replaced and the link stays); a link that leads
// nowhere, a folder, a device, a named pipe or anything else that is not a
// regular file is refused, and so is a file the user may not write or that
// nobody may write (read-only), and a file that is one of the run's inputs
// under any name (same file, not same spelling).  The bytes go to a
// temporary file (".rivizi-XXXXXX") in the target's folder, which commit()
// renames over the target in one step once every write and the close have
// succeeded; on any failure the temporary file is removed and whatever had
// the name is left as it was.  A new file gets the permissions of any new
// file (0666 less the umask), an existing one keeps its own.  Where the
// user may write the file but not its folder, the file is written in place
// (its contents go only when the first bytes are written or the file is
// committed, so that a run that fails before writing leaves it as it was).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Checks the name against the rules above and creates the temporary
  // file; false when the name is refused or nothing can be created there.
  bool open(const std::string& name, const std::vector<std::string>& inputs);
  // Writes every byte; false on a failure, and then the file is abandoned.
  bool write(const void* bytes, std::size_t size);
  // Closes the file and puts it in place under its name; false on a
  // failure, and then the file is abandoned.
  bool commit();
  // Drops what was written; the name keeps what it had.
  void abandon();

  // The file is open and written in place (its old contents go with the
  // first bytes written, so a caller that may still fail keeps them back).
  bool in_place() const { return fd_ >= 0 && temp_.empty(); }

  // The system's reason (an errno value) for the last failure.
  int error() const { return error_; }

 private:
  bool fail(int error);

  // Empties a file written in place before its first bytes.
  bool empty_in_place();

  int fd_ = -1;
  bool emptied_ = false;  // a file written in place has been emptied
  std::string target_;  // the file the name stands for
  std::string temp_;    // the temporary file ("" when written in place)
  int error_ = 0;
};

// Why a write failed, in Russian (UTF-8): the reasons a user can act on in
// words, the system's own text otherwise.
std::string write_failure_reason(int error);

}  // namespace platform
