// The frame of the document: the limbo with its definitions and title, the
// modules with their heads, parts and footnotes, the list of changed
// modules, the index and the list of module names.  The running text inside
// is the renderer's.
#include "html/page.h"

#include <algorithm>
#include <vector>

#include "html/footnotes.h"
#include "html/links.h"
#include "html/outline.h"
#include "html/renderer.h"
#include "html/style.h"
#include "html/touching.h"

namespace html {
namespace {

Action action_of(const Token& t) {
  if (t.kind != TokenKind::control || !t.text_rule) return Action::symbol;
  return t.text_rule->action;
}

// A paragraph of documentation, opened when something is written into it.
// What the text asks of the paragraph itself ("\\hang") becomes its class.
class Paragraph {
 public:
  Paragraph(std::string& out, Renderer& renderer) : out_(out), renderer_(renderer) {}
  ~Paragraph() { close(); }
  void open(std::string_view prefix = {}) {
    if (open_) return;
    renderer_.take_paragraph_class();
    at_ = out_.size();
    out_ += "<p>";
    out_ += prefix;
    start_ = out_.size();
    open_ = true;
  }
  // An empty paragraph is taken back.
  void close() {
    if (!open_) return;
    open_ = false;
    const std::string_view kind = renderer_.take_paragraph_class();
    while (out_.size() > start_ && out_.back() == ' ') out_.pop_back();
    if (out_.size() == start_ && out_.ends_with("<p>")) {
      out_.resize(out_.size() - 3);
      closers_.clear();
      return;
    }
    closers_.close(out_);
    keep_touching_text(out_, start_);
    out_ += "</p>\n";
    if (!kind.empty()) out_.insert(at_ + 2, " class=\"" + std::string(kind) + "\"");
  }
  bool is_open() const { return open_; }
  bool is_empty() const { return out_.size() == start_; }
  Closers& closers() { return closers_; }

 private:
  std::string& out_;
  Renderer& renderer_;
  Closers closers_;
  size_t at_ = 0;
  size_t start_ = 0;
  bool open_ = false;
};

// Font switches of an outer level close into closers while it lasts.
class ClosersScope {
 public:
  ClosersScope(Renderer& r, Closers& closers) : r_(r), saved_(&r.closers()) { r.set_closers(&closers); }
  ~ClosersScope() { r_.set_closers(saved_); }

 private:
  Renderer& r_;
  Closers* saved_;
};

// Writes the page through a buffer of its own, a piece at a time, with its
// links resolved.
class Assembly {
 public:
  Assembly(PageSink& sink, const ModuleAnchors& anchors, size_t page_size) : sink_(sink), anchors_(anchors) {
    buffer_.reserve(page_size < kChunk ? page_size : kChunk + 4096);
  }
  ~Assembly() { flush(); }
  void text(std::string_view html) {
    buffer_ += html;
    if (buffer_.size() >= kChunk) flush();
  }
  // html with link markers, in pieces of about a chunk
  void linked(std::string_view html) {
    while (!html.empty()) {
      size_t n = html.size() <= kChunk ? html.size() : html.find('\n', kChunk);
      if (n == std::string_view::npos) n = html.size();
      append_resolved(buffer_, html.substr(0, n), anchors_);
      html.remove_prefix(n);
      if (buffer_.size() >= kChunk) flush();
    }
  }
  void flush() {
    if (!buffer_.empty()) sink_.write(buffer_);
    buffer_.clear();
  }

 private:
  static constexpr size_t kChunk = 1 << 16;
  PageSink& sink_;
  const ModuleAnchors& anchors_;
  std::string buffer_;
};

class PageBuilder {
 public:
  static constexpr size_t kLargeDocument = size_t{1} << 20;

  PageBuilder(std::string_view text, const PageOptions& options, PageReport& report)
      : text_(text),
        options_(options),
        report_(report),
        vocabulary_(Vocabulary::standard()),
        in_(text, vocabulary_, macros_, options.expansion_allowance + 4 * text.size()),
        renderer_(in_, vocabulary_, macros_) {
    // memory reserved but not yet written costs nothing, while growing a
    // large string copies it again and again; a small page grows as it goes
    if (text.size() >= kLargeDocument) {
      body_.reserve(text.size() * 2);
      index_.reserve(text.size() / 2);
      names_.reserve(text.size() / 8);
    }
    renderer_.set_report(&report_.unknown);
  }

