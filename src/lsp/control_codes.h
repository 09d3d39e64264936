// The control codes offered after "@", each with a short description in
// Russian: one row per code.
#pragma once

#include <string_view>

namespace lsp {

struct ControlCode {
  std::string_view code;  // what follows "@"
  std::string_view description;
};

extern const ControlCode kControlCodes[];
extern const int kControlCodeCount;

}  // namespace lsp
