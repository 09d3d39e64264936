// utf8-console.exe STDIN-FILE PROGRAM [ARGUMENT...]
//
// Runs PROGRAM on a console whose output code page is 65001, as after
// "chcp 65001" in a Windows console window, with standard input from
// STDIN-FILE and this program's standard output and error.  The Windows
// tests use it to run rivizi.exe with a UTF-8 console under wine, which
// gives a program a console only when it starts on a terminal: the test
// starts this helper on one, and the console goes to the child.  The exit
// status is the child's; 120 and up are the helper's own failures.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// The command line after its first word (quotes respected, as the C
// run-time splits it).
const char* skip_word(const char* line) {
  bool quoted = false;
  while (*line != '\0' && (quoted || (*line != ' ' && *line != '\t'))) {
    if (*line == '"') quoted = !quoted;
    ++line;
  }
  while (*line == ' ' || *line == '\t') ++line;
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: utf8-console.exe STDIN-FILE PROGRAM [ARGUMENT...]\n");
    return 120;
  }
  // PROGRAM and its arguments exactly as they were quoted for us.
  std::string command = skip_word(skip_word(GetCommandLineA()));
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE input = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);
  if (input == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "utf8-console.exe: cannot open %s\n", argv[1]);
    return 121;
  }
  if (!SetConsoleOutputCP(CP_UTF8)) {
    std::fprintf(stderr, "utf8-console.exe: no console to set to UTF-8 (error %lu)\n", GetLastError());
    return 122;
  }
  STARTUPINFOA start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = input;
  start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION child{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start,
                      &child)) {
    std::fprintf(stderr, "utf8-console.exe: cannot start %s (error %lu)\n", argv[2], GetLastError());
    return 123;
  }
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(child.hProcess, &status);
  return static_cast<int>(status);
}
