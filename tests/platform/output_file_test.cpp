// The output path's own promises, below the programs: what a failed write
// leaves, what a refused name leaves, and the reasons given for failures.
#include "platform/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// A missing file reads as "", just like an empty one, so a match with non-empty text also shows
// that the file exists.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The lambda runs once per process, so the tests here share one directory; the process number
// keeps parallel runs apart.
std::string folder() {
  static const std::string dir = [] {
    std::string d = testing::TempDir() + "output_file_" + std::to_string(getpid());
    mkdir(d.c_str(), 0755);
    return d + "/";
  }();
  return dir;
}

// "ls -A" also lists names that begin with a dot, so a hidden temporary file raises the count.
// Unreadable output gives -1, which matches no expected count.
int files_in(const std::string& dir) {
  int n = 0;
  std::string command = "ls -A '" + dir + "' | wc -l";
  FILE* p = popen(command.c_str(), "r");
  if (p != nullptr) {
    if (fscanf(p, "%d", &n) != 1) n = -1;
    pclose(p);
  }
  return n;
}

TEST(OutputFile, CommitReplacesAbandonKeeps) {
  const std::string path = folder() + "out.txt";
  std::ofstream(path) << "old";
  {
    platform::OutputFile f;
    ASSERT_TRUE(f.open(path, {}));
    ASSERT_TRUE(f.write("half", 4));
    f.abandon();
  }
  EXPECT_EQ(read_file(path), "old");
  {
    platform::OutputFile f;
    ASSERT_TRUE(f.open(path, {}));
    ASSERT_TRUE(f.write("new", 3));
    // Not yet committed: the name still has the old contents.
    EXPECT_EQ(read_file(path), "old");
    ASSERT_TRUE(f.commit());
  }
  EXPECT_EQ(read_file(path), "new");
  {
    platform::OutputFile f;  // destroyed without commit: abandoned
    ASSERT_TRUE(f.open(path, {}));
    ASSERT_TRUE(f.write("lost", 4));
  }
  EXPECT_EQ(read_file(path), "new");
  EXPECT_EQ(files_in(folder()), 1) << "a temporary file was left behind";
  // The next test counts the files in this same shared folder, so a leftover out.txt would make
  // its count 3 instead of 2.
  std::remove(path.c_str());
}

TEST(OutputFile, RefusesAnInputUnderAnotherName) {
  const std::string input = folder() + "in.qev";
  const std::string alias = folder() + "alias.pav";
  std::ofstream(input) << "source";
  // A hard link gives one file two unlike names, so comparing path strings would not find the
  // clash. The input comes second in the list, so the check has to look past the first entry.
  ASSERT_EQ(link(input.c_str(), alias.c_str()), 0);
  platform::OutputFile f;
  EXPECT_FALSE(f.open(alias, {"unrelated", input}));
  EXPECT_EQ(f.error(), EEXIST);
  EXPECT_EQ(read_file(input), "source");
  EXPECT_EQ(files_in(folder()), 2);
  std::remove(alias.c_str());
  std::remove(input.c_str());
}

TEST(OutputFile, Reasons) {
  EXPECT_EQ(platform::write_failure_reason(ENOSPC), "нет места на диске");
  EXPECT_EQ(platform::write_failure_reason(EFBIG), "файл слишком велик");
  EXPECT_EQ(platform::write_failure_reason(EIO), "ошибка ввода-вывода");
  EXPECT_EQ(platform::write_failure_reason(EDQUOT), "превышена квота");
}

}  // namespace
