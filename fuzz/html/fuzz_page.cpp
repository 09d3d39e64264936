// libFuzzer target: any bytes as a document must give a whole page, with
// no crash, hang, out-of-bounds access or undefined behaviour, and with
// formulas a browser reads as written (tests/html/mathml_check.h).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "html/document.h"
#include "html/page.h"
#include "mathml_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const html::Text text = html::document_text(std::string_view(reinterpret_cast<const char*>(data), size));
  // A smaller allowance for expansion than the program's: the same bound,
  // reached sooner, so that a macro that blows up costs the campaign
  // little and its time goes to variety (with 64 KB the documents that
  // reached it took three fifths of the renderer's time).
  html::PageOptions options;
  options.expansion_allowance = 1 << 14;
  const std::string page = html::render_page(text, options);
  if (!page.ends_with("</body>\n</html>\n") || page.find('\x01') != std::string::npos) std::abort();
  const std::string fault = html_check::mathml_fault(page);
  if (!fault.empty()) {
    std::fprintf(stderr, "formula: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
