// rivizi-html: turns a document written by rivizi into one web page.
#include <string>
#include <vector>

#include "html/command_line.h"
#include "html/console.h"
#include "html/document.h"
#include "html/page.h"
#include "html/page_file.h"
#include "platform/output_file.h"
#include "platform/platform.h"

namespace {

constexpr int kWritten = 0;
constexpr int kWarning = 1;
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

// How many control sequences the renderer did not understand and the most
// frequent of them; all, with the modules where they stand, when asked.
void tell_unknown(const html::UnknownReport& unknown, bool all, Messages& messages) {
  if (unknown.total() == 0) return;
  const std::vector<html::UnknownReport::Entry> entries = unknown.entries();
  std::string line = "Непонятых управляющих последовательностей: " + std::to_string(unknown.total()) +
                     " (разных: " + std::to_string(entries.size()) + ")";
  if (!all) {
    line += "; чаще всего:";
    for (size_t i = 0; i < entries.size() && i < 5; ++i)
      line += (i ? ", \\" : " \\") + entries[i].name + " (" + std::to_string(entries[i].count) + ")";
    messages.say(line);
    messages.say("Все с номерами разделов: rivizi-html --unknown");
    return;
  }
  messages.say(line + ":");
  for (const html::UnknownReport::Entry& e : entries) {
    std::string l = "\\" + e.name + " " + std::to_string(e.count) + ":";
    for (size_t i = 0; i < e.modules.size(); ++i) {
      l += i ? ", " : " ";
      l += e.modules[i] > 0 ? std::to_string(e.modules[i]) : e.modules[i] == 0 ? "лимб" : "указатель";
    }
    messages.say(l);
  }
}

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
  const html::PageReport report = html::write_page(text, options, page);
  if (!page.commit()) {
    messages.say("! Не удаётся записать файл " + c.page + " (" +
                 platform::write_failure_reason(page.file().error()) + ")");
    return kFileProblem;
  }
  messages.say("Страница записана: " + c.page);
  tell_unknown(report.unknown, c.list_unknown, messages);
  int status = kWritten;
  if (report.cut) {
    messages.say("! Макросы документа раскрываются слишком долго; страница оборвана там, где это случилось");
    status = kWarning;
  }
  if (report.modules == 0) {
    messages.say("! В документе нет ни одного раздела");
    status = kWarning;
  }
  return status;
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
