#include "program/back.h"

namespace program {

int back(const std::string&, const std::string&, const std::string&, const std::string&, const std::string&) {
  return 2;
}

}  // namespace program
