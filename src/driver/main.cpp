// Program entry: the console's encoding and the command line, then
// everything happens in RUN_RIVIZI, which ends the process.
#include <vector>

#include "driver/driver.h"
#include "driver/start.h"

int main(int argc, char** argv) {
  const cli::CommandLine line = START_PROGRAM(argc, argv, cli::Program::rivizi);
  std::vector<const char*> names;
  for (const std::string& n : line.names) names.push_back(n.c_str());
  RUN_RIVIZI(static_cast<int>(names.size()), names.data());
}
