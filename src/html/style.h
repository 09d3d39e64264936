// The page's style sheet, for the screen, narrow windows and print.
#pragma once

#include <string_view>

namespace html {

std::string_view page_style();

}  // namespace html
