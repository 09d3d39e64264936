// The way back: an edited program carried into the source as a change file.
#pragma once

#include <string>
#include <vector>

namespace program {

// rivizi-pas --back [OPTIONS] SOURCE CHANGE PROGRAM NEW: the exit status.
// self is the file of rivizi-pas, run with the options to write the
// program the source gives.
int back(const std::vector<std::string>& options, const std::string& source, const std::string& change,
         const std::string& program, const std::string& new_change, const std::string& self);

}  // namespace program
