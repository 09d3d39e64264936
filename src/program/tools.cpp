/*
 * Carries messages about a generated Pascal program back to its source, and hands over to the code
 * that carries edits back. run_tool_command takes one command and its value out of the arguments
 * and passes the remaining ones to at, fpc or back. Both at and fpc load a rewriter from the line
 * map, then push raw bytes through a LineStream, which cuts them into lines, rewrites them and
 * writes them to standard output. Without a map the rewriter stays null and the text passes
 * through unchanged.
 */
#include "program/tools.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "driver/driver.h"
#include "encoding/encoding.h"
#include "program/back.h"
#include "program/line_map.h"
#include "program/whole_file.h"
#include "program/message_rewriter.h"
#include "platform/platform.h"

namespace program {
namespace {

constexpr int kUsage = 64;
constexpr int kNoFile = 12;
constexpr int kNoCompiler = 14;

// LineStream writes past these console calls, so each message is flushed at once to keep its place
// among the other output.
void say(const std::string& utf8) {
  CONSOLE_TEXT(utf8.c_str());
  CONSOLE_NEWLINE();
  CONSOLE_FLUSH();
}

int usage(const std::string& what) {
  say("! " + what);
  say("Подробнее: rivizi-pas --help");
  return kUsage;
}

// A name without its folder.
std::string_view file_part(std::string_view name) {
  const size_t slash = name.find_last_of("/\\");
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// A name without its extension (the last one), if it has one.
std::string without_extension(std::string_view name) {
  const size_t dot = name.rfind('.');
  const size_t slash = name.find_last_of("/\\");
  // A dot before the last slash belongs to a folder, so "a.b/prog" stays whole, while
  // "prog.tar.web" becomes "prog.tar".
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash) || dot == 0)
    return std::string(name);
  return std::string(name.substr(0, dot));
}

// Lines through the rewriter as they are complete; the rest when the text
// ends.
class LineStream {
 public:
  explicit LineStream(const MessageRewriter* rewriter) : rewriter_(rewriter) {}
  // Chunks may end anywhere: "ab\ncd" writes "ab\n" and holds "cd"; a following "e\n" then gives
  // "cde\n". The views handed to put point into pending_, so it is erased only after the loop.
  void take(const char* bytes, size_t size) {
    pending_.append(bytes, size);
    std::string out;
    size_t from = 0;
    for (size_t nl = pending_.find('\n'); nl != std::string::npos; nl = pending_.find('\n', from)) {
      put(std::string_view(pending_).substr(from, nl - from), out);
      out += '\n';
      from = nl + 1;
    }
    pending_.erase(0, from);
    write(out);
  }
  bool has_partial_line() const { return !pending_.empty(); }
  // Writes what there is of the last line (the rest follows it when it
  // comes).
  void finish() {
    std::string out;
    if (!pending_.empty()) put(pending_, out);
    // What comes later of this line is rewritten as a line of its own, without the part already
    // shown.
    pending_.clear();
    write(out);
  }

