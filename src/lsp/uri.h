// file: URIs and the file names they stand for.
#pragma once

#include <string>
#include <string_view>

namespace lsp {

// The file name of a file: URI ("" for any other URI).
std::string uri_to_path(std::string_view uri);
std::string path_to_uri(std::string_view path);
// The change file that goes with a source: its name with ".qev" (any
// case) replaced by ".chg", or ".chg" added.
std::string change_file_uri(std::string_view source_uri);
bool is_change_file_uri(std::string_view uri);

}  // namespace lsp