  // Writes the page: its body is kept until the end of the document, when
  // its beginning (the contents, the links of the header) is known.
  void build(PageSink& sink);

 private:
  std::string_view text_;
  const PageOptions& options_;
  PageReport& report_;
  const Vocabulary& vocabulary_;
  MacroTable macros_;
  TokenStream in_;
  Renderer renderer_;
  Outline outline_;

  std::string title_;  // html
  std::string limbo_;  // html of the limbo's text
  std::string top_, bottom_;  // html of the title page, of what follows the contents
  std::string body_;   // the html of the modules, with link markers
  std::string changes_;
  std::string index_;
  std::string names_;
  // the end of the last box of definitions in body_, which a definition
  // right after it joins
  size_t definitions_end_ = std::string::npos;
  // the letters the index's entries stand under, in order
  std::vector<std::string> index_letters_;
  std::string last_letter_;

  void limbo();
  bool redefined_head(const Token& name, ModuleHead& head, std::string& title);
  void module(const Token& name, bool starred);
  void note_unknown_again(std::string_view html, int module);
  void module_parts(std::string& out, Paragraph& p, bool limbo = false);
  void code_part(std::string& out);
  void footnote(std::string& out, bool uses, std::string_view element);
  void changed_modules();
  void index();
  void module_names();
  void begin(Assembly& page);
  void end(Assembly& page);
};

// The text before the first module: its definitions are kept and its
// set-up has nothing to show; what text it has (a title page, an
// introduction) stands at the top of the page.
void PageBuilder::limbo() {
  {
    Paragraph p(limbo_, renderer_);
    module_parts(limbo_, p, true);
    p.close();
    renderer_.set_closers(nullptr);
    limbo_ += renderer_.take_notes();
  }
  if (limbo_.find_first_not_of(" \n") == std::string::npos) limbo_.clear();
  if (const MacroTable::Entry* body = macros_.find("title")) {
    std::string title;
    renderer_.render_tokens(title, (*body)->body, Context{});
    title_ = title;
  }
  // the title page and what follows the contents, as the limbo defines them
  if (const MacroTable::Entry* body = macros_.find("topofcontents")) renderer_.render_tokens(top_, (*body)->body, Context{});
  if (const MacroTable::Entry* body = macros_.find("botofcontents")) renderer_.render_tokens(bottom_, (*body)->body, Context{});
}

// A module's head read by the document's own definition of the macro that
// begins it ("\def\N#1. \[#2]#3.{...}", a part number taken out of each
// title): the first argument is the module's number, the others make the
// title in their order, a number among them followed by a period ("3.
// Input").  False, nothing read, when the head does not match.
bool PageBuilder::redefined_head(const Token& name, ModuleHead& head, std::string& title) {
  if (name.expanded) return false;  // in a macro, the name means the program's macro
  const MacroTable::Entry* entry = macros_.find(name.text);
  if (!entry) return false;
  const Macro& macro = **entry;
  TokenStream::Arguments arguments;
  if (!in_.match(macro, arguments)) return false;
  bool first = true;
  for (const Token& p : macro.parameters) {
    if (p.kind != TokenKind::parameter) continue;
    const std::vector<Token>& a = arguments[p.text[0] - '0'];
    if (first) {
      first = false;
      for (const Token& t : a) {
        if (t.kind == TokenKind::run && head.digits.empty()) head.digits = t.text;
        if (t.is_control("*")) head.changed = true;
      }
      head.number = Renderer::parse_number(head.digits);
      continue;
    }
    std::string part;
    renderer_.render_tokens(part, a, Context{});
    const size_t from = part.find_first_not_of(' ');
    if (from == std::string::npos) continue;
    part = part.substr(from, part.find_last_not_of(' ') + 1 - from);
    if (!title.empty()) title += ' ';
    title += part;
    if (Renderer::parse_number(part) > 0) title += '.';
  }
  return true;
}

// The control sequences the html shows as unknown, counted once more (the
// html shows again).
void PageBuilder::note_unknown_again(std::string_view html, int module) {
  static constexpr std::string_view kOpen = "<span class=\"cs\">\\";
  for (size_t at = html.find(kOpen); at != std::string_view::npos; at = html.find(kOpen, at)) {
    at += kOpen.size();
    const size_t end = html.find("</span>", at);
    if (end == std::string_view::npos) break;
    std::string name = strip_tags(html.substr(at, end - at));
    report_.unknown.note(name, module);
  }
}

void PageBuilder::module(const Token& name, bool starred) {
  ModuleHead h;
  std::string title;
  const bool redefined = redefined_head(name, h, title);
  if (!redefined) h = read_module_head(in_);
  const std::string_view digits = h.digits;
  const int number = h.number;
  const bool anchored = number > 0 && outline_.anchors.add(number);
  ++report_.modules;
  renderer_.set_module(number);

  std::string& out = body_;
  out += starred ? "<section class=\"module starred\"" : "<section class=\"module\"";
  if (anchored) out += " id=\"m" + std::to_string(number) + "\"";
  out += ">\n";
  std::string head;
  if (number > 0) append_module_link_open(head, number);
  head += "<span class=\"num\">";
  append_escaped(head, digits);
  head += ".</span>";
  if (number > 0) append_module_link_close(head, number);
  if (h.changed) head += "<span class=\"chg\" title=\"Раздел изменён\">*</span>";

  Paragraph p(out, renderer_);
  if (starred) {
    if (!redefined) title = read_module_title(in_, renderer_, p.closers());
    keep_touching_text(title, 0);
    out += "<h2 class=\"title\">" + head + " " + title + "</h2>\n";
    append_contents_item(outline_.contents, h, title);
    note_unknown_again(title, number);  // shown twice, counted twice
  } else {
    p.open(head + " ");
  }
  module_parts(out, p);
  p.close();
  renderer_.set_closers(nullptr);
  out += renderer_.take_notes();
  out += "</section>\n";
}

// Documentation, definitions and code, footnotes: up to "\fi" or whatever
// begins something else.
void PageBuilder::module_parts(std::string& out, Paragraph& p, bool limbo) {
  Context ctx;
  renderer_.set_closers(&p.closers());
  for (;;) {
    const Token& t = in_.peek();
    if (t.kind == TokenKind::end) return;
    if (limbo && t.kind == TokenKind::control && t.text_rule && is_frame(t.text_rule->action)) return;
    if (t.kind == TokenKind::paragraph) {
      in_.skip();
      p.close();
      continue;
    }
    if (t.kind == TokenKind::space && (!p.is_open() || p.is_empty())) {
      in_.skip();
      continue;
    }
    switch (action_of(t)) {
      case Action::module_head:
      case Action::starred_head:
      case Action::changed_list:
      case Action::index_begin:
      case Action::index_end:
      case Action::list_end:
        return;
      case Action::module_end:
        in_.skip();
        return;
      case Action::code_begin:
        in_.skip();
        p.close();
        code_part(out);
        continue;
      case Action::code_end:
      case Action::paragraph:
        in_.skip();
        p.close();
        continue;
      case Action::skip:
        in_.skip();
        continue;
      case Action::other_defs:
      case Action::uses: {
        bool uses = action_of(in_.next()) == Action::uses;
        p.close();
        footnote(out, uses, "p");
        continue;
      }
      default:
        break;
    }
    p.open();
    if (t.kind == TokenKind::run || t.kind == TokenKind::space) {  // most of the documentation
      renderer_.prose(out);
      continue;
    }
    if (!renderer_.item(out, ctx)) {  // a token no part of the page takes
      Token stray = in_.next();
      out += "<span class=\"cs\">\\";
      append_escaped(out, stray.text);
      out += "</span>";
    }
  }
}

void PageBuilder::code_part(std::string& out) {
  CodeLayout layout;
  Closers closers;
  Closers* outer_closers = &renderer_.closers();
  const Action first = action_of(in_.peek());
  const bool definition = first == Action::macro_sign || first == Action::format_sign;
  renderer_.set_layout(&layout);
  renderer_.set_closers(&closers);
  Context ctx;
  ctx.pascal = true;
  for (;;) {
    const Token& t = in_.peek();
    if (t.kind == TokenKind::math_shift) {
      in_.skip();
      ctx.math = !ctx.math;
      continue;
    }
    if (action_of(t) == Action::code_end) {
      in_.skip();
      break;
    }
    if (!renderer_.item(layout.line(), ctx)) break;
  }
  closers.close(layout.line());
  renderer_.set_closers(outer_closers);
  renderer_.set_layout(nullptr);
  // a definition right after another goes into the same box
  const bool joins = definition && definitions_end_ == out.size() && out.ends_with("</div>\n");
  if (joins) out.resize(out.size() - 7);
  const size_t box = out.size();
  layout.finish(out);
  if (joins && out.compare(box, 19, "<div class=\"code\">\n") == 0) out.erase(box, 19);
  definitions_end_ = definition ? out.size() : std::string::npos;
}

// "\A..." or "\U...": the other modules that define the name, or those that
// use it.
void PageBuilder::footnote(std::string& out, bool uses, std::string_view element) {
  std::vector<ModuleRef> refs = renderer_.module_refs();
  out += "<";
  out += element;
  out += " class=\"fn\">";
  out += footnote_words(uses ? Footnote::uses : Footnote::other_definitions, refs.size());
  out += ' ';
  Renderer::append_refs(out, refs);
  out += ".</";
  out += element;
  out += ">\n";
}

void PageBuilder::changed_modules() {
  std::vector<ModuleRef> refs = renderer_.module_refs();
  changes_ += "<p id=\"changes\" class=\"changes\">";
  changes_ += footnote_words(Footnote::changed, refs.size());
  changes_ += ' ';
  Renderer::append_refs(changes_, refs);
  changes_ += ".</p>\n";
}

// The letter an index entry stands under: its first character shown, a
// capital; "#" for anything but a letter.
std::string heading_letter(std::string_view key_html) {
  const std::string text = strip_tags(key_html);
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\'' || text[i] == '"')) ++i;
  if (i >= text.size()) return "#";
  const unsigned char c = static_cast<unsigned char>(text[i]);
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return std::string(1, static_cast<char>(c & ~0x20));
  if (i + 1 < text.size()) {
    const unsigned char d = static_cast<unsigned char>(text[i + 1]);
    if (c == 0xD0 && d >= 0x90 && d <= 0xAF) return text.substr(i, 2);                     // А..Я
    if (c == 0xD0 && d >= 0xB0 && d <= 0xBF) return {'\xD0', static_cast<char>(d - 0x20)};  // а..п
    if (c == 0xD1 && d >= 0x80 && d <= 0x8F) return {'\xD0', static_cast<char>(d + 0x20)};  // р..я
    if ((c == 0xD1 && d == 0x91) || (c == 0xD0 && d == 0x81)) return "\u0401";           // ё, Ё
  }
  return "#";
}

