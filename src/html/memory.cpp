#include "html/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace html {

void reserve_mapped(std::string& s, size_t size) {
  s.reserve(size);
#ifdef MADV_POPULATE_WRITE
  static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  if (s.capacity() < 16 * page) return;
  uintptr_t begin = (reinterpret_cast<uintptr_t>(s.data()) + page - 1) & ~(page - 1);
  uintptr_t end = (reinterpret_cast<uintptr_t>(s.data()) + s.capacity()) & ~(page - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#endif
}

}  // namespace html
