#include "html/page_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace html {

bool PageFile::open() {
  std::string pattern = path_ + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd_ = mkstemp(name.data());
  if (fd_ < 0) return ok_ = false;
  temp_.assign(name.data());
  // mkstemp makes the file private; the page gets the usual permissions.
  const mode_t mask = umask(0);
  umask(mask);
  if (fchmod(fd_, 0666 & ~mask) != 0) ok_ = false;
  return true;
}

void PageFile::write(std::string_view html) {
  size_t done = 0;
  while (ok_ && fd_ >= 0 && done < html.size()) {
    ssize_t n = ::write(fd_, html.data() + done, html.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok_ = false;
    else done += static_cast<size_t>(n);
  }
}

bool PageFile::commit() {
  if (fd_ < 0) return false;
  if (close(fd_) != 0) ok_ = false;
  fd_ = -1;
  if (ok_ && std::rename(temp_.c_str(), path_.c_str()) != 0) ok_ = false;
  committed_ = ok_;
  return ok_;
}

PageFile::~PageFile() {
  if (fd_ >= 0) close(fd_);
  if (!committed_ && !temp_.empty()) std::remove(temp_.c_str());
}

bool write_file_atomically(const std::string& path, std::string_view content) {
  PageFile file(path);
  if (!file.open()) return false;
  file.write(content);
  return file.commit();
}

}  // namespace html
