// The platform layer on Windows.  Names go to the ANSI functions unchanged,
// so that a name in the ANSI code page (1251 on a Russian system) opens the
// file it names; every descriptor is in binary mode, so that the bytes
// written and read are those of the Unix build (LF line ends).
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/platform.h"

#include <new>

namespace platform {

namespace {

// The attributes of a name, or INVALID_FILE_ATTRIBUTES.
DWORD attributes(const char* name) { return GetFileAttributesA(name); }

// Opens a name for its identity and type only (folders too); the handle
// must be closed.
HANDLE open_for_query(const char* name) {
  return CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// A name of a device ("nul", "con", "com1" ...) or a pipe is no file.
bool is_disk_file(HANDLE h) { return GetFileType(h) == FILE_TYPE_DISK; }

// Sets errno from the system's last error, as the C run-time would; -1.
int fail_with_last_error() {
  switch (GetLastError()) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      errno = ENOSPC;
      break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      errno = ENOENT;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      errno = EACCES;
      break;
    default:
      errno = EIO;
      break;
  }
  return -1;
}

// Text from one code page into another, through UTF-16.
std::string convert(std::string_view text, UINT from, UINT to) {
  if (text.empty() || from == to) return std::string(text);
  const int n = static_cast<int>(text.size());
  const int wide_len = MultiByteToWideChar(from, 0, text.data(), n, nullptr, 0);
  if (wide_len <= 0) return std::string(text);
  std::vector<wchar_t> wide(static_cast<std::size_t>(wide_len));
  MultiByteToWideChar(from, 0, text.data(), n, wide.data(), wide_len);
  // No best fit: a character the code page lacks must not turn into
  // another file's name.
  const DWORD flags = to == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const int len = WideCharToMultiByte(to, flags, wide.data(), wide_len, nullptr, 0, nullptr, nullptr);
  if (len <= 0) return std::string(text);
  std::string out(static_cast<std::size_t>(len), '\0');
  WideCharToMultiByte(to, flags, wide.data(), wide_len, out.data(), len, nullptr, nullptr);
  return out;
}

}  // namespace

void init_standard_streams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

void write_failures_as_errors() {}

bool console_uses_utf8() { return GetConsoleOutputCP() == CP_UTF8; }

void populate_memory(void*, std::size_t) {}

void* allocate_large(std::size_t size) { return ::operator new(size, std::nothrow); }

void free_large(void* memory, std::size_t) { ::operator delete(memory); }

std::string utf8_to_file_name(std::string_view utf8) { return convert(utf8, CP_UTF8, GetACP()); }

std::string file_name_to_utf8(std::string_view name) { return convert(name, GetACP(), CP_UTF8); }

int open_for_reading(const char* name) {
  if (!is_regular_file(name)) return -1;
  return _open(name, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

long read_some(int fd, void* buffer, std::size_t size) {
  const unsigned chunk = size > INT_MAX ? INT_MAX : static_cast<unsigned>(size);
  return _read(fd, buffer, chunk);
}

long write_some(int fd, const void* bytes, std::size_t size) {
  const unsigned chunk = size > INT_MAX ? INT_MAX : static_cast<unsigned>(size);
  return _write(fd, bytes, chunk);
}

bool close_file(int fd) { return _close(fd) == 0; }

bool is_regular_file(const char* name) {
  const DWORD a = attributes(name);
  if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  HANDLE h = open_for_query(name);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool disk = is_disk_file(h);
  CloseHandle(h);
  return disk;
}

bool is_readable_file(const char* name) {
  int fd = open_for_reading(name);
  if (fd < 0) return false;
  _close(fd);
  return true;
}

std::string program_folder() {
  std::vector<char> path(MAX_PATH + 1);
  const DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (n == 0 || n >= path.size()) return std::string();
  std::string name(path.data(), n);
  const std::size_t slash = name.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : name.substr(0, slash);
}

int input_file_problem(const char* name) {
  const DWORD a = attributes(name);
  if (a == INVALID_FILE_ATTRIBUTES) return GetLastError() == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
  if ((a & FILE_ATTRIBUTE_DIRECTORY) != 0) return EISDIR;
  if (!is_regular_file(name)) return kNotRegularFile;
  const int fd = open_for_reading(name);
  if (fd < 0) return errno != 0 && errno != ENOENT ? errno : EACCES;
  _close(fd);
  return 0;
}

bool same_file(const char* a, const char* b) {
  HANDLE ha = open_for_query(a);
  if (ha == INVALID_HANDLE_VALUE) return false;
  HANDLE hb = open_for_query(b);
  if (hb == INVALID_HANDLE_VALUE) {
    CloseHandle(ha);
    return false;
  }
  BY_HANDLE_FILE_INFORMATION ia, ib;
  const bool same = GetFileInformationByHandle(ha, &ia) && GetFileInformationByHandle(hb, &ib) &&
                    ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
                    ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
  CloseHandle(ha);
  CloseHandle(hb);
  return same;
}

int create_temporary(const std::string& prefix, std::string* name) {
  // A name that no file has yet, taken without a race by CREATE_NEW.
  static unsigned counter = 0;
  const unsigned seed = GetCurrentProcessId() * 2654435761u ^ GetTickCount();
  for (int attempt = 0; attempt < 100; ++attempt) {
    char ending[8];
    std::snprintf(ending, sizeof ending, "%06x", (seed + ++counter * 7919u) & 0xFFFFFFu);
    const std::string candidate = prefix + ending;
    HANDLE h = CreateFileA(candidate.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return fail_with_last_error();
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
      CloseHandle(h);
      DeleteFileA(candidate.c_str());
      return -1;
    }
    *name = candidate;
    return fd;
  }
  errno = EEXIST;
  return -1;
}

int open_document(const char* name, std::string* target, std::string* temp) {
  temp->clear();
  target->assign(name);
  // Whatever has the name and is not a regular file (a folder, or a device
  // such as "nul" or "con", which every folder seems to hold) is refused,
  // and so is a read-only document.
  const DWORD a = attributes(name);
  HANDLE query = open_for_query(name);
  const bool exists = query != INVALID_HANDLE_VALUE;
  if (exists) {
    const bool disk = is_disk_file(query);
    CloseHandle(query);
    if (!disk || a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      errno = EISDIR;
      return -1;
    }
    if ((a & FILE_ATTRIBUTE_READONLY) != 0) {
      errno = EACCES;
      return -1;
    }
  }
  const std::string path(name);
  const std::size_t cut = path.find_last_of("/\\:");
  const std::string prefix = path.substr(0, cut == std::string::npos ? 0 : cut + 1) + ".rivizi-";
  int fd = create_temporary(prefix, temp);
  if (fd >= 0 || errno != EACCES || !exists) return fd;
  // A folder the user may not write into, holding a document the user may
  // write: the document is written in place.
  HANDLE h = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return fail_with_last_error();
  if (!is_disk_file(h)) {
    CloseHandle(h);
    errno = EACCES;
    return -1;
  }
  fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
  if (fd < 0) CloseHandle(h);
  return fd;
}

bool make_empty(int fd) { return _chsize_s(fd, 0) == 0; }

bool replace_file(const char* from, const char* to) {
  if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  fail_with_last_error();
  return false;
}

bool remove_file(const char* name) { return DeleteFileA(name) != 0; }

namespace {

// A command line as Windows programs split it: every argument quoted, a
// quote inside doubled by a backslash.
std::string command_line(const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& a : argv) {
    if (!line.empty()) line += ' ';
    line += '"';
    for (char ch : a) {
      if (ch == '"') line += '\\';
      line += ch;
    }
    line += '"';
  }
  return line;
}

}  // namespace

bool input_within(int fd, int ms) {
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (h == INVALID_HANDLE_VALUE || GetFileType(h) != FILE_TYPE_PIPE) return true;
  for (int waited = 0;; waited += 10) {
    DWORD available = 0;
    if (!PeekNamedPipe(h, nullptr, 0, nullptr, &available, nullptr) || available > 0) return true;
    if (waited >= ms) return false;
    Sleep(10);
  }
}

std::string find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "";
  const std::string file_name = name + ".exe";
  for (;;) {
    const std::size_t semicolon = rest.find(';');
    const std::string_view part = rest.substr(0, semicolon);
    const std::string folder(part.empty() ? std::string_view(".") : part);
    const std::string file = folder + "\\" + file_name;
    if (is_regular_file(file.c_str())) return file;
    if (semicolon == std::string_view::npos) return std::string();
    rest.remove_prefix(semicolon + 1);
  }
}

// Waits for a started program to end, releases its handles, and gives its
// exit status.
static int wait_for_exit(PROCESS_INFORMATION& process) {
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return static_cast<int>(status);
}

int run_program(const std::vector<std::string>& argv) {
  std::string line = command_line(argv);
  STARTUPINFOA start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(argv[0].c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &process))
    return -1;
  return wait_for_exit(process);
}

int run_program_reading(const std::vector<std::string>& argv,
                        const std::function<void(const char* bytes, std::size_t size)>& take) {
  SECURITY_ATTRIBUTES inherit{};
  inherit.nLength = sizeof inherit;
  inherit.bInheritHandle = TRUE;
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return -1;
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  std::string line = command_line(argv);
  STARTUPINFOA start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  start.hStdOutput = write_end;
  start.hStdError = write_end;
  PROCESS_INFORMATION process{};
  const BOOL started =
      CreateProcessA(argv[0].c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &process);
  CloseHandle(write_end);
  if (!started) {
    CloseHandle(read_end);
    return -1;
  }
  char buffer[1 << 14];
  DWORD n = 0;
  while (ReadFile(read_end, buffer, sizeof buffer, &n, nullptr) && n > 0) take(buffer, n);
  CloseHandle(read_end);
  return wait_for_exit(process);
}

}  // namespace platform
