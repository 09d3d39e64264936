// A file read whole (the map, the programs and sources the commands of
// tools.h compare).
#pragma once

#include <string>

namespace program {

// False when the file cannot be opened or read.
bool read_whole_file(const std::string& name, std::string& bytes);

}  // namespace program
