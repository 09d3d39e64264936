#include "html/memory.h"

#include "platform/platform.h"

namespace html {

void reserve_mapped(std::string& s, size_t size) {
  s.reserve(size);
  platform::populate_memory(s.data(), s.capacity());
}

}  // namespace html
