// The page as a file: the page's sink on the programs' one output path
// (platform/output_file.h), so that a failed run leaves no half page
// behind and the previous page as it was.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "html/page.h"
#include "platform/output_file.h"

namespace html {

class PageFile : public PageSink {
 public:
  // inputs: the files the run reads; the page may not be one of them.
  PageFile(std::string path, std::vector<std::string> inputs)
      : path_(std::move(path)), inputs_(std::move(inputs)) {}

  // Checks the page's name and starts the file; false when it cannot.
  bool open();
  // A failure is remembered and reported by commit().
  void write(std::string_view html) override;
  // Puts the complete page in place; false when anything failed.
  bool commit();

  const platform::OutputFile& file() const { return file_; }

 private:
  std::string path_;
  std::vector<std::string> inputs_;
  platform::OutputFile file_;
  bool ok_ = true;
};

}  // namespace html
