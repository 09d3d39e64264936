// Writing the page: into a temporary file next to it, renamed into place
// only when every byte has been written and the file closed, so that a
// failed run leaves no half page behind.
#pragma once

#include <string>
#include <string_view>

namespace html {

bool write_file_atomically(const std::string& path, std::string_view content);

}  // namespace html
