// End-to-end runner: every folder under tests/e2e/cases is one run of the
// built rivizi binary in a fresh work directory, with its console, exit
// status and documents compared byte for byte against the folder's
// expected/ files. The folder format is described in doc/testing.md
// ("End-to-end cases") and summarised here:
//
//   args | args.utf8        one argument per line (absent: no arguments)
//   stdin | stdin.utf8      bytes for standard input (absent: /dev/null)
//   generate, setup         bash scripts run in the work directory, in that
//                           order, before the program (CASE_DIR is set)
//   skip-if-root            marker: skip the case when running as root
//   about                   free text describing the case (not copied)
//   input/                  copied recursively into the work directory
//   any other file          copied into the work directory
//   expected/console.txt    console output, UTF-8 (compared as code page 866)
//   expected/console.bin    console output, raw bytes (instead of console.txt)
//   expected/status         decimal exit status
//   expected/created        names of further files the run may create
//   expected/NAME           a document the run must produce, byte for byte
//
// The generate and setup scripts also get EXPECTED_DIR, an empty folder
// outside the work directory. Whatever they write there is added to the
// expectations after they ran, with the same names as in expected/
// (console.txt, console.bin, documents, ".utf8" conversion): this is for
// expectations too large to commit, which the script derives itself. A
// name may not be given both in expected/ and in EXPECTED_DIR; status and
// created stay in expected/. A case with a generate or setup script may
// leave its console expectation to EXPECTED_DIR.
//
// Every file whose name ends in ".utf8" is converted from UTF-8 to code
// page 866 and used without that suffix.
#include "support/cp866.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifndef RIVIZI_BINARY
#error "RIVIZI_BINARY must name the rivizi executable under test"
#endif
#ifndef RIVIZI_E2E_CASES
#error "RIVIZI_E2E_CASES must name the folder of end-to-end cases"
#endif

extern char** environ;

namespace {

namespace fs = std::filesystem;

const char* const UTF8_SUFFIX = ".utf8";

// ---------------------------------------------------------------- settings

std::string env_or(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return (v != nullptr && *v != '\0') ? std::string(v) : fallback;
}

fs::path binary_path() { return env_or("RIVIZI_BIN", RIVIZI_BINARY); }
fs::path cases_root() { return env_or("RIVIZI_E2E_CASES", RIVIZI_E2E_CASES); }

int timeout_seconds() {
    const int t = std::atoi(env_or("RIVIZI_E2E_TIMEOUT", "60").c_str());
    return t > 0 ? t : 60;
}

bool keep_work_dirs() { return env_or("RIVIZI_E2E_KEEP", "") == "1"; }

// ---------------------------------------------------------------- cases

struct Case {
    std::string test_name;  // folder name with non-alphanumerics made '_'
    fs::path dir;
};

std::vector<Case> find_cases() {
    std::vector<Case> cases;
    std::error_code ec;
    const fs::path root = cases_root();
    if (!fs::is_directory(root, ec)) return cases;
    std::vector<fs::path> dirs;
    for (const auto& entry : fs::directory_iterator(root, ec)) {
        if (entry.is_directory()) dirs.push_back(entry.path());
    }
    std::sort(dirs.begin(), dirs.end());
    std::set<std::string> used;
    for (const auto& d : dirs) {
        std::string name = d.filename().string();
        for (char& c : name) {
            const unsigned char u = static_cast<unsigned char>(c);
            if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z'))) c = '_';
        }
        std::string unique = name;
        for (int n = 2; !used.insert(unique).second; ++n) unique = name + "_" + std::to_string(n);
        cases.push_back({unique, d});
    }
    return cases;
}

// ---------------------------------------------------------------- files

std::optional<std::string> read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return ss.str();
}

