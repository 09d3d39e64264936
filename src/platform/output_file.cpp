/*
 * Writes an output file whose result takes its final place at commit(). With a temporary file, the
 * bytes go there and commit() renames it over the target; with temp_ empty, the opened file itself
 * is emptied once and written. Failures after opening go through fail(), which abandons the output
 * and keeps the error number, so later writes return false until the next open().
 */
#include "platform/output_file.h"

#include <cerrno>
#include <cstring>

#include "platform/platform.h"

namespace platform {

OutputFile::~OutputFile() { abandon(); }

bool OutputFile::fail(int error) {
  abandon();
  error_ = error;
  return false;
}

bool OutputFile::open(const std::string& name, const std::vector<std::string>& inputs) {
  abandon();
  error_ = 0;
  if (name.empty() || name.find('\0') != std::string::npos) return fail(ENOENT);
  // The input check comes first, so that no temporary file ever appears
  // beside an input that is named as the output.
  for (const std::string& input : inputs)
    if (!input.empty() && same_file(name.c_str(), input.c_str())) return fail(EEXIST);
  // Cleared first, so that a failure that sets no errno gets the fallback and not a stale number.
  errno = 0;
  fd_ = open_document(name.c_str(), &target_, &temp_);
  if (fd_ < 0) return fail(errno != 0 ? errno : EACCES);
  emptied_ = false;
  return true;
}

bool OutputFile::empty_in_place() {
  // emptied_ keeps a second write from erasing the first.
  if (!temp_.empty() || emptied_) return true;
  errno = 0;
  if (!make_empty(fd_)) return fail(errno != 0 ? errno : EIO);
  emptied_ = true;
  return true;
}

bool OutputFile::write(const void* bytes, std::size_t size) {
  if (fd_ < 0 || !empty_in_place()) return false;
  const char* p = static_cast<const char*>(bytes);
  while (size > 0) {
    errno = 0;
    long n = write_some(fd_, p, size);
    if (n <= 0) return fail(n < 0 && errno != 0 ? errno : ENOSPC);
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool OutputFile::commit() {
  // Emptying here too makes an output with no writes end up empty instead of keeping its old
  // contents.
  if (fd_ < 0 || !empty_in_place()) return false;
  const int fd = fd_;
  // Forgotten before closing, or abandon() would close the same number again after a failure.
  fd_ = -1;
  if (!close_file(fd) && errno != EINTR) return fail(errno);
  // The rename comes after the close, once its errors are known; if it fails, fail() removes the
  // temporary file.
  if (!temp_.empty() && !replace_file(temp_.c_str(), target_.c_str())) return fail(errno);
  temp_.clear();
  return true;
}

void OutputFile::abandon() {
  if (fd_ >= 0) close_file(fd_);
  fd_ = -1;
  if (!temp_.empty()) remove_file(temp_.c_str());
  temp_.clear();
}

std::string write_failure_reason(int error) {
  static const struct {
    int error;
    const char* words;
  } kReasons[] = {
      {ENOSPC, "нет места на диске"},
#ifdef EDQUOT  // Windows has no disk quotas of this kind
      {EDQUOT, "превышена квота"},
#endif
      {EFBIG, "файл слишком велик"},
      {EIO, "ошибка ввода-вывода"},
  };
  for (const auto& r : kReasons)
    if (r.error == error) return r.words;
  return std::strerror(error);
}

}  // namespace platform
