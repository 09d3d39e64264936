// rivizi-html: turns a document written by rivizi into one web page.
#include <string>

#include "html/command_line.h"
#include "html/console.h"
#include "html/document.h"
#include "html/page.h"
#include "html/page_file.h"
#include "platform/platform.h"

namespace {

constexpr int kWritten = 0;
constexpr int kFileProblem = 12;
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

}  // namespace

int main(int argc, char** argv) {
  platform::init_standard_streams();
  html::Console console;
  const html::CommandLine c = html::parse_command_line(argc, argv);
  switch (c.action) {
    case html::CommandLine::Action::help:
      console.say(html::help_text());
      return kWritten;
    case html::CommandLine::Action::version:
      console.say(html::version_line());
      return kWritten;
    case html::CommandLine::Action::usage_error:
      console.say(c.error);
      console.say("Подробнее: rivizi-html --help");
      return kUsage;
    case html::CommandLine::Action::render:
      break;
  }
  html::Text text;
  if (!html::read_document(c.document, text)) {
    console.say("! Не удаётся открыть файл " + c.document);
    return kFileProblem;
  }
  html::PageOptions options;
  options.fallback_title = base_name(c.document);
  html::PageFile page(c.page);
  bool written = page.open();
  if (written) {
    html::write_page(text, options, page);
    written = page.commit();
  }
  if (!written) {
    console.say("! Не удаётся записать файл " + c.page);
    return kFileProblem;
  }
  console.say("Страница записана: " + c.page);
  return kWritten;
}