bool write_file(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool has_utf8_suffix(const std::string& name) {
    const std::size_t n = std::strlen(UTF8_SUFFIX);
    return name.size() > n && name.compare(name.size() - n, n, UTF8_SUFFIX) == 0;
}

std::string strip_utf8_suffix(const std::string& name) {
    return has_utf8_suffix(name) ? name.substr(0, name.size() - std::strlen(UTF8_SUFFIX)) : name;
}

// Contents of a fixture file as the program sees them: converted to code
// page 866 when the name ends in ".utf8". Errors go to *problem.
std::optional<std::string> fixture_bytes(const fs::path& p, std::string* problem) {
    auto raw = read_file(p);
    if (!raw) {
        *problem = "cannot read fixture " + p.string();
        return std::nullopt;
    }
    if (!has_utf8_suffix(p.filename().string())) return raw;
    try {
        return utf8_to_cp866(*raw);
    } catch (const std::invalid_argument& e) {
        *problem = p.string() + ": " + e.what();
        return std::nullopt;
    }
}

// Reads an optional control file that may come raw or as NAME.utf8.
// Returns nullopt when neither exists; sets *problem when both exist or
// the file cannot be read.
std::optional<std::string> control_file(const fs::path& dir, const std::string& name,
                                        std::string* problem) {
    const fs::path raw = dir / name;
    const fs::path utf8 = dir / (name + UTF8_SUFFIX);
    const bool has_raw = fs::is_regular_file(raw);
    const bool has_utf8 = fs::is_regular_file(utf8);
    if (has_raw && has_utf8) {
        *problem = "both " + name + " and " + name + UTF8_SUFFIX + " exist in " + dir.string();
        return std::nullopt;
    }
    if (has_raw) return fixture_bytes(raw, problem);
    if (has_utf8) return fixture_bytes(utf8, problem);
    return std::nullopt;
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Copies the files of `from` into `to` (recursively when `recursive`),
// converting ".utf8" files; names in `skip` (top level only) are left out.
bool copy_inputs(const fs::path& from, const fs::path& to, const std::set<std::string>& skip,
                 bool recursive, std::string* problem) {
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    for (const auto& e : fs::directory_iterator(from, ec)) entries.push_back(e);
    if (ec) {
        *problem = "cannot list " + from.string() + ": " + ec.message();
        return false;
    }
    for (const auto& e : entries) {
        const std::string name = e.path().filename().string();
        if (skip.count(name) != 0) continue;
        if (e.is_directory()) {
            if (!recursive) {
                *problem = "unknown folder " + e.path().string() +
                           " (only expected/ and input/ may stand in a case folder)";
                return false;
            }
            fs::create_directories(to / name, ec);
            if (ec || !copy_inputs(e.path(), to / name, {}, true, problem)) {
                if (problem->empty()) *problem = "cannot create " + (to / name).string();
                return false;
            }
            continue;
        }
        if (!e.is_regular_file()) {
            *problem = "not a regular file: " + e.path().string();
            return false;
        }
        auto bytes = fixture_bytes(e.path(), problem);
        if (!bytes) return false;
        const fs::path target = to / strip_utf8_suffix(name);
        if (fs::exists(target)) {
            *problem = "two fixture files give " + target.string();
            return false;
        }
        if (!write_file(target, *bytes)) {
            *problem = "cannot write " + target.string();
            return false;
        }
    }
    return true;
}

// Everything in the work directory: relative path -> what it is.
struct Entry {
    char kind = 'f';  // 'f' file, 'd' directory, 'l' symbolic link, 'o' other
    bool readable = true;
    std::string bytes;  // file contents, or link target
};
using Snapshot = std::map<std::string, Entry>;

Snapshot snapshot(const fs::path& root) {
    Snapshot snap;
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::directory_entry& e = *it;
        Entry entry;
        std::error_code ec2;
        if (e.is_symlink(ec2)) {
            entry.kind = 'l';
            entry.bytes = fs::read_symlink(e.path(), ec2).string();
        } else if (e.is_directory(ec2)) {
            entry.kind = 'd';
        } else if (e.is_regular_file(ec2)) {
            auto bytes = read_file(e.path());
            entry.readable = bytes.has_value();
            if (bytes) entry.bytes = std::move(*bytes);
        } else {
            entry.kind = 'o';
        }
        snap[fs::relative(e.path(), root, ec2).generic_string()] = std::move(entry);
    }
    return snap;
}

// Gives the owner full access everywhere below `root`, so that a case whose
// setup made things unreadable can still be removed.
void remove_tree(const fs::path& root) {
    std::error_code ec;
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code ec2;
        if (!it->is_symlink(ec2)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec2);
        }
    }
    fs::remove_all(root, ec);
}

// ---------------------------------------------------------------- processes

struct RunResult {
    bool started = false;
    std::string start_error;
    bool timed_out = false;
    bool exited = false;
    int status = -1;  // exit status when exited
    int signal = 0;   // terminating signal otherwise
    std::string out;
    std::string err;
};

