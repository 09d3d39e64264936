/*
 * Turns the arguments into a CommandLine that says what to do and with which files.
 * parse_command_line() first sorts arguments into options and names, then settles help, version
 * and the names in that order, and derives the page's name through has_extension() and
 * with_extension(). It prints nothing itself: errors come back as text in the result.
 */
#include "html/command_line.h"

#include <string_view>
#include <vector>

namespace html {

bool has_extension(const std::string& name) {
  size_t slash = name.rfind('/');
  size_t base = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = name.rfind('.');
  // The dot must come after the first character of the last component: "a.b/prog" and ".pav" have
  // no extension, while "prog." has an empty one.
  return dot != std::string::npos && dot > base;
}

std::string with_extension(const std::string& name, const std::string& extension) {
  if (!has_extension(name)) return name + extension;
  // The last dot is sure to lie in the last component here, so a directory's name is never cut.
  return name.substr(0, name.rfind('.')) + extension;
}

CommandLine parse_command_line(int argc, const char* const* argv) {
  CommandLine c;
  std::vector<std::string> names;
  bool options_ended = false;
  bool help = false, version = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // A lone "-" is too short for an option and counts as a name, as does everything after "--".
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      names.emplace_back(arg);
    } else if (arg == "--") {
      options_ended = true;
    } else if (arg == "-h" || arg == "--help") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else if (arg == "--unknown") {
      c.list_unknown = true;
    } else {
      c.action = CommandLine::Action::usage_error;
      c.error = "! Неизвестный параметр: " + std::string(arg);
      // An unknown option ends the parse at once, so it wins even over a --help given before it.
      return c;
    }
  }
  // Help wins over version, and both come before the names are checked, so neither needs a
  // document.
  if (help) {
    c.action = CommandLine::Action::help;
    return c;
  }
  if (version) {
    c.action = CommandLine::Action::version;
    return c;
  }
  if (names.empty() || names.size() > 2 || names[0].empty() || (names.size() == 2 && names[1].empty())) {
    c.action = CommandLine::Action::usage_error;
    c.error = names.empty() ? "! Не задано имя документа"
                            : names.size() > 2 ? "! Слишком много имён файлов"
                                               : "! Пустое имя файла";
    return c;
  }
  c.document = has_extension(names[0]) ? names[0] : names[0] + ".pav";
  // "prog" gives "prog.pav" and then "prog.html"; a page named by the user is taken as it stands,
  // with no extension added.
  c.page = names.size() == 2 ? names[1] : with_extension(c.document, ".html");
  return c;
}

const char* version_line() { return "rivizi-html, версия 0.9"; }

const char* help_text() {
  return R"(Использование: rivizi-html [параметры] документ [страница]

Читает документ PaV, написанный программой rivizi, и пишет одну страницу
HTML, которую можно читать в любом браузере, искать в ней, переходить
по ссылкам и печатать. Стили внутри страницы; сеть и скрипты не нужны.

Имена файлов:
  документ   документ rivizi; к имени без окончания добавляется .pav
  страница   страница HTML; по умолчанию имя документа с окончанием .html

Кодировка документа (866 или UTF-8) угадывается так же, как rivizi
угадывает кодировку исходного текста; страница пишется в UTF-8.

Параметры:
  --unknown    перечислить все непонятые управляющие последовательности
               с номерами разделов, где они встретились
  -h, --help   эта справка
  --version    версия программы
  --           дальше только имена файлов

Управляющие последовательности, которые rivizi-html не понимает, видны
на странице как есть; в конце работы сказано, сколько их и какие
встречаются чаще всего, чтобы автор знал, что определить в лимбе.

Код завершения:
  0   страница записана
  1   страница записана, но в документе нет ни одного раздела, или его
      макросы раскрываются без конца и страница оборвана
  12  документ не удаётся прочитать или страницу не удаётся записать
      (прежняя страница тогда остаётся как была)
  13  не удалось писать в стандартный вывод; страница записана
  64  неверная командная строка

PDF из страницы: chromium --headless --print-to-pdf=prog.pdf prog.html
)";
}

}  // namespace html
