// rivizi-lsp: the language server.  With no arguments (or --stdio, which
// clients add when they name the transport) it speaks the protocol on
// standard input and output; --analyse=... is the engine run
// it starts for each analysis (engine_run.h).
#include <cstdio>
#include <cstring>
#include <string>

#include "lsp/analyser.h"
#include "lsp/engine_run.h"
#include "lsp/server.h"
#include "lsp/transport.h"
#include "platform/platform.h"

namespace {

constexpr const char* kHelp =
    "Использование: rivizi-lsp [--stdio | --help | --version]\n"
    "Сервер языка QEV для редакторов: говорит по протоколу LSP\n"
    "через стандартные ввод и вывод. Редактор запускает его сам.\n";

void say(const char* text) { platform::write_all(platform::kStandardOutput, text, std::strlen(text)); }

}  // namespace

int main(int argc, char** argv) {
  platform::init_standard_streams();
  if (argc == 2 && std::strcmp(argv[1], "--analyse=document") == 0) lsp::run_analysis(lsp::RunKind::document);
  if (argc == 2 && std::strcmp(argv[1], "--analyse=program") == 0) lsp::run_analysis(lsp::RunKind::program);
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    say(kHelp);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    say("rivizi-lsp 0.9\n");
    return 0;
  }
  if (argc > 2 || (argc == 2 && std::strcmp(argv[1], "--stdio") != 0)) {
    say("rivizi-lsp: неизвестный аргумент; подробнее: rivizi-lsp --help\n");
    return 64;
  }
  lsp::Transport transport(platform::kStandardInput, platform::kStandardOutput);
  const lsp::Analyser analyser(lsp::running_program());
  lsp::Server server(transport, analyser);
  return server.run();
}
