// Large buffers are made ready in one step: the pages of a string's
// reserved room are mapped at once instead of one fault at a time as the
// page is written (a large part of the run time for big documents).
#pragma once

#include <string>

namespace html {

// Reserves room for size bytes and maps it; where the system cannot map
// ahead, the room is only reserved.
void reserve_mapped(std::string& s, size_t size);
// Maps the room for the next size bytes of s, as far as it has reserved.
void map_ahead(std::string& s, size_t size);

}  // namespace html