 private:
  void put(std::string_view line, std::string& out) const {
    if (rewriter_ == nullptr) out.append(line);
    else out += rewriter_->rewrite(line);
  }
  static void write(const std::string& out) {
    if (!out.empty()) platform::write_all(platform::kStandardOutput, out.data(), out.size());
  }
  // Not owned and may be null; at and fpc declare the owning pointer before the stream, so it
  // outlives it.
  const MessageRewriter* rewriter_;
  std::string pending_;
};

// The rewriter for the program NAME (NAME.map beside it, NAME.pas for its
// columns); false, with the reason shown, when there is no map.
bool load_rewriter(const std::string& name, std::unique_ptr<MessageRewriter>& rewriter) {
  std::string text;
  MapFile map;
  if (!read_whole_file(name + ".map", text)) {
    say("! Не удаётся прочитать карту строк " + platform::file_name_to_utf8(name + ".map") +
        ": сообщения остаются как есть");
    return false;
  }
  if (!parse_map(text, map)) {
    say("! Файл " + platform::file_name_to_utf8(name + ".map") +
        " не карта строк rivizi-pas: сообщения остаются как есть");
    return false;
  }
  std::string program;
  // The program text is optional: if it can't be read, the rewriter gets an empty one and loading
  // still succeeds.
  if (!read_whole_file(name + ".pas", program)) program.clear();
  rewriter = std::make_unique<MessageRewriter>(std::move(map), file_part(name), program, CONSOLE_IN_UTF8);
  return true;
}

// --at NAME: standard input to standard output.
int at(std::string name) {
  // NAME, NAME.pas and NAME.map all lead to the same map.
  if (name.size() > 4 && (name.ends_with(".pas") || name.ends_with(".map"))) name.resize(name.size() - 4);
  std::unique_ptr<MessageRewriter> rewriter;
  const bool loaded = load_rewriter(name, rewriter);
  LineStream stream(rewriter.get());
  char buffer[1 << 16];
  long n = 0;
  while ((n = platform::read_some(platform::kStandardInput, buffer, sizeof buffer)) > 0) {
    stream.take(buffer, static_cast<size_t>(n));
    // A line begun and nothing more for a moment (a program's prompt):
    // shown as it is.
    if (stream.has_partial_line() && !platform::input_within(platform::kStandardInput, 100)) stream.finish();
  }
  stream.finish();
  // Without a map the input has still been copied through; only the status tells of it.
  return loaded ? 0 : kNoFile;
}

// The options of rivizi-pas and the names, apart.
void split_names(const std::vector<std::string>& arguments, std::vector<std::string>& flags,
                 std::vector<std::string>& names) {
  bool ended = false;
  for (const std::string& a : arguments) {
    // Only the first "--" is dropped; after it even "-x" is a name. A lone "-" is a name anywhere.
    if (!ended && a == "--") ended = true;
    else if (!ended && a.size() > 1 && a[0] == '-') flags.push_back(a);
    else names.push_back(a);
  }
}

std::string this_program() {
#ifdef _WIN32
  return platform::program_folder() + "\\rivizi-pas.exe";
#else
  return platform::program_folder() + "/rivizi-pas";
#endif
}

// --fpc[=OPTIONS] [options] SOURCE [CHANGE]: the program written by a run
// of rivizi-pas, then compiled.
int fpc(const std::string& options, const std::vector<std::string>& rest) {
  std::vector<std::string> flags, names;
  split_names(rest, flags, names);
  if (names.empty() || names.size() > 2) return usage("Для --fpc нужны исходный текст и, быть может, файл изменений");
  // "nul" in any letter case stands for no change file. The program is named after the change file
  // if there is one: a.web with b.ch gives b.pas, a.web alone gives a.pas.
  const std::string change = names.size() == 2 ? names[1] : "nul";
  const bool no_change = change.size() == 3 && (change[0] | 32) == 'n' && (change[1] | 32) == 'u' &&
                         (change[2] | 32) == 'l';
  const std::string base = without_extension(no_change ? names[0] : change);
  std::vector<std::string> run{this_program()};
  run.insert(run.end(), flags.begin(), flags.end());
  // The "--" keeps names that begin with "-" from being read as options. The output name is passed
  // explicitly because the compiler and the map lookup below rely on it.
  run.insert(run.end(), {"--", names[0], change, base + ".pas"});
  CONSOLE_FLUSH();
  const int written = platform::run_program(run);
  // Statuses 0 and 1 go on to the compiler; 2 and above end the command and are returned
  // unchanged.
  if (written < 0 || written >= 2) return written < 0 ? kNoFile : written;

  const std::string compiler = platform::find_program("fpc");
  if (compiler.empty()) {
    say("! Компилятор Free Pascal (fpc) не найден в PATH: программа " + platform::file_name_to_utf8(base + ".pas") +
        " записана, но не скомпилирована");
    return kNoCompiler;
  }
  std::vector<std::string> command{compiler};
  // Splits at spaces, with no quoting: in "-O2  -Mtp" the second space yields an empty piece,
  // which is skipped, leaving two arguments.
  for (size_t from = 0; from < options.size();) {
    const size_t space = options.find(' ', from);
    const size_t to = space == std::string::npos ? options.size() : space;
    if (to > from) command.push_back(options.substr(from, to - from));
    from = to + 1;
  }
  // Makes Free Pascal add line information, so run-time backtraces name program lines that --at
  // can translate.
  command.push_back("-gl");
  command.push_back(base + ".pas");
  std::unique_ptr<MessageRewriter> rewriter;
  // Loaded only after the run above, which writes the map. A failure is not fatal: the compiler's
  // messages then appear as they are.
  load_rewriter(base, rewriter);
  LineStream stream(rewriter.get());
  const int status =
      platform::run_program_reading(command, [&stream](const char* bytes, size_t size) { stream.take(bytes, size); });
  stream.finish();
  if (status < 0) {
    say("! Компилятор " + platform::file_name_to_utf8(compiler) + " не удаётся запустить");
    return kNoCompiler;
  }
  return status;
}

}  // namespace

// Must accept the same spellings as the loop in run_tool_command, which treats a command line
// without any of them as --back.
bool is_tool_command(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--") return false;
    if (a == "--at" || a.starts_with("--at=") || a == "--fpc" || a.starts_with("--fpc=") || a == "--back") return true;
  }
  return false;
}

int run_tool_command(int argc, char** argv) {
  platform::init_standard_streams();
  platform::write_failures_as_errors();
  // Set before any command runs, since load_rewriter hands it to the rewriter.
  CONSOLE_IN_UTF8 = encoding::console_encoding_from_locale() == encoding::Encoding::utf8;
  std::vector<std::string> rest;
  std::string command, value;
  bool ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Only the first command word counts; later ones go to rest like other arguments.
    if (!ended && command.empty() && (a == "--at" || a.starts_with("--at=") || a == "--fpc" ||
                                      a.starts_with("--fpc=") || a == "--back")) {
      const size_t eq = a.find('=');
      command = a.substr(0, eq);
      // Splits at the first "=" only, so "--fpc=-dX=1" has the value "-dX=1". Only --at may take
      // its value from the next argument; after a bare --fpc that is already an option or the
      // source.
      if (eq != std::string::npos) value = a.substr(eq + 1);
      else if (command == "--at" && i + 1 < argc) value = argv[++i];
      continue;
    }
    if (a == "--") ended = true;
    // The "--" itself is kept, because split_names needs it to tell names from options.
    rest.push_back(a);
  }
  int status = 0;
  if (command == "--at") {
    status = !rest.empty() || value.empty() ? usage("Для --at нужно одно имя программы") : at(value);
  } else if (command == "--fpc") {
    status = fpc(value, rest);
  } else {
    std::vector<std::string> flags, names;
    split_names(rest, flags, names);
    if (names.size() != 4)
      status = usage("Для --back нужны исходный текст, файл изменений, программа и новый файл изменений");
    else
      status = back(flags, names[0], names[1], names[2], names[3], this_program());
  }
  CONSOLE_FLUSH();
  return status;
}

}  // namespace program
