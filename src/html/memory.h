// Large buffers made ready cheaply: the document's text lives in large
// pages where the system has them, and the pages of its reserved room are
// mapped a step ahead of the writing instead of one fault at a time (a
// large part of the run time for big documents).
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <string>

#include "platform/platform.h"

namespace html {

// Blocks of a megabyte or more come from platform::allocate_large, smaller
// ones as usual.
template <class T>
struct LargePageAllocator {
  using value_type = T;
  static constexpr std::size_t kLarge = std::size_t{1} << 20;
  LargePageAllocator() = default;
  template <class U>
  LargePageAllocator(const LargePageAllocator<U>&) {}
  T* allocate(std::size_t n) {
    if (n * sizeof(T) < kLarge) return std::allocator<T>().allocate(n);
    void* memory = platform::allocate_large(n * sizeof(T));
    if (memory == nullptr) throw std::bad_alloc();
    return static_cast<T*>(memory);
  }
  void deallocate(T* p, std::size_t n) {
    if (n * sizeof(T) < kLarge) std::allocator<T>().deallocate(p, n);
    else platform::free_large(p, n * sizeof(T));
  }
  template <class U>
  bool operator==(const LargePageAllocator<U>&) const { return true; }
};

// The document's text, in UTF-8.
using Text = std::basic_string<char, std::char_traits<char>, LargePageAllocator<char>>;

// Reserves room for size bytes and maps it; where the system cannot map
// ahead, the room is only reserved.
void reserve_mapped(Text& s, size_t size);
// Maps the room for the next size bytes of s, as far as it has reserved.
void map_ahead(Text& s, size_t size);

}  // namespace html
