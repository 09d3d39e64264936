/*
 * Turns the JSON printed by the two engine runs into tables of modules, sightings, macros and
 * messages, and answers lookups by place, name or module number. The program's result is taken
 * first because it supplies the sightings by which messages about module names are placed; the
 * document's result then adds the defined and cited tables and its own console.
 * add_documentation_uses comes after construction, since it joins the module starts of one result
 * with the cited table of the other. Sightings live in one vector that the indexes refer to by
 * position, and messages of both runs pass through add_message, which drops repeats.
 */
#include "lsp/analysis.h"

#include "lsp/engine_run.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <nlohmann/json.hpp>

namespace lsp {

namespace {

using nlohmann::json;

// An absent key or a value of another type gives 0 instead of an exception, so callers that need a
// real line test for a value above 0.
int integer(const json& j, const char* key) {
  const auto it = j.find(key);
  return it != j.end() && it->is_number_integer() ? it->get<int>() : 0;
}
bool boolean(const json& j, const char* key) {
  const auto it = j.find(key);
  return it != j.end() && it->is_boolean() && it->get<bool>();
}
std::string string(const json& j, const char* key) {
  const auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}


// Characters of UTF-8 text (bytes that do not continue a character).
int characters(std::string_view s) {
  // A continuation byte has the form 10xxxxxx and is not counted: "Имя x" is 8 bytes but 5
  // characters.
  return static_cast<int>(
      std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The texts that end a message with its place, as a UTF-8 console says
// them (the classic spelling of the change file's too).
struct Locator {
  std::string_view text;
  bool change;
};
// The order of the entries does not matter: they differ right after "(", so the first is not found
// inside the other two.
constexpr Locator kLocators[] = {
    {". (Строка.", false},
    {". (файл изменений Строка.", true},
    {". (файл имзенений Строка.", true},
};

// Messages that only raise the status to a warning.
constexpr std::string_view kWarnings[] = {
    "Нигде не используется", "Нигде не определён", "Ни где не используется", "Ни где не определён",
    "Строку нужно разорвать", "Имя раздела слишком длинное",
};

}  // namespace

// The lines are views into console, so only the copies stored in the messages outlive it. Lines
// that do not begin with "! " are passed over as ordinary output.
std::vector<ConsoleMessage> parse_console(const std::string& console) {
  std::vector<std::string_view> lines;
  std::string_view all(console);
  while (!all.empty()) {
    const size_t end = all.find('\n');
    lines.push_back(all.substr(0, end));
    if (end == std::string_view::npos) break;
    all.remove_prefix(end + 1);
  }
  std::vector<ConsoleMessage> out;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view l = lines[i];
    if (!starts_with(l, "! ")) continue;
    ConsoleMessage m;
    m.text = std::string(l.substr(2));
    for (const Locator& loc : kLocators) {
      const size_t at = l.rfind(loc.text);
      if (at == std::string_view::npos) continue;
      size_t k = at + loc.text.size();
      int n = 0;
      while (k < l.size() && l[k] >= '0' && l[k] <= '9' && n < 100000000) n = n * 10 + (l[k++] - '0');
      // The number must be followed by a ")" that ends the line; otherwise the match is part of
      // the message's own words. "(Строка.12)" gives 12. The bound in the loop keeps n below
      // 1000000000, so it cannot overflow; a number too long for it leaves a digit where the ")"
      // is due and is refused here.
      if (k + 1 != l.size() || l[k] != ')') continue;
      // The line begins with "! " and the locator with ".", so at is at least 2 and the length
      // cannot wrap below zero.
      m.text = std::string(l.substr(2, at - 2));
      m.located = true;
      m.change = loc.change;
      m.line = n;
      // The first half is the text before the place of the error, so its length in characters is
      // the column, counted from 0: "abc" gives 3.
      if (i + 1 < lines.size()) m.column = characters(lines[i + 1]);
      // Both halves are source text and could begin with "! " themselves; read as messages they
      // would give false ones.
      i += 2;  // the line shown in two halves
      break;
    }
    if (!m.located) {
      for (std::string_view w : kWarnings) m.warning = m.warning || starts_with(m.text, w);
      // The name runs from the first "<" to a ">" that must be the last character: "Нигде не
      // используется <Foo>" gives "Foo".
      const size_t open = m.text.find('<');
      if (open != std::string::npos && m.text.back() == '>')
        m.module_name = m.text.substr(open + 1, m.text.size() - open - 2);
      if (starts_with(m.text, "Строку нужно разорвать")) ++i;  // the line shown
    }
    out.push_back(std::move(m));
  }
  return out;
}

// Either result may be null or no object, as after a failed run; its tables then stay empty and
// lookups in them find nothing.
Analysis::Analysis(const json* document, const json* program) {
  if (program != nullptr && program->is_object()) take_program(*program);
  if (document != nullptr && document->is_object()) take_document(*document);
}

void Analysis::take_program(const json& j) {
  const auto sightings = j.find("sightings");
  const auto names = j.find("names");
  if (sightings != j.end() && sightings->is_string() && names != j.end() && names->is_array()) {
    const std::vector<int> all = sighting_numbers(sightings->get_ref<const std::string&>());
    // The numbers are one flat array of records with kSightingFields numbers each; an incomplete
    // record at the end is ignored.
    for (size_t at = 0; at + kSightingFields <= all.size(); at += kSightingFields) {
      const int* f = all.data() + at;
      const Place place{f[kChange] != 0, f[kLine], f[kColumn], f[kEndLine], f[kEndColumn]};
      // A record of kind 0 starts a module. Its kName field is a flag and no index into names, so
      // it must be handled before the index is checked below.
      if (f[kWhat] == 0) {
        modules_.push_back(Module{f[kModule], f[kName] != 0, place, {}});
        continue;
      }
      static const SightingKind kKinds[] = {SightingKind::module_name, SightingKind::module_definition,
                                            SightingKind::identifier, SightingKind::macro_definition};
      // The kind and the name index come from another process, so both are checked before they
      // index an array.
      if (f[kWhat] < 1 || f[kWhat] > 4 || f[kName] < 0 || static_cast<size_t>(f[kName]) >= names->size() ||
          !(*names)[static_cast<size_t>(f[kName])].is_string())
        continue;
      const SightingKind kind = kKinds[f[kWhat] - 1];
      Sighting x{kind, (*names)[static_cast<size_t>(f[kName])].get<std::string>(), f[kModule], place};
      if (x.name.empty()) continue;
      // A module takes its name from the first definition recorded while it is the latest module.
      // This relies on the records coming in source order.
      if (kind == SightingKind::module_definition && !modules_.empty() && modules_.back().number == x.module &&
          modules_.back().name.empty())
        modules_.back().name = x.name;
      add_sighting(std::move(x));
    }
  }
  const auto macros = j.find("macros");
  if (macros != j.end() && macros->is_array()) {
    for (const json& m : *macros) {
      if (!m.is_object()) continue;
      Macro x;
      x.kind = string(m, "kind");
      x.module = integer(m, "module");
      const auto v = m.find("value");
      if (v != m.end() && v->is_number_integer()) {
        x.has_value = true;
        x.value = v->get<long long>();
      }
      // emplace keeps the first macro of a name; a later entry with the same name is dropped.
      macros_.emplace(string(m, "name"), x);
    }
  }
  const auto console = j.find("console");
  if (console != j.end() && console->is_string()) add_console(console->get<std::string>(), "rivizi-pas");
  const auto found = j.find("found");
  if (found != j.end() && found->is_array()) {
    for (const json& f : *found) {
      if (!f.is_object()) continue;
      std::string text = string(f, "text");
      // add_console's texts have lost this prefix too, and add_message recognises a repeat only
      // when the texts are equal.
      if (starts_with(text, "! ")) text.erase(0, 2);
      const Severity s = boolean(f, "warning") ? Severity::warning : Severity::error;
      const std::string name = string(f, "module_name");
      // The place is sought from the most exact to the least: the sightings of the name, the
      // reported line, the start of the module, and at last the first line of the source, so that
      // no message is lost.
      std::vector<Place> places;
      if (!name.empty()) places = places_of_name_message(name, text.find("не определён") != std::string::npos);
      if (places.empty() && integer(f, "line") > 0)
        places.push_back(Place{boolean(f, "change"), integer(f, "line"), 0, integer(f, "line"), 0});
      if (places.empty())
        if (const Module* m = module(integer(f, "module"))) places.push_back(m->start);
      if (places.empty()) places.push_back(Place{false, 1, 0, 1, 0});
      for (const Place& p : places) add_message(s, p, text, "rivizi-pas");
    }
  }
}

// The indexes hold positions and not pointers, because sightings_ may move its elements as it
// grows. For the same reason, pointers handed out by the lookups do not survive a later call of
// this method.
void Analysis::add_sighting(Sighting x) {
  const size_t index = sightings_.size();
  const bool module_name = x.kind == SightingKind::module_name || x.kind == SightingKind::module_definition;
  auto& list = module_name ? by_module_name_[x.name] : by_identifier_[x.name];
  if (module_name && list.empty()) module_names_.push_back(x.name);
  list.push_back(index);
  for (int line = x.place.line; line <= x.place.end_line && line - x.place.line < 50; ++line)
    by_line_[{x.place.change, line}].push_back(index);
  sightings_.push_back(std::move(x));
}

void Analysis::take_document(const json& j) {
  for (auto [key, table] : {std::pair{"defined", &defined_}, std::pair{"cited", &cited_}}) {
    const auto found = j.find(key);
    if (found == j.end() || !found->is_object()) continue;
    for (const auto& [name, modules] : found->items()) {
      if (!modules.is_array()) continue;
      std::vector<int>& list = (*table)[name];
      for (const json& m : modules)
        if (m.is_number_integer()) list.push_back(m.get<int>());
    }
  }
  const auto console = j.find("console");
  if (console != j.end() && console->is_string()) add_console(console->get<std::string>(), "rivizi");
}

// Needs modules_ and cited_ filled; without either run's result it adds nothing. A second call
// would add the same sightings again.
void Analysis::add_documentation_uses(const std::string& source, const std::string* change) {
  read_documentation(false, source);
  if (change != nullptr) read_documentation(true, *change);
}

void Analysis::read_documentation(bool change, const std::string& text) {
  // The modules that begin in this file, in order of their lines.
  std::vector<const Module*> starts;
  for (const Module& m : modules_)
    if (m.start.change == change) starts.push_back(&m);
  // The scan below moves through the starts with a single index and never goes back, so they must
  // be in order of position.
  std::sort(starts.begin(), starts.end(), [](const Module* a, const Module* b) {
    return a->start.line != b->start.line ? a->start.line < b->start.line : a->start.column < b->start.column;
  });
  const auto identifier_byte = [](unsigned char c) { return c >= 0x80 || c == '_' || std::isalnum(c) != 0; };
  size_t next = 0;             // the next module to begin
  const Module* in = nullptr;  // the module whose documentation is read; nullptr outside one
  bool bar = false;            // between "|" and "|"
  int line = 1;
  for (size_t at = 0, end; at <= text.size(); at = end + 1, ++line) {
    end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string_view l(text.data() + at, end - at);
    int column = 0;  // in characters
    for (size_t k = 0; k < l.size();) {
      while (next < starts.size() && (starts[next]->start.line < line ||
                                      (starts[next]->start.line == line && starts[next]->start.column <= column))) {
        in = starts[next++];
        bar = false;
      }
      const unsigned char c = static_cast<unsigned char>(l[k]);
      if (in != nullptr && c == '@' && k + 1 < l.size()) {
        const char code = l[k + 1];
        // Definitions and code end the documentation; "@@" is an "@".
        const std::string_view rest = l.substr(k);
        // A module name counts as a definition only when "@>=" follows on the same line; "@<Foo@>"
        // alone is a mention, and the documentation goes on.
        if (std::strchr("dDpP", code) != nullptr ||
            ((code == '<' || code == '(') && rest.find("@>=") != std::string_view::npos))
          in = nullptr;
        k += 2;
        column += 2;
        continue;
      }
      if (in != nullptr && c == '|') bar = !bar;
      if (in != nullptr && bar && identifier_byte(c) && std::isdigit(c) == 0) {
        size_t e = k;
        int characters = 0;
        for (; e < l.size() && identifier_byte(static_cast<unsigned char>(l[e])); ++e)
          if ((static_cast<unsigned char>(l[e]) & 0xC0) != 0x80) ++characters;
        const std::string name(l.substr(k, e - k));
        const auto cited = cited_.find(name);
        // Only a word that the document's result lists as cited in this module becomes a sighting;
        // other words between bars are skipped.
        if (cited != cited_.end() && std::find(cited->second.begin(), cited->second.end(), in->number) != cited->second.end())
          add_sighting(Sighting{SightingKind::identifier, name, in->number, Place{change, line, column, line, column + characters}});
        k = e;
        column += characters;
        continue;
      }
      if ((c & 0xC0) != 0x80) ++column;
      ++k;
    }
    if (end == text.size()) break;
  }
}

// A message without a place is shown at the sightings of the module name it mentions, once for
// each, or at the first line of the source when there are none.
void Analysis::add_console(const std::string& console, const char* from) {
  for (const ConsoleMessage& m : parse_console(console)) {
    const Severity s = m.warning ? Severity::warning : Severity::error;
    if (m.located) {
      add_message(s, Place{m.change, m.line, m.column, m.line, m.column}, m.text, from);
      continue;
    }
    std::vector<Place> places;
    if (!m.module_name.empty())
      places = places_of_name_message(m.module_name, m.text.find("не определён") != std::string::npos);
    if (places.empty()) places.push_back(Place{false, 1, 0, 1, 0});
    for (const Place& p : places) add_message(s, p, m.text, from);
  }
}

void Analysis::add_message(Severity s, Place p, std::string text, const char* from) {
  // Both programs read the source alike and say many of the same things:
  // each is shown once, as rivizi's when rivizi says it too.
  for (Message& m : messages_)
    if (m.place.change == p.change && m.place.line == p.line && m.place.column == p.column && m.text == text) {
      // Only the origin changes; the severity and the end of the place stay those of the first
      // report.
      if (std::string_view(from) == "rivizi") m.from = from;
      return;
    }
  messages_.push_back(Message{s, p, std::move(text), from});
}

// A name that is not defined is reported where it is used, and one that is not used where it is
// defined; about_uses picks between the two.
std::vector<Place> Analysis::places_of_name_message(const std::string& name, bool about_uses) const {
  std::vector<Place> out;
  for (const Sighting* s : module_name_sightings(name))
    if ((s->kind == SightingKind::module_name) == about_uses) out.push_back(s->place);
  return out;
}

const Sighting* Analysis::at(bool change, int line, int column) const {
  const auto it = by_line_.find({change, line});
  if (it == by_line_.end()) return nullptr;
  for (size_t k : it->second) {
    const Place& p = sightings_[k].place;
    const bool after_start = line > p.line || column >= p.column;
    // The end column is included, so a cursor just behind a name still finds it: a name at columns
    // 4 to 6 has end column 7, and 7 matches. Where two sightings touch or overlap, the one
    // recorded first is returned.
    const bool before_end = line < p.end_line || column <= p.end_column;
    if (after_start && before_end) return &sightings_[k];
  }
  return nullptr;
}

std::vector<const Sighting*> Analysis::sightings_in(const Index& index, const std::string& name) const {
  std::vector<const Sighting*> out;
  const auto it = index.find(name);
  if (it != index.end())
    for (size_t k : it->second) out.push_back(&sightings_[k]);
  return out;
}

std::vector<const Sighting*> Analysis::module_name_sightings(const std::string& name) const {
  return sightings_in(by_module_name_, name);
}

std::vector<const Sighting*> Analysis::identifier_sightings(const std::string& name) const {
  return sightings_in(by_identifier_, name);
}

const Macro* Analysis::macro(const std::string& name) const {
  const auto it = macros_.find(name);
  return it == macros_.end() ? nullptr : &it->second;
}

const Module* Analysis::module(int number) const {
  // The binary search needs modules_ in ascending order of number, which is the order take_program
  // received them in; nothing sorts them here.
  const auto it = std::lower_bound(modules_.begin(), modules_.end(), number,
                                   [](const Module& m, int n) { return m.number < n; });
  return it != modules_.end() && it->number == number ? &*it : nullptr;
}

std::vector<int> Analysis::defining_modules(const std::string& identifier) const {
  const auto it = defined_.find(identifier);
  return it == defined_.end() ? std::vector<int>{} : it->second;
}

std::vector<int> Analysis::modules_defining(const std::string& module_name) const {
  std::vector<int> out;
  // One name may be defined in several modules. They are listed in the order of their sightings,
  // and a module that defines the name twice appears twice.
  for (const Sighting* s : module_name_sightings(module_name))
    if (s->kind == SightingKind::module_definition) out.push_back(s->module);
  return out;
}

}  // namespace lsp
