// What the tests of rivizi-pas do with files: read and write them whole,
// and run commands in a folder of their own that goes when the test
// passed (and stays to be looked at when it failed).
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace program_test {

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

class Folder {
 public:
  Folder() {
    char templ[] = "/tmp/rivizi-pas-test-XXXXXX";
    path = mkdtemp(templ);
  }
  ~Folder() {
    if (!testing::Test::HasFailure()) std::filesystem::remove_all(path);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  // Runs a shell command in the folder: its exit status.
  int run(const std::string& command) const {
    const int raw = std::system(("cd '" + path.string() + "' && " + command).c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  std::string read(const std::string& name) const { return read_file(path / name); }
  void write(const std::string& name, const std::string& bytes) const { write_file(path / name, bytes); }
  std::filesystem::path path;
};

}  // namespace program_test
