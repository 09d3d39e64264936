// Shared harness for the Pascal typesetting tests: a fresh set of tables, a
// temporary source file fed through the line reader, readable dumps of texts
// and scraps, and a temporary document whose text (written lines plus the
// line still in the output buffer) can be compared as a string.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "support/fresh_state.h"
#include "input/input.h"
#include "names/names.h"
#include "output/output.h"
#include "phases/phases.h"
#include "scanner/scanner.h"
#include "support/cp866.h"
#include "translate/translate.h"

namespace translate_harness {

inline FILE_NAME file_name(const std::string& path) {
  FILE_NAME f{};
  f.LEN = static_cast<int>(path.size());
  std::memcpy(f.TEXT, path.c_str(), path.size() + 1);
  return f;
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Readable form of one text: characters as themselves, a marked character
// as "<m>" and its byte, formatting tokens by short names, names as
// <id:..>, <res:..>, <mod:..>, and referenced texts expanded in place
// between "[" and "]" (inner texts between "i[" and "]").
inline std::string dump_text(int p) {
  static const char* const FMT_NAMES[] = {"<bin>", "<rel>", "<op>", "<BC>", "<C>",  "<I>", "<O>",
                                          "<opt>", "<B>",   "<BS>", "<F>",  "<BF>", "<end>"};
  std::string out;
  for (int k = TOK_START[p]; k < TOK_START[p + 1]; ++k) {
    int t = TOK_MEM[k];
    if (t == FMT_CYR_MARK) {
      out += "<m>";
      out += static_cast<char>(TOK_MEM[++k]);
    } else if (t >= FMT_MATH_BINARY && t <= FMT_END_TRANSLATION) {
      out += FMT_NAMES[t - FMT_MATH_BINARY];
    } else if (t < 256) {
      out += static_cast<char>(t);
    } else {
      int n = t % 10240;
      auto name = [n] {
        return std::string(reinterpret_cast<const char*>(NAME_BYTES(n)),
                           static_cast<size_t>(NAME_LENGTH(n)));
      };
      switch (t / 10240) {
        case 1: out += "<id:" + name() + ">"; break;
        case 2: out += "<res:" + name() + ">"; break;
        case 3: out += "<mod:" + name() + ">"; break;
        case 4: out += "[" + dump_text(n) + "]"; break;
        case 5: out += "i[" + dump_text(n) + "]"; break;
        default: out += "<?>"; break;
      }
    }
  }
  return out;
}

inline const char* cat_name(int c) {
  static const char* const NAMES[] = {
      "none",  "simple", "math",   "intro", "open",  "begin", "close", "head_start",
      "head_end", "semi", "term",  "stmt",  "cond",  "clause", "colon", "exp",
      "proc",  "case_head", "record", "var", "else",  "case",  "modref"};
  return c >= 0 && c <= CAT_MODULE_REF ? NAMES[c] : "?";
}

// One scrap: its category, and ":" with its translation unless the scrap
// is an empty one (translation 0).
inline std::string dump_scrap(int i) {
  std::string s = cat_name(CAT[i]);
  if (TRANS[i] != 0) s.append(":").append(dump_text(TRANS[i]));
  return s;
}

inline std::vector<std::string> dump_scraps(int from, int to) {
  std::vector<std::string> v;
  for (int i = from; i <= to; ++i) v.push_back(dump_scrap(i));
  return v;
}

class TranslateTest : public ::testing::Test {
 protected:
  std::string dir;

  void SetUp() override {
    CONSOLE_FLUSH();
    char tmpl[] = "/tmp/rivizi_translate_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    START_FROM_SCRATCH(true);
    PHASE_THREE = false;
    INPUT_FROZEN = false;
    INPUT_HAS_ENDED = false;
    CHANGING = false;
    LINE = 0;
    MODULE_COUNT = 0;
    for (bool& c : CHANGED_MODULE) c = false;
    LIMIT = 0;
    LOC = 1;
    BUFFER[0] = ' ';
    NEXT_CONTROL = 0;
    STACK_PTR = 0;
    CUR_STATE.MODE_FIELD = OUTER_MODE;
  }

  void TearDown() override {
    PAV_ABANDON();
    CLOSE_INPUT_FILES();
    INPUT_FROZEN = false;
    CONSOLE_FLUSH();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // The text becomes the source file (one line end added) and the line
  // reader starts on it; the first GET_NEXT reads its first line.
  void source(const std::string& text) {
    std::string path = dir + "/in.qev";
    std::ofstream(path, std::ios::binary) << text << "\n";
    TQEV_FILE = file_name(path);
    FCHANGE_FILE = false;
    RESET_INPUT();
  }

  // Scans the first token of the source and runs the scrap builder once.
  void parse(const std::string& text) {
    source(text);
    NEXT_CONTROL = GET_NEXT();
    PASCAL_PARSE();
  }

  std::vector<std::string> scraps() { return dump_scraps(SCRAP_BASE, SCRAP_PTR); }

  // A text made of the given tokens, frozen; returns its number.
  int text(std::initializer_list<int> toks) {
    for (int t : toks) APP(t);
    FREEZE_TEXT();
    return TEXT_PTR - 1;
  }

  // A name from the name table (found or entered) with the given class.
  int name(const std::string& s, int ilk = ILK_NORMAL) {
    int first = LIMIT + 2;  // beyond the current line
    for (size_t i = 0; i < s.size(); ++i) BUFFER[first + i] = static_cast<ASCII_CODE>(s[i]);
    ID_FIRST = first;
    ID_LOC = first + static_cast<int>(s.size());
    return ID_LOOKUP(ilk);
  }

  // A module name entered (or found) in the module-name tree.
  int module_name(const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) MOD_TEXT[i + 1] = static_cast<ASCII_CODE>(s[i]);
    return MOD_LOOKUP(static_cast<int>(s.size()));
  }

  // The document: created empty, with the given characters already in the
  // output buffer.
  std::string doc_path() const { return dir + "/out.pav"; }
  void start_doc(const std::string& prefix = "") {
    ASSERT_TRUE(PAV_OPEN(file_name(doc_path())));
    OUT_PTR = 0;
    OUT_LINE = 1;
    for (char c : prefix) OUT_CHAR(static_cast<ASCII_CODE>(c));
  }
  // Everything written: the lines of the document and the line being built.
  std::string finish_doc() {
    PAV_CLOSE();
    std::string s = read_file(doc_path());
    for (int k = 1; k <= OUT_PTR; ++k) s += static_cast<char>(OUT_BUF[k]);
    return s;
  }

  // Writes text p as the top-level writer does for a code part (outer mode)
  // or as Pascal text inside documentation (inner mode).
  std::string render(int p, int mode, const std::string& prefix = "") {
    start_doc(prefix);
    STACK_PTR = 0;
    CUR_STATE.MODE_FIELD = OUTER_MODE;
    APP((mode == INNER_MODE ? INNER_TEXT_FLAG : TEXT_FLAG) + p);
    MAKE_OUTPUT();
    return finish_doc();
  }

  // A whole code part: the source is parsed as phase two parses code (a
  // module name met in it becomes a module-reference scrap) and written by
  // FINISH_PASCAL after the given characters.
  std::string code_part(const std::string& src, const std::string& prefix = "\\Y") {
    source(src);
    NEXT_CONTROL = GET_NEXT();
    for (;;) {
      OUTER_PARSE();
      if (NEXT_CONTROL != CODE_MODULE_NAME) break;
      APP(MODULE_FLAG + CUR_MODULE);
      APP_SCRAP(CAT_MODULE_REF);
      NEXT_CONTROL = GET_NEXT();
    }
    start_doc(prefix);
    STACK_PTR = 0;
    CUR_STATE.MODE_FIELD = OUTER_MODE;
    FINISH_PASCAL();
    return finish_doc();
  }

  // Pascal text inside documentation: the source line holds what follows
  // the opening bar.
  std::string inline_pascal(const std::string& src) {
    source(src);
    GET_LINE();
    start_doc();
    STACK_PTR = 0;
    CUR_STATE.MODE_FIELD = OUTER_MODE;
    OUTPUT_PASCAL();
    return finish_doc();
  }

  // Console text printed while f runs (code page 866 bytes).
  template <class F>
  std::string console_of(F f) {
    CONSOLE_FLUSH();
    ::testing::internal::CaptureStdout();
    f();
    CONSOLE_FLUSH();
    return ::testing::internal::GetCapturedStdout();
  }
};

// Inside a death-test statement: send the child's console to a file, which
// the parent reads afterwards.
inline void console_to(const std::string& path) {
  CONSOLE_FLUSH();
  std::fflush(stdout);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::_Exit(99);
  dup2(fileno(f), 1);
}

inline std::string cp(const char* utf8) { return utf8_to_cp866(utf8); }

inline size_t count_of(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

}  // namespace translate_harness
