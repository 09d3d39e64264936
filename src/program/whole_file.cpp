/*
 * Reads a file to its end in blocks, appending each to the caller's string, which stays untouched
 * when the file cannot be opened.
 */
#include "program/whole_file.h"

#include "platform/platform.h"

namespace program {

bool read_whole_file(const std::string& name, std::string& bytes) {
  const int fd = platform::open_for_reading(name.c_str());
  if (fd < 0) return false;
  bytes.clear();
  char buffer[1 << 16];
  long n = 0;
  while ((n = platform::read_some(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(n));
  platform::close_file(fd);
  // Zero means the end was reached; a negative count means a failed read, with the bytes read
  // before it still in the string.
  return n == 0;
}

}  // namespace program