// The index: "\:" entries up to "\fin", which begins the module names.
void PageBuilder::index() {
  outline_.has_index = true;
  Context ctx;
  Closers closers;
  ClosersScope scope(renderer_, closers);
  for (;;) {
    const Token& t = in_.peek();
    Action a = action_of(t);
    if (t.kind == TokenKind::end || a == Action::module_head || a == Action::starred_head ||
        a == Action::changed_list || a == Action::index_begin || a == Action::list_end)
      return;
    if (a == Action::index_end) return;  // the module names follow
    in_.skip();
    if (a != Action::entry) continue;  // anything between entries is dropped
    // the sort key given apart ("\9{key}{shown}") says where the entry stands
    std::string sort_key;
    if (in_.peek().is_control("9")) {
      in_.skip();
      renderer_.item(sort_key, ctx);
    }
    std::string key;
    for (;;) {
      const Token& n = in_.peek();
      if (n.is_char(',') || n.is_char('.') || n.kind == TokenKind::paragraph) break;
      if (!renderer_.item(key, ctx)) break;
    }
    closers.close(key);
    // the entries of a new letter begin; an entry under no letter (a
    // sub-entry, a symbol) after the first letter stays in its group, and
    // a letter met before never begins another
    const std::string letter = heading_letter(sort_key.empty() ? key : sort_key);
    const bool known = std::find(index_letters_.begin(), index_letters_.end(), letter) != index_letters_.end();
    if (letter != last_letter_ && !known && (letter != "#" || index_letters_.empty())) {
      last_letter_ = letter;
      index_letters_.push_back(letter);
      index_ += "</ul>\n<h3 class=\"letter\" id=\"ix" + std::to_string(index_letters_.size()) + "\">";
      index_ += letter;
      index_ += "</h3>\n<ul>\n";
    }
    index_ += "<li><span class=\"key\">";
    index_ += key;
    index_ += "</span> ";
    Renderer::append_refs(index_, renderer_.module_refs(), ", ");
    index_ += "</li>\n";
  }
}