std::string describe_end(const RunResult& r, int timeout) {
    if (!r.started) return "did not start: " + r.start_error;
    if (r.timed_out) return "was killed after " + std::to_string(timeout) + " s (timeout)";
    if (r.exited) return "exited with status " + std::to_string(r.status);
    return "was killed by signal " + std::to_string(r.signal) + " (" + strsignal(r.signal) + ")";
}

// Runs `argv` (argv[0] is the program path) in `cwd` with standard input
// from `stdin_path` (or /dev/null) and the environment `env`, capturing
// standard output and standard error separately. No shell is involved.
RunResult run_process(const std::vector<std::string>& argv, const fs::path& cwd,
                      const std::string& stdin_path, const std::vector<std::string>& env,
                      int timeout) {
    RunResult r;
    std::vector<char*> cargv;
    for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);
    std::vector<char*> cenv;
    for (const auto& e : env) cenv.push_back(const_cast<char*>(e.c_str()));
    cenv.push_back(nullptr);
    const std::string cwd_s = cwd.string();
    const std::string in_s = stdin_path.empty() ? "/dev/null" : stdin_path;

    int out_pipe[2];
    int err_pipe[2];
    if (pipe2(out_pipe, O_CLOEXEC) != 0) {
        r.start_error = std::string("pipe: ") + std::strerror(errno);
        return r;
    }
    if (pipe2(err_pipe, O_CLOEXEC) != 0) {
        r.start_error = std::string("pipe: ") + std::strerror(errno);
        close(out_pipe[0]);
        close(out_pipe[1]);
        return r;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        r.start_error = std::string("fork: ") + std::strerror(errno);
        for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
        return r;
    }
    if (pid == 0) {
        // Child: only async-signal-safe calls from here on.
        setpgid(0, 0);
        if (chdir(cwd_s.c_str()) != 0) _exit(126);
        const int in_fd = open(in_s.c_str(), O_RDONLY);
        if (in_fd < 0) _exit(126);
        if (dup2(in_fd, 0) < 0 || dup2(out_pipe[1], 1) < 0 || dup2(err_pipe[1], 2) < 0) _exit(126);
        execve(cargv[0], cargv.data(), cenv.data());
        _exit(127);
    }
    r.started = true;
    close(out_pipe[1]);
    close(err_pipe[1]);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout);
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&r.out, &r.err};
    int open_fds = 2;
    char buf[65536];
    while (open_fds > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            r.timed_out = true;
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            break;
        }
        const int n = poll(fds, 2, static_cast<int>(std::min<long long>(left, 1000)));
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t got = read(fds[i].fd, buf, sizeof buf);
            if (got > 0) {
                sinks[i]->append(buf, static_cast<std::size_t>(got));
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_fds;
            }
        }
    }
    for (auto& f : fds) {
        if (f.fd >= 0) close(f.fd);
    }
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(wstatus)) {
        r.exited = true;
        r.status = WEXITSTATUS(wstatus);
        if (r.status == 126 || r.status == 127) {
            // Could also be a genuine status; mention the likely cause.
            r.start_error = "(status 126/127 may mean the child could not start)";
        }
    } else if (WIFSIGNALED(wstatus)) {
        r.signal = WTERMSIG(wstatus);
    }
    return r;
}

std::vector<std::string> current_environment() {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    return env;
}

// ---------------------------------------------------------------- diffs

// One line of text shown with its line end made visible ("⏎"); a line
// without "⏎" is the last one and has no line end.
std::vector<std::string> display_lines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        const bool has_end = end != std::string::npos;
        if (!has_end) end = bytes.size();
        lines.push_back(cp866_to_display(bytes.substr(start, end - start)) + (has_end ? "⏎" : ""));
        start = end + 1;
    }
    return lines;
}

std::string show_side(const char* title, const std::string& bytes, std::size_t diff_line) {
    const auto lines = display_lines(bytes);
    const std::size_t context = 4;
    std::size_t first = 1;
    std::size_t last = lines.size();
    if (lines.size() > 40) {
        first = diff_line > context ? diff_line - context : 1;
        last = std::min(lines.size(), diff_line + context);
    }
    std::ostringstream os;
    os << "  --- " << title << " (" << bytes.size() << " bytes, " << lines.size() << " lines";
    if (first != 1 || last != lines.size()) os << ", showing lines " << first << ".." << last;
    os << ") ---\n";
    if (lines.empty()) os << "    (empty)\n";
    for (std::size_t i = first; i <= last && i <= lines.size(); ++i) {
        os << (i == diff_line ? "  >" : "   ") << std::string(i < 10 ? 3 : i < 100 ? 2 : i < 1000 ? 1 : 0, ' ')
           << i << "| " << lines[i - 1] << "\n";
    }
    return os.str();
}

