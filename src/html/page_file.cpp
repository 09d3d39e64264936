/*
 * Streams html into an output file: open, writes, then commit.
 */
#include "html/page_file.h"

namespace html {

bool PageFile::open() { return ok_ = file_.open(path_, inputs_); }

void PageFile::write(std::string_view html) {
  if (ok_) ok_ = file_.write(html.data(), html.size());
}

// A failed commit clears ok_, so later calls return false.
bool PageFile::commit() { return ok_ && (ok_ = file_.commit()); }

}  // namespace html
