// The platform layer on Linux and the other Unix systems.
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform {

void init_standard_streams() {}

void write_failures_as_errors() {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

bool console_uses_utf8() {
  // Ask for the user's locale only long enough to learn its character set;
  // everything else in the program keeps the C locale.
  const char* previous = std::setlocale(LC_CTYPE, nullptr);
  // Copied because the next setlocale call may overwrite the string it returned.
  std::string saved = previous != nullptr ? previous : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    std::string codeset = nl_langinfo(CODESET);
    std::string lower;
    for (char c : codeset) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    utf8 = lower == "utf-8" || lower == "utf8";
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

void populate_memory(void* begin, std::size_t size) {
#ifdef MADV_POPULATE_WRITE
  static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  if (size < 16 * page) return;
  // Rounds the start up and the end down, so only pages wholly inside the buffer are touched. With
  // 4096-byte pages, a buffer at 5000 of 100000 bytes gives 8192 to 102400. The result of madvise
  // is ignored, as this is only a hint.
  uintptr_t first = (reinterpret_cast<uintptr_t>(begin) + page - 1) & ~(page - 1);
  uintptr_t end = (reinterpret_cast<uintptr_t>(begin) + size) & ~(page - 1);
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
  (void)begin;
  (void)size;
#endif
}

namespace {
constexpr std::size_t kLargePage = std::size_t{2} << 20;
// Rounds up to a multiple of 2 MiB by masking, which works because kLargePage is a power of two: 3
// MiB becomes 4 MiB.
std::size_t in_large_pages(std::size_t size) { return (size + kLargePage - 1) & ~(kLargePage - 1); }
}  // namespace

void* allocate_large(std::size_t size) {
  // A mapping one large page longer, trimmed to begin and end on large
  // page boundaries.
  const std::size_t length = in_large_pages(size);
  // The spare large page guarantees an aligned stretch of the full length wherever the mapping
  // lands. For 4 MiB mapped at 5 MiB, the mapping ends at 11 MiB; 5 to 6 and 10 to 11 are
  // unmapped, and 6 to 10 is returned.
  void* raw = mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t base = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t begin = (base + kLargePage - 1) & ~(kLargePage - 1);
  if (begin > base) munmap(raw, begin - base);
  const uintptr_t end = base + length + kLargePage;
  if (end > begin + length) munmap(reinterpret_cast<void*>(begin + length), end - (begin + length));
#ifdef MADV_HUGEPAGE
  madvise(reinterpret_cast<void*>(begin), length, MADV_HUGEPAGE);
#endif
  return reinterpret_cast<void*>(begin);
}

void free_large(void* memory, std::size_t size) {
  // Repeats the rounding of allocate_large, so size must be the one asked for there; another could
  // unmap too little or a neighbour's memory.
  if (memory != nullptr) munmap(memory, in_large_pages(size));
}

std::string utf8_to_file_name(std::string_view utf8) { return std::string(utf8); }

std::string file_name_to_utf8(std::string_view name) { return std::string(name); }

int open_for_reading(const char* name) { return open(name, O_RDONLY | O_CLOEXEC); }

long read_some(int fd, void* buffer, std::size_t size) {
  for (;;) {
    ssize_t n = read(fd, buffer, size);
    // A signal that interrupts the call before any byte arrives is no error, so the read is tried
    // again.
    if (n < 0 && errno == EINTR) continue;
    return static_cast<long>(n);
  }
}

long write_some(int fd, const void* bytes, std::size_t size) {
  for (;;) {
    ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    return static_cast<long>(n);
  }
}

bool close_file(int fd) { return close(fd) == 0; }

bool is_regular_file(const char* name) {
  struct stat st;
  return stat(name, &st) == 0 && S_ISREG(st.st_mode);
}

bool is_readable_file(const char* name) {
  // The type is checked before opening, since opening a named pipe for reading would wait for a
  // writer.
  if (!is_regular_file(name)) return false;
  int fd = open_for_reading(name);
  if (fd < 0) return false;
  close(fd);
  return true;
}

std::string program_folder() {
  std::vector<char> path(PATH_MAX + 1);
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) return std::string();
  // readlink adds no ending zero, so the count it returned sets the length.
  std::string name(path.data(), static_cast<std::size_t>(n));
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash);
}

int input_file_problem(const char* name) {
  struct stat st;
  // ENOTDIR means that a part of the path is not a folder, as in "a.txt/b", so no file can have
  // that name.
  if (stat(name, &st) != 0) return errno == ENOTDIR ? ENOENT : errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode)) return kNotRegularFile;
  const int fd = open_for_reading(name);
  if (fd < 0) return errno;
  close(fd);
  return 0;
}