// Empty when equal; otherwise a readable report of both sides.
std::string compare_bytes(const std::string& what, const std::string& expected,
                          const std::string& actual) {
    if (expected == actual) return "";
    std::size_t offset = 0;
    while (offset < expected.size() && offset < actual.size() && expected[offset] == actual[offset]) {
        ++offset;
    }
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        if (expected[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    std::ostringstream os;
    os << what << " differs: first difference at byte " << offset << " (line " << line
       << ", column " << column << "): expected ";
    auto describe_byte = [](const std::string& s, std::size_t at) {
        if (at >= s.size()) return std::string("end of text");
        const unsigned char b = static_cast<unsigned char>(s[at]);
        std::ostringstream d;
        d << "0x" << std::hex << std::uppercase << static_cast<int>(b) << std::dec << " '"
          << (b == '\n' ? std::string("⏎") : cp866_to_display(std::string(1, s[at]))) << "'";
        return d.str();
    };
    os << describe_byte(expected, offset) << ", got " << describe_byte(actual, offset)
       << "\n  (code page 866 shown as UTF-8; ⏎ marks a line end)\n";
    os << show_side("expected", expected, line);
    os << show_side("actual", actual, line);
    return os.str();
}

std::string clip(const std::string& s, std::size_t max = 20000) {
    if (s.size() <= max) return s;
    return s.substr(0, max) + "\n... (" + std::to_string(s.size() - max) + " more bytes)";
}

// ---------------------------------------------------------------- the test

class E2E : public testing::TestWithParam<Case> {
  protected:
    void TearDown() override {
        if (temp_.empty()) return;
        if (HasFailure() || keep_work_dirs()) {
            std::cout << "[ work dir ] kept for inspection: " << (temp_ / "work").string() << "\n";
        } else {
            remove_tree(temp_);
        }
    }
    fs::path temp_;
};

struct Expected {
    bool has_console = false;
    std::string console;
    int status = 0;
    std::map<std::string, std::string> documents;  // work-relative name -> bytes
    std::set<std::string> created;                 // further names the run may create
};

// Reads expected/ of a case; returns false with *problem set on a malformed case.
// With console_optional (the case has scripts that may write it into
// EXPECTED_DIR) a missing console expectation is left for later.
// With utf8_console (the case runs under a UTF-8 locale) console.txt is the
// console's bytes as they are, not converted to code page 866.
bool read_expected(const fs::path& dir, Expected* exp, std::string* problem, bool console_optional,
                   bool utf8_console) {
    if (!fs::is_directory(dir)) {
        *problem = "the case has no expected/ folder";
        return false;
    }
    const bool txt = fs::is_regular_file(dir / "console.txt");
    const bool bin = fs::is_regular_file(dir / "console.bin");
    if (txt && bin) {
        *problem = "expected/ must hold exactly one of console.txt (UTF-8) and console.bin (raw)";
        return false;
    }
    if (!txt && !bin && !console_optional) {
        *problem = "expected/ must hold exactly one of console.txt (UTF-8) and console.bin (raw)";
        return false;
    }
    exp->has_console = txt || bin;
    if (txt) {
        auto text = read_file(dir / "console.txt");
        if (!text) {
            *problem = "cannot read expected/console.txt";
            return false;
        }
        try {
            exp->console = utf8_console ? *text : utf8_to_cp866(*text);
        } catch (const std::invalid_argument& e) {
            *problem = "expected/console.txt: " + std::string(e.what());
            return false;
        }
    } else if (bin) {
        auto raw = read_file(dir / "console.bin");
        if (!raw) {
            *problem = "cannot read expected/console.bin";
            return false;
        }
        exp->console = *raw;
    }
    auto status = read_file(dir / "status");
    if (!status) {
        *problem = "expected/status is missing";
        return false;
    }
    std::istringstream ss(*status);
    std::string rest;
    if (!(ss >> exp->status) || (ss >> rest)) {
        *problem = "expected/status must hold one decimal number";
        return false;
    }
    if (auto created = read_file(dir / "created")) {
        for (const auto& l : split_lines(*created)) {
            if (!l.empty()) exp->created.insert(l);
        }
    }
    const std::set<std::string> control = {"console.txt", "console.bin", "status", "created"};
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        const fs::path rel = fs::relative(it->path(), dir);
        if (rel.parent_path().empty() && control.count(rel.string()) != 0) continue;
        auto bytes = fixture_bytes(it->path(), problem);
        if (!bytes) return false;
        const std::string name = (rel.parent_path() / strip_utf8_suffix(rel.filename().string())).generic_string();
        if (exp->documents.count(name) != 0) {
            *problem = "two expected files give the document " + name;
            return false;
        }
        exp->documents[name] = *bytes;
    }
    return true;
}

// Adds what the case's scripts wrote into EXPECTED_DIR (`dir`) to *exp.
bool merge_generated_expectations(const fs::path& dir, Expected* exp, std::string* problem,
                                  bool utf8_console) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_directory()) continue;
        if (!it->is_regular_file()) {
            *problem = "EXPECTED_DIR holds something that is not a regular file: " + it->path().string();
            return false;
        }
        const fs::path rel = fs::relative(it->path(), dir);
        const std::string top = rel.parent_path().empty() ? rel.string() : "";
        if (top == "status" || top == "created") {
            *problem = "EXPECTED_DIR may not give " + top + " (it stays in expected/)";
            return false;
        }
        if (top == "console.txt" || top == "console.bin") {
            if (exp->has_console) {
                *problem = "the console expectation is given twice (expected/ and EXPECTED_DIR)";
                return false;
            }
            auto raw = read_file(it->path());
            if (!raw) {
                *problem = "cannot read " + it->path().string();
                return false;
            }
            if (top == "console.txt") {
                try {
                    exp->console = utf8_console ? *raw : utf8_to_cp866(*raw);
                } catch (const std::invalid_argument& e) {
                    *problem = "generated console.txt: " + std::string(e.what());
                    return false;
                }
            } else {
                exp->console = *raw;
            }
            exp->has_console = true;
            continue;
        }
        auto bytes = fixture_bytes(it->path(), problem);
        if (!bytes) return false;
        const std::string name = (rel.parent_path() / strip_utf8_suffix(rel.filename().string())).generic_string();
        if (exp->documents.count(name) != 0) {
            *problem = "the document " + name + " is expected twice (expected/ and EXPECTED_DIR)";
            return false;
        }
        exp->documents[name] = *bytes;
    }
    if (ec) {
        *problem = "cannot list " + dir.string() + ": " + ec.message();
        return false;
    }
    if (!exp->has_console) {
        *problem = "no console expectation: neither expected/ nor the scripts (EXPECTED_DIR) gave one";
        return false;
    }
    return true;
}