// The module names: "\:" entries, each a name and its uses, up to "\con".
void PageBuilder::module_names() {
  outline_.has_names = true;
  Context ctx;
  Closers closers;
  ClosersScope scope(renderer_, closers);
  bool in_entry = false;
  for (;;) {
    const Token& t = in_.peek();
    Action a = action_of(t);
    if (t.kind == TokenKind::end || a == Action::module_head || a == Action::starred_head ||
        a == Action::changed_list || a == Action::index_begin || a == Action::index_end)
      break;
    if (a == Action::list_end) {
      in_.skip();
      break;
    }
    if (a == Action::entry) {
      in_.skip();
      if (in_entry) {
        closers.close(names_);
        names_ += "</li>\n";
      }
      names_ += "<li>";
      in_entry = true;
      continue;
    }
    if (a == Action::uses || a == Action::other_defs) {
      in_.skip();
      if (!in_entry) names_ += "<li>";
      in_entry = true;
      closers.close(names_);
      footnote(names_, a == Action::uses, "span");
      continue;
    }
    if (!in_entry) {
      in_.skip();
      continue;
    }
    if (!renderer_.item(names_, ctx)) in_.skip();
  }
  if (in_entry) {
    closers.close(names_);
    names_ += "</li>\n";
  }
}

void PageBuilder::build(PageSink& sink) {
  limbo();
  for (;;) {
    const Token& t = in_.peek();
    if (t.kind == TokenKind::end) break;
    switch (action_of(t)) {
      case Action::module_head:
      case Action::starred_head: {
        const Token name = in_.next();
        module(name, action_of(name) == Action::starred_head);
        break;
      }
      case Action::changed_list:
        in_.skip();
        changed_modules();
        break;
      case Action::index_begin:
        in_.skip();
        renderer_.set_module(-1);
        index();
        break;
      case Action::index_end:
        in_.skip();
        renderer_.set_module(-1);
        module_names();
        break;
      case Action::list_end:
        in_.skip();
        break;
      default: {
        // text outside any module
        // (module_parts takes every token but those handled above)
        std::string loose;
        {
          Paragraph p(loose, renderer_);
          module_parts(loose, p);
        }
        renderer_.set_closers(nullptr);
        if (loose.find_first_not_of(" \n") != std::string::npos) {
          body_ += "<section class=\"loose\">\n" + loose + "</section>\n";
        }
        break;
      }
    }
  }
  report_.cut = in_.exhausted();
  Assembly page(sink, outline_.anchors, body_.size() + index_.size() + names_.size() + 16384);
  begin(page);
  page.linked(body_);
  if (report_.cut)
    page.text("<p class=\"cut\">Страница обрывается здесь: макросы документа раскрываются слишком долго.</p>\n");
  end(page);
}

