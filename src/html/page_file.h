// Writing the page: into a temporary file next to it, renamed into place
// only when every byte has been written and the file closed, so that a
// failed run (a full disk, a folder that cannot be written) leaves no half
// page behind and no old page replaced.
#pragma once

#include <string>
#include <string_view>

#include "html/page.h"

namespace html {

class PageFile : public PageSink {
 public:
  explicit PageFile(std::string path) : path_(std::move(path)) {}
  ~PageFile() override;
  PageFile(const PageFile&) = delete;
  PageFile& operator=(const PageFile&) = delete;

  // Creates the temporary file; false when it cannot be created.
  bool open();
  // A failure is remembered and reported by commit().
  void write(std::string_view html) override;
  // Makes a new temporary file in place of the one written so far.
  void restart() override;
  // Closes the temporary file and renames it to the page's name; false when
  // anything failed, and then the temporary file is gone.
  bool commit();

 private:
  std::string path_;
  std::string temp_;
  int fd_ = -1;
  bool ok_ = true;
  bool committed_ = false;
};

bool write_file_atomically(const std::string& path, std::string_view content);

}  // namespace html