TEST(E2ECases, BinaryAndCasesArePresent) {
    EXPECT_TRUE(fs::is_regular_file(binary_path())) << "no rivizi binary at " << binary_path();
    EXPECT_TRUE(fs::is_directory(cases_root())) << "no case folder at " << cases_root();
    EXPECT_FALSE(find_cases().empty()) << "no cases under " << cases_root();
}

// The locale a case's program runs under: the one its `locale` file names,
// or the C locale, which gives the classic console in code page 866.
std::string case_locale(const fs::path& dir) {
    auto text = read_file(dir / "locale");
    if (!text) return "C";
    std::string l;
    for (char ch : *text)
        if (ch != '\n' && ch != '\r' && ch != ' ') l += ch;
    return l.empty() ? "C" : l;
}

bool is_utf8_locale(const std::string& locale) {
    std::string lower;
    for (char ch : locale) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return lower.find("utf") != std::string::npos;
}

// The environment of the program: this one, with LC_ALL set to the locale.
std::vector<std::string> program_environment(const std::string& locale) {
    std::vector<std::string> env;
    for (auto& e : current_environment())
        if (e.rfind("LC_ALL=", 0) != 0) env.push_back(std::move(e));
    env.push_back("LC_ALL=" + locale);
    return env;
}

// A case made ready to run: its work folder filled, its scripts run.
struct Prepared {
    std::vector<std::string> argv;
    std::string stdin_path;
    fs::path work;
    Expected exp;
};