// The page up to its body.
void PageBuilder::begin(Assembly& page) {
  const Outline& guess = outline_;
  // the title may name a module: its links are resolved before its text is
  // taken for the window's title and the running heads
  std::string title;
  append_resolved(title, title_, outline_.anchors);
  title_ = std::move(title);
  std::string title_text = title_.empty() ? std::string() : strip_tags(title_);
  if (title_text.find_first_not_of(' ') == std::string::npos) {
    title_.clear();
    append_escaped(title_, options_.fallback_title);
    title_text = title_;
  }
  page.text(renderer_.cyrillic_letters() >= renderer_.latin_letters() ? "<!DOCTYPE html>\n<html lang=\"ru\">\n" : "<!DOCTYPE html>\n<html lang=\"en\">\n");
  page.text("<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>");
  page.text(title_text);
  page.text("</title>\n<style>\n");
  page.text(page_style());
  // the title in the running heads of printed pages
  std::string head = "@media print { @page { @top-center { content: \"";
  for (char c : title_text) {
    if (c == '"') head += "\\22 ";
    else if (c == '\\') head += "\\5C ";
    else if (c == '<') head += "\\3C ";
    else head += c;
  }
  head += "\"; font-size: 9pt; color: #555; } } }\n";
  page.text(head);
  page.text("</style>\n</head>\n<body>\n<header class=\"top\">\n<h1>");
  page.text(title_);
  page.text("</h1>\n<nav>");
  if (!guess.contents.empty()) page.text("<a href=\"#contents\">Содержание</a>");
  if (guess.has_index) page.text("<a href=\"#index\">Указатель</a>");
  if (guess.has_names) page.text("<a href=\"#names\">Имена разделов</a>");
  page.text("</nav>\n</header>\n");
  auto block = [&](std::string_view html, std::string_view open) {
    if (strip_tags(html).find_first_not_of(" \n\u00A0") == std::string::npos) return;
    page.text(open);
    page.linked(html);
    page.text("\n</section>\n");
  };
  block(top_, "<section class=\"titlepage\">\n");
  if (!guess.contents.empty()) {
    page.text("<nav id=\"contents\" class=\"contents\">\n<h2>Содержание</h2>\n<ol>\n");
    page.linked(guess.contents);
    page.text("</ol>\n</nav>\n");
  }
  block(bottom_, "<section class=\"aftercontents\">\n");
  page.text("<main>\n");
  if (!limbo_.empty()) {
    page.text("<section class=\"limbo\">\n");
    page.linked(limbo_);
    page.text("</section>\n");
  }
}

