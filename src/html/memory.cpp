#include "html/memory.h"

#include "platform/platform.h"

namespace html {

void reserve_mapped(std::string& s, size_t size) {
  s.reserve(size);
  platform::populate_memory(s.data(), s.capacity());
}

void map_ahead(std::string& s, size_t size) {
  const size_t room = s.capacity() - s.size();
  platform::populate_memory(s.data() + s.size(), size < room ? size : room);
}

}  // namespace html
