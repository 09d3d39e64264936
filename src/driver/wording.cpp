// The console's Russian: the classic texts, kept byte for byte on the
// classic code page 866 console, and what a UTF-8 console says instead (the
// typos of the classic texts corrected, every counted noun agreeing with
// its number).
#include <cstring>

#include "driver/driver.h"

namespace {

// Classic text -> corrected text. A text the console is given whole (a
// message, a part of one, a capacity word) is looked up here when the
// console speaks UTF-8.
const struct {
  const char* classic;
  const char* corrected;
} CORRECTED_TEXTS[] = {
    {". (файл имзенений ", ". (файл изменений "},
    {"! Ни где не определён: <", "! Нигде не определён: <"},
    {"! Ни где не используется: <", "! Нигде не используется: <"},
    {"! Строка входного файла слишком длиная", "! Строка входного файла слишком длинная"},
    {"! QEV файл закончился до того, как завершились изменения",
     "! QEV-файл закончился до того, как завершились изменения"},
    {"! Имена разделов не совместимы", "! Имена разделов несовместимы"},
    {"лексем/такстов/кусочков", "лексем/текстов/кусочков"},
};

// The words that follow a number, one row per noun (in the order of
// NOUN_...): the classic console's one form, then the forms that agree
// with 1 (21, 101 ...), with 2 to 4 (22, 103 ...) and with the rest (0,
// 5 to 20, 25, 111 ...).
const struct {
  const char* classic;
  const char* one;
  const char* few;
  const char* many;
} NOUN_FORMS[] = {
    {"имён", "имя", "имени", "имён"},
    {"перекрёстных ссылок", "перекрёстная ссылка", "перекрёстные ссылки", "перекрёстных ссылок"},
    {"байтов", "байт", "байта", "байтов"},
    {"кусочков", "кусочек", "кусочка", "кусочков"},
    {"текстов", "текст", "текста", "текстов"},
    {"лексем", "лексема", "лексемы", "лексем"},
    {"уровней", "уровень", "уровня", "уровней"},
    {"предыдущих строк не соответствуют стокам QEV-файла",
     "предыдущая строка не соответствует строкам QEV-файла",
     "предыдущие строки не соответствуют строкам QEV-файла",
     "предыдущих строк не соответствуют строкам QEV-файла"},
    {"разделов", "раздел", "раздела", "разделов"},
    {"макросов", "макрос", "макроса", "макросов"},
    {"строк программы", "строка программы", "строки программы", "строк программы"},
};
static_assert(sizeof NOUN_FORMS / sizeof NOUN_FORMS[0] == NOUN_COUNT);

}  // namespace

int PLURAL_FORM(long n) {
  if (n < 0) n = -n;
  const long last = n % 10, last_two = n % 100;
  if (last == 1 && last_two != 11) return PLURAL_ONE;
  if (last >= 2 && last <= 4 && (last_two < 12 || last_two > 14)) return PLURAL_FEW;
  return PLURAL_MANY;
}

const char* COUNTED_NOUN(long n, int noun, bool corrected) {
  const auto& forms = NOUN_FORMS[noun];
  if (!corrected) return forms.classic;
  switch (PLURAL_FORM(n)) {
    case PLURAL_ONE: return forms.one;
    case PLURAL_FEW: return forms.few;
    default: return forms.many;
  }
}

const char* CORRECTED_TEXT(const char* classic) {
  for (const auto& t : CORRECTED_TEXTS)
    if (std::strcmp(t.classic, classic) == 0) return t.corrected;
  return classic;
}
