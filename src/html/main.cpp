// rivizi-html: turns a document written by rivizi into one web page.
#include <string>

#include "html/command_line.h"
#include "html/console.h"
#include "html/document.h"
#include "html/page.h"
#include "html/page_file.h"
#include "platform/output_file.h"
#include "platform/platform.h"

namespace {

constexpr int kWritten = 0;
constexpr int kFileProblem = 12;
constexpr int kConsoleLost = 13;
constexpr int kUsage = 64;

// The title of a page whose document defines none: the file name without
// folder and extension.
std::string base_name(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

// The console, remembering whether everything said reached it.
class Messages {
 public:
  void say(const std::string& text) { ok_ = console_.say(text) && ok_; }
  // A console that could not be written makes a run that was otherwise
  // fine end with 13; a worse status stays.
  int status(int run_status) const { return !ok_ && run_status < kFileProblem ? kConsoleLost : run_status; }

 private:
  html::Console console_;
  bool ok_ = true;
};

int run(const html::CommandLine& c, Messages& messages) {
  switch (c.action) {
    case html::CommandLine::Action::help:
      messages.say(html::help_text());
      return kWritten;
    case html::CommandLine::Action::version:
      messages.say(html::version_line());
      return kWritten;
    case html::CommandLine::Action::usage_error:
      messages.say(c.error);
      messages.say("Подробнее: rivizi-html --help");
      return kUsage;
    case html::CommandLine::Action::render:
      break;
  }
  html::Text text;
  if (!html::read_document(c.document, text)) {
    messages.say("! Не удаётся открыть файл " + c.document);
    return kFileProblem;
  }
  html::PageOptions options;
  options.fallback_title = base_name(c.document);
  html::PageFile page(c.page, {c.document});
  if (!page.open()) {
    messages.say("! Не удаётся открыть файл " + c.page);
    return kFileProblem;
  }
  html::write_page(text, options, page);
  if (!page.commit()) {
    messages.say("! Не удаётся записать файл " + c.page + " (" +
                 platform::write_failure_reason(page.file().error()) + ")");
    return kFileProblem;
  }
  messages.say("Страница записана: " + c.page);
  return kWritten;
}

}  // namespace

int main(int argc, char** argv) {
  platform::init_standard_streams();
  // A write past a file-size limit or into a closed pipe comes back as an
  // error to report, instead of ending the process.
  platform::write_failures_as_errors();
  Messages messages;
  const int status = run(html::parse_command_line(argc, argv), messages);
  return messages.status(status);
}
