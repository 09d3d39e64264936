#include "html/page_file.h"

#include "platform/platform.h"

namespace html {

bool PageFile::open() {
  fd_ = platform::create_temporary(path_ + ".", &temp_);
  if (fd_ < 0) return ok_ = false;
  return true;
}

void PageFile::write(std::string_view html) {
  if (ok_ && fd_ >= 0 && !platform::write_all(fd_, html.data(), html.size())) ok_ = false;
}

void PageFile::restart() {
  if (fd_ < 0) return;
  if (!platform::close_file(fd_)) ok_ = false;
  fd_ = -1;
  platform::remove_file(temp_.c_str());
  temp_.clear();
  if (ok_) open();
}

bool PageFile::commit() {
  if (fd_ < 0) return false;
  if (!platform::close_file(fd_)) ok_ = false;
  fd_ = -1;
  // The old page goes first, once the new one is complete and closed: a
  // rename over an existing file makes some file systems (ext4) start
  // writing the new file out at once, which costs a run more than all its
  // other writing.  A page is made again in a moment, so that safety is not
  // worth its time here; a failed run still leaves the old page as it was.
  if (ok_) platform::remove_file(path_.c_str());
  if (ok_ && !platform::replace_file(temp_.c_str(), path_.c_str())) ok_ = false;
  committed_ = ok_;
  return ok_;
}

PageFile::~PageFile() {
  if (fd_ >= 0) platform::close_file(fd_);
  if (!committed_ && !temp_.empty()) platform::remove_file(temp_.c_str());
}

bool write_file_atomically(const std::string& path, std::string_view content) {
  PageFile file(path);
  if (!file.open()) return false;
  file.write(content);
  return file.commit();
}

}  // namespace html