// Fills temp/work for the case; false with *problem set when it cannot.
bool prepare_case(const Case& c, const fs::path& temp, bool utf8_console, Prepared* p,
                  std::string* problem) {
    const bool has_scripts = fs::exists(c.dir / "generate") || fs::exists(c.dir / "setup");
    if (!read_expected(c.dir / "expected", &p->exp, problem, has_scripts, utf8_console)) {
        *problem = c.dir.string() + ": " + *problem;
        return false;
    }
    p->argv = {binary_path().string()};
    auto args = control_file(c.dir, "args", problem);
    if (!problem->empty()) return false;
    if (args) {
        for (auto& a : split_lines(*args)) p->argv.push_back(std::move(a));
    }
    auto input = control_file(c.dir, "stdin", problem);
    if (!problem->empty()) return false;

    p->work = temp / "work";
    fs::create_directories(p->work);
    if (input) {
        p->stdin_path = (temp / "stdin").string();
        if (!write_file(p->stdin_path, *input)) {
            *problem = "cannot write " + p->stdin_path;
            return false;
        }
    }
    const std::set<std::string> not_copied = {"args", "args.utf8", "stdin", "stdin.utf8",
                                              "setup", "generate", "skip-if-root", "about",
                                              "expected", "input", "locale", "no-twin"};
    if (!copy_inputs(c.dir, p->work, not_copied, false, problem)) return false;
    if (fs::is_directory(c.dir / "input") && !copy_inputs(c.dir / "input", p->work, {}, true, problem))
        return false;

    const int timeout = timeout_seconds();
    const fs::path generated = temp / "expected-generated";
    fs::create_directory(generated);
    auto script_env = current_environment();
    script_env.push_back("CASE_DIR=" + fs::absolute(c.dir).string());
    script_env.push_back("EXPECTED_DIR=" + generated.string());
    for (const char* script : {"generate", "setup"}) {
        if (!fs::exists(c.dir / script)) continue;
        const RunResult s = run_process({"/bin/bash", fs::absolute(c.dir / script).string()}, p->work, "",
                                        script_env, timeout);
        if (!(s.exited && s.status == 0)) {
            *problem = std::string("the case's ") + script + " script " + describe_end(s, timeout) + "\n" +
                       clip(s.out) + clip(s.err);
            return false;
        }
    }
    if (!merge_generated_expectations(generated, &p->exp, problem, utf8_console)) {
        *problem = c.dir.string() + ": " + *problem;
        return false;
    }
    return true;
}

TEST_P(E2E, Run) {
    const Case& c = GetParam();
    std::string problem;
    if (fs::exists(c.dir / "skip-if-root") && geteuid() == 0) {
        GTEST_SKIP() << "the case needs an ordinary user (root ignores file permissions)";
    }
    if (auto about = read_file(c.dir / "about")) {
        RecordProperty("about", *about);
    }

    std::string tmpl = (fs::temp_directory_path() / ("rivizi-e2e-" + c.test_name + "-XXXXXX")).string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr) << "mkdtemp: " << std::strerror(errno);
    temp_ = tmpl;
    const std::string locale = case_locale(c.dir);
    Prepared p;
    ASSERT_TRUE(prepare_case(c, temp_, is_utf8_locale(locale), &p, &problem)) << problem;
    const Expected& exp = p.exp;
    const fs::path& work = p.work;
    const int timeout = timeout_seconds();

    const Snapshot before = snapshot(work);
    const RunResult r = run_process(p.argv, work, p.stdin_path, program_environment(locale), timeout);
    ASSERT_TRUE(r.started) << r.start_error;
    const Snapshot after = snapshot(work);

    EXPECT_TRUE(r.err.empty()) << "rivizi wrote to standard error (a crash or sanitizer report?):\n"
                               << clip(r.err);
    EXPECT_TRUE(r.exited && r.status == exp.status)
        << "expected exit status " << exp.status << ", but rivizi " << describe_end(r, timeout) << " "
        << r.start_error;
    const std::string console_diff = compare_bytes("console output", exp.console, r.out);
    EXPECT_TRUE(console_diff.empty()) << console_diff;

    for (const auto& [name, bytes] : exp.documents) {
        auto got = after.find(name);
        if (got == after.end() || got->second.kind != 'f') {
            ADD_FAILURE() << "the run did not produce the document " << name;
            continue;
        }
        const std::string diff = compare_bytes("document " + name, bytes, got->second.bytes);
        EXPECT_TRUE(diff.empty()) << diff;
    }

    // Inputs stay as they were; nothing else appears.
    for (const auto& [name, entry] : before) {
        auto now = after.find(name);
        if (now == after.end()) {
            ADD_FAILURE() << "the run removed " << name;
            continue;
        }
        if (exp.documents.count(name) != 0 || exp.created.count(name) != 0) continue;
        EXPECT_TRUE(now->second.kind == entry.kind && now->second.bytes == entry.bytes &&
                    now->second.readable == entry.readable)
            << "the run changed the input " << name << "\n"
            << compare_bytes("input " + name, entry.bytes, now->second.bytes);
    }
    for (const auto& [name, entry] : after) {
        if (before.count(name) != 0 || exp.documents.count(name) != 0 || exp.created.count(name) != 0) {
            continue;
        }
        ADD_FAILURE() << "the run created " << name
                      << ", which is neither an expected document nor listed in expected/created";
    }
}