// The page after its body.
void PageBuilder::end(Assembly& page) {
  const bool has_index = outline_.has_index, has_names = outline_.has_names;
  page.text("</main>\n");
  if (!changes_.empty() || has_index || has_names) {
    page.text("<footer class=\"end\">\n");
    page.linked(changes_);
    if (has_index) {
      page.text("<section id=\"index\" class=\"index\">\n<h2>Указатель</h2>\n"
                "<p class=\"note\">Подчёркнуты номера разделов, где имя определено.</p>\n");
      if (index_letters_.size() > 1) {  // a bar to jump to a letter
        std::string bar = "<nav class=\"letters\">";
        for (size_t i = 0; i < index_letters_.size(); ++i)
          bar += "<a href=\"#ix" + std::to_string(i + 1) + "\">" + index_letters_[i] + "</a>";
        page.text(bar + "</nav>\n");
      }
      page.text("<ul>\n");
      page.linked(index_);
      page.text("</ul>\n</section>\n");
    }
    if (has_names) {
      page.text("<section id=\"names\" class=\"names\">\n<h2>Имена разделов</h2>\n<ul>\n");
      page.linked(names_);
      page.text("</ul>\n</section>\n");
    }
    page.text("</footer>\n");
  }
  page.text("</body>\n</html>\n");
}

}  // namespace

PageReport write_page(std::string_view text, const PageOptions& options, PageSink& sink) {
  PageReport report;
  PageBuilder builder(text, options, report);
  builder.build(sink);
  return report;
}

std::string render_page(std::string_view text, const PageOptions& options, PageReport* report) {
  struct StringSink : PageSink {
    std::string page;
    void write(std::string_view html) override { page += html; }
  } sink;
  PageReport r = write_page(text, options, sink);
  if (report) *report = std::move(r);
  return std::move(sink.page);
}

}  // namespace html
