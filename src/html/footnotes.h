// The Russian words before a list of module numbers.
#pragma once

#include <cstddef>
#include <string_view>

namespace html {

enum class Footnote { other_definitions, uses, changed };

// "См. также раздел" / "См. также разделы", "Этот код использован в
// разделе" / "... в разделах", "Изменён раздел" / "Изменены разделы".
std::string_view footnote_words(Footnote kind, size_t count);

}  // namespace html
