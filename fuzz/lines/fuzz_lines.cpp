// libFuzzer target for the line map and the rewriting of messages
// (rivizi-pas --at): any bytes as a map, a program and the messages about
// it.  A case is
//
//   <map bytes>
//   @@@@PROGRAM@@@@         (a line of its own)
//   <program bytes>
//   @@@@MESSAGES@@@@
//   <messages>
//
// and a case without the separators is used whole as all three.  The map
// is read (a map that is not one is refused, never half taken), written
// again and read back to the same map; every line of the messages is
// rewritten, under the sanitizers, and a line that names no program
// ("name.pas" in any case) must come out as it went in.
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "program/line_map.h"
#include "program/message_rewriter.h"

namespace {

std::string_view part(std::string_view all, std::string_view from, std::string_view to) {
  const size_t a = from.empty() ? 0 : all.find(from);
  if (a == std::string_view::npos) return all;
  const size_t begin = from.empty() ? 0 : a + from.size();
  const size_t end = to.empty() ? std::string_view::npos : all.find(to, begin);
  return all.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
}

bool names_a_program(std::string_view line) {
  for (size_t k = 0; k + 4 <= line.size(); ++k)
    if (line[k] == '.' && (line[k + 1] | 32) == 'p' && (line[k + 2] | 32) == 'a' && (line[k + 3] | 32) == 's')
      return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return -1;
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::string_view map_text = part(all, "", "@@@@PROGRAM@@@@\n");
  const std::string_view program = part(all, "@@@@PROGRAM@@@@\n", "@@@@MESSAGES@@@@\n");
  const std::string_view messages = part(all, "@@@@MESSAGES@@@@\n", "");
  program::MapFile map;
  if (!program::parse_map(map_text, map)) map = program::MapFile{};
  // What is written reads back as the same map.
  program::MapFile again;
  if (!program::parse_map(program::map_text(map), again) || program::map_text(again) != program::map_text(map))
    std::abort();
  for (bool utf8 : {true, false}) {
    const program::MessageRewriter rewriter(map, "prog", program, utf8);
    std::string_view rest = messages;
    while (!rest.empty()) {
      const size_t nl = rest.find('\n');
      const std::string_view line = rest.substr(0, nl);
      rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
      const std::string out = rewriter.rewrite(line);
      if (!names_a_program(line) && out != line) std::abort();
    }
  }
  return 0;
}