// ---------------------------------------------------------------- twins

// Rewrites every regular file under root (links left alone) from code page
// 866 to UTF-8, in place, so that hard links stay links.
bool reencode_tree(const fs::path& root, std::string* problem) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_symlink() || !it->is_regular_file()) continue;
        const fs::perms mode = fs::status(it->path()).permissions();
        fs::permissions(it->path(), mode | fs::perms::owner_read | fs::perms::owner_write, ec);
        auto bytes = read_file(it->path());
        if (bytes && !write_file(it->path(), cp866_to_utf8(*bytes))) {
            *problem = "cannot rewrite " + it->path().string();
            return false;
        }
        fs::permissions(it->path(), mode, ec);
        ec.clear();
    }
    return true;
}

bool all_ascii(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
}

// The classic console (converted to UTF-8) as a UTF-8 console says it: the
// typos of the classic texts corrected and every counted noun agreeing with
// its number (1 имя, 2 имени, 5 имён; 11 to 14 always the last form).
std::string corrected_console(std::string text) {
    static const std::pair<const char*, const char*> kTexts[] = {
        {". (файл имзенений ", ". (файл изменений "},
        {"! Ни где не определён: <", "! Нигде не определён: <"},
        {"! Ни где не используется: <", "! Нигде не используется: <"},
        {"слишком длиная", "слишком длинная"},
        {"! QEV файл закончился", "! QEV-файл закончился"},
        {"! Имена разделов не совместимы", "! Имена разделов несовместимы"},
        {"лексем/такстов/кусочков", "лексем/текстов/кусочков"},
    };
    for (const auto& [classic, corrected] : kTexts) {
        for (size_t at = text.find(classic); at != std::string::npos; at = text.find(classic, at))
            text.replace(at, std::strlen(classic), corrected), at += std::strlen(corrected);
    }
    struct Noun {
        const char* classic;
        const char* forms[3];  // for 1, for 2 to 4, for the rest
    };
    static const Noun kNouns[] = {
        {"имён", {"имя", "имени", "имён"}},
        {"перекрёстных ссылок", {"перекрёстная ссылка", "перекрёстные ссылки", "перекрёстных ссылок"}},
        {"байтов", {"байт", "байта", "байтов"}},
        {"кусочков", {"кусочек", "кусочка", "кусочков"}},
        {"текстов", {"текст", "текста", "текстов"}},
        {"лексем", {"лексема", "лексемы", "лексем"}},
        {"уровней", {"уровень", "уровня", "уровней"}},
        {"предыдущих строк не соответствуют стокам QEV-файла",
         {"предыдущая строка не соответствует строкам QEV-файла",
          "предыдущие строки не соответствуют строкам QEV-файла",
          "предыдущих строк не соответствуют строкам QEV-файла"}},
    };
    for (const Noun& noun : kNouns) {
        const std::regex counted(std::string("([0-9]+) ") + noun.classic + "([,;.]|$)");
        std::string out;
        auto from = text.cbegin();
        for (std::sregex_iterator it(text.begin(), text.end(), counted), end; it != end; ++it) {
            const std::smatch& m = *it;
            const long n = std::stol(m[1].str());
            const int form = n % 10 == 1 && n % 100 != 11                                   ? 0
                             : n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 12 || n % 100 > 14) ? 1
                                                                                              : 2;
            out.append(from, m[0].first).append(m[1].str() + " " + noun.forms[form] + m[2].str());
            from = m[0].second;
        }
        text = out.append(from, text.cend());
    }
    return text;
}

