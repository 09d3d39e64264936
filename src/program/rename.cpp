// The names the program is written with.  An underscore separates words in
// this format and is no part of the Pascal name, so it goes (unless kept);
// an identifier with Cyrillic letters is written in Latin letters (unless
// kept), and when its new name is the name of another identifier of the
// program or a reserved word, as Pascal compares names (without regard to
// case), it gets the first number from 1 that makes it new.  Identifiers
// that are one name for Pascal (differing in case only) get one new name.
#include <iterator>
#include <unordered_map>
#include <unordered_set>

#include "program/program.h"

namespace program {
namespace {

// Reserved words of Free Pascal in all its modes, of Turbo Pascal and of
// standard Pascal.
constexpr const char* kReserved[] = {
    "absolute", "and", "array", "as", "asm", "begin", "case", "class", "const", "constructor",
    "destructor", "dispinterface", "div", "do", "downto", "else", "end", "except", "exports",
    "file", "finalization", "finally", "for", "function", "goto", "if", "implementation", "in",
    "inherited", "initialization", "inline", "interface", "is", "label", "library", "mod", "nil",
    "not", "object", "of", "on", "operator", "or", "otherwise", "out", "packed", "procedure",
    "program", "property", "raise", "record", "reintroduce", "repeat", "resourcestring", "self",
    "set", "shl", "shr", "string", "then", "threadvar", "to", "try", "type", "unit", "until",
    "uses", "var", "while", "with", "xor",
};

// Pascal's view of a name: letters in lower case, Russian ones too.
std::string pascal_key(std::string_view s) {
  std::string k(s);
  for (char& ch : k) {
    auto b = static_cast<unsigned char>(ch);
    if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b + 32);
    else if (b >= 0x80 && b <= 0x8F) b = static_cast<unsigned char>(b + 0x20);  // А..П
    else if (b >= 0x90 && b <= 0x9F) b = static_cast<unsigned char>(b + 0x50);  // Р..Я
    else if (b == 0xF0) b = 0xF1;                                               // Ё
    ch = static_cast<char>(b);
  }
  return k;
}

bool has_high(std::string_view s) {
  for (char ch : s)
    if (static_cast<unsigned char>(ch) >= 0x80) return true;
  return false;
}

bool is_reserved(const std::string& pascal_name) {
  static const std::unordered_set<std::string> words(std::begin(kReserved), std::end(kReserved));
  return words.count(pascal_name) != 0;
}

}  // namespace

Renaming rename(const Collection& c, const std::vector<Token>& program, const Options& o, Diagnostics& d) {
  Renaming r;
  r.spelling.resize(c.names.size());
  std::vector<bool> seen(c.names.size(), false);
  std::vector<int> order;  // identifiers of the program, in order of appearance
  for (const Token& t : program) {
    if (t.kind != Kind::identifier || seen[t.value]) continue;
    seen[t.value] = true;
    order.push_back(static_cast<int>(t.value));
  }
  auto place_of = [&](int id) { return static_cast<size_t>(id) < c.name_place.size() ? c.name_place[static_cast<size_t>(id)] : Place{}; };
  std::vector<std::string> plain(c.names.size());
  for (int id : order) {
    std::string s = c.names[static_cast<size_t>(id)];
    if (!o.keep_underscores) std::erase(s, '_');
    if (s.empty()) s = c.names[static_cast<size_t>(id)];
    plain[static_cast<size_t>(id)] = std::move(s);
  }
  // A new name for a Cyrillic identifier, and for a Latin one that became
  // a reserved word when its underscores went.
  auto renamed = [&](int id) {
    const std::string& s = plain[static_cast<size_t>(id)];
    if (has_high(s)) return !o.keep_cyrillic;
    return s != c.names[static_cast<size_t>(id)] && is_reserved(pascal_key(s));
  };
  // Every name that stays as it is, and the reserved words, are taken.
  // Latin names that differ only in their underscores become one name:
  // the second is warned about.
  std::unordered_set<std::string> taken;
  for (const char* w : kReserved) taken.insert(w);
  std::unordered_map<std::string, int> kept_as;  // Pascal name -> the identifier that has it
  for (int id : order) {
    if (renamed(id)) continue;
    const std::string& s = plain[static_cast<size_t>(id)];
    r.spelling[static_cast<size_t>(id)] = s;
    taken.insert(pascal_key(s));
    if (has_high(s)) continue;
    const auto [first, fresh] = kept_as.try_emplace(pascal_key(s), id);
    if (!fresh && pascal_key(c.names[static_cast<size_t>(first->second)]) != pascal_key(c.names[static_cast<size_t>(id)])) {
      Diagnostic x;
      x.warning = true;
      x.text = "! Без знаков подчёркивания имена совпадают: ";
      x.name = c.names[static_cast<size_t>(id)] + ", " + c.names[static_cast<size_t>(first->second)];
      x.at(place_of(id));
      d.push_back(x);
    }
  }
  std::unordered_map<std::string, std::string> suffix_of;  // Pascal name -> its suffix
  std::unordered_set<std::string> reported;
  for (int id : order) {
    if (!renamed(id)) continue;
    const std::string& s = plain[static_cast<size_t>(id)];
    std::string latin = has_high(s) ? transliterate(s) : s;
    if (latin.empty()) {
      if (reported.insert(s).second) {
        Diagnostic x;
        x.text = "! Имя нельзя записать латиницей: ";
        x.name = c.names[static_cast<size_t>(id)];
        x.at(place_of(id));
        d.push_back(x);
      }
      latin.assign(1, 'x');
    }
    const std::string key = pascal_key(s);
    auto found = suffix_of.find(key);
    if (found == suffix_of.end()) {
      std::string suffix;
      const std::string base = pascal_key(latin);
      for (int n = 1; taken.count(base + suffix) != 0; ++n) suffix = std::to_string(n);
      taken.insert(base + suffix);
      found = suffix_of.emplace(key, suffix).first;
    }
    r.spelling[static_cast<size_t>(id)] = latin + found->second;
    r.listed.emplace_back(c.names[static_cast<size_t>(id)], r.spelling[static_cast<size_t>(id)]);
  }
  return r;
}

}  // namespace program
