/*
 * Maps a text's reserved room before it is written, leaving its length unchanged.
 */
#include "html/memory.h"

namespace html {

void reserve_mapped(Text& s, size_t size) {
  s.reserve(size);
  platform::populate_memory(s.data(), s.capacity());
}

void map_ahead(Text& s, size_t size) {
  // Mapping stops at the capacity.
  const size_t room = s.capacity() - s.size();
  platform::populate_memory(s.data() + s.size(), size < room ? size : room);
}

}  // namespace html