bool same_file(const char* a, const char* b) {
  struct stat sa, sb;
  if (stat(a, &sa) != 0 || stat(b, &sb) != 0) return false;
  // An inode number is unique only within its device, so both must agree.
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int create_temporary(const std::string& prefix, std::string* name) {
  std::vector<char> pattern(prefix.begin(), prefix.end());
  for (char c : std::string("XXXXXX")) pattern.push_back(c);
  pattern.push_back('\0');
  // mkostemp writes the chosen characters over the six X's, hence the writable, zero-ended copy
  // that the name is read from afterwards.
  int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  // mkostemp makes the file private; it gets the permissions of any new file.
  const mode_t mask = umask(0);
  // The mask can be read only by setting another, so the old one is put back at once. A mask of
  // 022 gives 0644 below.
  umask(mask);
  fchmod(fd, 0666 & ~mask);  // not fatal: the folder's rules hold then
  name->assign(pattern.data());
  return fd;
}

int open_document(const char* name, std::string* target, std::string* temp) {
  temp->clear();
  // This limit is what lets the name fit into resolved when it is copied.
  if (std::strlen(name) >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return -1;
  }
  char resolved[PATH_MAX + 1];
  std::strcpy(resolved, name);
  struct stat st;
  bool existing = false;
  if (lstat(name, &st) == 0) {
    // A link is followed: the file it leads to is replaced, the link stays.
    if (S_ISLNK(st.st_mode) && realpath(name, resolved) == nullptr) return -1;
    if (stat(resolved, &st) != 0) return -1;
    if (!S_ISREG(st.st_mode)) {
      errno = EISDIR;
      return -1;
    }
    // A read-only file is refused also where the system would let this
    // user write it anyway (root).
    if (access(resolved, W_OK) != 0) return -1;
    if ((st.st_mode & 0222) == 0) {
      errno = EACCES;
      return -1;
    }
    existing = true;
  }
  target->assign(resolved);
  const char* slash = std::strrchr(resolved, '/');
  // Keeps the folder with its slash: "docs/a" gives "docs/.rivizi-", and a bare name gives the
  // current folder. The temporary file must share the target's folder because rename cannot cross
  // file systems.
  std::string prefix(resolved, slash == nullptr ? 0 : static_cast<size_t>(slash - resolved) + 1);
  prefix += ".rivizi-";
  int fd = create_temporary(prefix, temp);
  if (fd < 0) {
    // A folder the user may not write into, holding a document the user
    // may write: the document is written in place, as it always could be.
    if (errno != EACCES && errno != EPERM) return -1;
    // No O_TRUNC, so the old contents stay until make_empty. O_NONBLOCK keeps the open from
    // hanging if the name has become a pipe since the check; fstat then looks at the file actually
    // opened, and the flag is cleared.
    fd = open(resolved, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(fd);
      return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
  }
  // An existing document keeps its permissions.
  if (existing) fchmod(fd, st.st_mode & 07777);
  return fd;
}

// The write position does not move, so call this before the first write; later, a gap of zero
// bytes would come before the new ones.
bool make_empty(int fd) { return ftruncate(fd, 0) == 0; }

bool replace_file(const char* from, const char* to) { return std::rename(from, to) == 0; }

bool remove_file(const char* name) { return unlink(name) == 0; }

namespace {

// The status a waited-for child ended with; a signal as the shells show it.
int child_status(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child ended by signal 9 gives 137.
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

std::vector<char*> arguments(const std::vector<std::string>& argv) {
  std::vector<char*> a;
  // The pointers lead into argv's own strings, which must outlive the result; execv needs the null
  // pointer at the end.
  for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  return a;
}

}  // namespace

bool input_within(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  int n = 0;
  while ((n = poll(&p, 1, ms)) < 0 && errno == EINTR) continue;
  // Only a timeout gives 0. An error counts as ready, so that the caller goes on to read and meets
  // it there.
  return n != 0;
}

std::string find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "";
  for (;;) {
    const std::size_t colon = rest.find(':');
    const std::string_view part = rest.substr(0, colon);
    // An empty entry, as between the colons of "/usr/bin::/bin", stands for the current folder.
    const std::string folder(part.empty() ? std::string_view(".") : part);
    const std::string file = folder + "/" + name;
    // Folders pass the X_OK test too, so the file type is checked as well.
    if (access(file.c_str(), X_OK) == 0 && is_regular_file(file.c_str())) return file;
    if (colon == std::string_view::npos) return std::string();
    rest.remove_prefix(colon + 1);
  }
}

int run_program(const std::vector<std::string>& argv) {
  std::vector<char*> a = arguments(argv);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    execv(a[0], a.data());
    // Reached only when execv fails. _exit skips the parent's exit handlers and does not flush its
    // copied output buffers a second time; the caller sees status 127.
    _exit(127);
  }
  return child_status(pid);
}

int run_program_reading(const std::vector<std::string>& argv,
                        const std::function<void(const char* bytes, std::size_t size)>& take) {
  std::vector<char*> a = arguments(argv);
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return -1;
  }
  if (pid == 0) {
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    close(fds[0]);
    close(fds[1]);
    execv(a[0], a.data());
    _exit(127);
  }
  // While the parent held a write end open, read would never report the end of the pipe.
  close(fds[1]);
  char buffer[1 << 14];
  for (;;) {
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Pieces hold up to 16384 bytes and may end in the middle of a line; the buffer is reused for
    // the next one.
    take(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  // Waiting comes after the pipe is drained, as a child blocked on a full pipe would never end.
  return child_status(pid);
}

}  // namespace platform