class Twin : public E2E {};

// Every classic case again with its inputs in UTF-8 under a UTF-8 locale:
// the same exit status, and the console and every file the run writes are
// those of the classic run converted to UTF-8, the console in the corrected
// wording of a UTF-8 console.
TEST_P(Twin, Run) {
    const Case& c = GetParam();
    std::string problem;
    if (fs::exists(c.dir / "locale")) GTEST_SKIP() << "the case has a locale of its own";
    if (auto why = read_file(c.dir / "no-twin")) GTEST_SKIP() << "no UTF-8 twin: " << *why;
    if (fs::exists(c.dir / "skip-if-root") && geteuid() == 0) {
        GTEST_SKIP() << "the case needs an ordinary user (root ignores file permissions)";
    }
    std::string tmpl = (fs::temp_directory_path() / ("rivizi-twin-" + c.test_name + "-XXXXXX")).string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr) << "mkdtemp: " << std::strerror(errno);
    temp_ = tmpl;
    Prepared classic, utf8;
    ASSERT_TRUE(prepare_case(c, temp_ / "866", false, &classic, &problem)) << problem;
    ASSERT_TRUE(prepare_case(c, temp_ / "utf8", true, &utf8, &problem)) << problem;
    // Names typed or given in code page 866 are names in 1251 on the disk;
    // their UTF-8 twins would be other files.
    std::string typed;
    if (!classic.stdin_path.empty()) typed = read_file(classic.stdin_path).value_or("");
    std::string names;
    for (const auto& a : classic.argv) names += a;
    for (const auto& [name, entry] : snapshot(classic.work)) names += name;
    if (!all_ascii(typed) || !all_ascii(names)) GTEST_SKIP() << "the case has names outside ASCII";
    ASSERT_TRUE(reencode_tree(utf8.work, &problem)) << problem;

    const int timeout = timeout_seconds();
    const Snapshot before = snapshot(classic.work);
    const RunResult r866 = run_process(classic.argv, classic.work, classic.stdin_path,
                                       program_environment("C"), timeout);
    const RunResult r8 = run_process(utf8.argv, utf8.work, utf8.stdin_path,
                                     program_environment("C.UTF-8"), timeout);
    ASSERT_TRUE(r866.started && r8.started) << r866.start_error << r8.start_error;
    EXPECT_TRUE(r8.err.empty()) << "rivizi wrote to standard error:\n" << clip(r8.err);
    EXPECT_TRUE(r8.exited && r866.exited && r8.status == r866.status)
        << "classic run " << describe_end(r866, timeout) << ", UTF-8 run " << describe_end(r8, timeout);
    const std::string console_diff = compare_bytes("console output (UTF-8 run)", corrected_console(cp866_to_utf8(r866.out)), r8.out);
    EXPECT_TRUE(console_diff.empty()) << console_diff;

    const Snapshot after866 = snapshot(classic.work);
    const Snapshot after8 = snapshot(utf8.work);
    for (const auto& [name, entry] : after866) {
        auto old = before.find(name);
        if (old != before.end() && old->second.bytes == entry.bytes && old->second.kind == entry.kind) continue;
        auto twin = after8.find(name);
        if (twin == after8.end()) {
            ADD_FAILURE() << "the UTF-8 run did not write " << name;
            continue;
        }
        const std::string diff = compare_bytes("file " + name + " (UTF-8 run)", cp866_to_utf8(entry.bytes),
                                               twin->second.bytes);
        EXPECT_TRUE(diff.empty()) << diff;
    }
    for (const auto& [name, entry] : after8)
        if (after866.count(name) == 0) ADD_FAILURE() << "only the UTF-8 run wrote " << name;
}

std::string case_name(const testing::TestParamInfo<Case>& info) { return info.param.test_name; }

// Shown by gtest in failure headers instead of the parameter's raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.dir.string(); }

}  // namespace

INSTANTIATE_TEST_SUITE_P(Cases, E2E, testing::ValuesIn(find_cases()), case_name);
INSTANTIATE_TEST_SUITE_P(Cases, Twin, testing::ValuesIn(find_cases()), case_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(E2E);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Twin);
