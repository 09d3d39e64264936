/*
 * Turns file: URIs into file names and back, and names the change file that goes with a source.
 * Both directions work byte by byte, so a UTF-8 name is escaped and restored without being
 * decoded. An empty path is the answer for a URI that cannot be turned into a file name.
 */
#include "lsp/uri.h"

#include <cctype>

namespace lsp {

namespace {

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Only s is lowered, so ext must be given in lower case.
bool ends_with_extension(std::string_view s, std::string_view ext) {
  if (s.size() < ext.size()) return false;
  for (size_t k = 0; k < ext.size(); ++k)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - ext.size() + k])) != ext[k]) return false;
  return true;
}

}  // namespace

std::string uri_to_path(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (uri.substr(0, kScheme.size()) != kScheme) return {};
  uri.remove_prefix(kScheme.size());
  const size_t slash = uri.find('/');  // past the host, usually empty
  if (slash == std::string_view::npos) return {};
  uri.remove_prefix(slash);
  std::string path;
  for (size_t k = 0; k < uri.size(); ++k) {
    // An incomplete or malformed escape is kept as written: "%41" becomes 4 * 16 + 1 = 65, 'A',
    // while "%4" and "%zz" stay.
    if (uri[k] == '%' && k + 2 < uri.size() && hex(uri[k + 1]) >= 0 && hex(uri[k + 2]) >= 0) {
      path += static_cast<char>(hex(uri[k + 1]) * 16 + hex(uri[k + 2]));
      k += 2;
    } else {
      path += uri[k];
    }
  }
  // A decoded "%00" would end the name early in calls that take C strings.
  if (path.find('\0') != std::string::npos) return {};
  return path;
}

std::string path_to_uri(std::string_view path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    // '%' is escaped too, as "%25", so that decoding gives back the same path.
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      uri += ch;
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

std::string change_file_uri(std::string_view source_uri) {
  std::string s(source_uri);
  if (ends_with_extension(s, ".qev")) s.resize(s.size() - 4);
  return s + ".chg";
}

bool is_change_file_uri(std::string_view uri) { return ends_with_extension(uri, ".chg"); }

}  // namespace lsp
