// Error reports, the severity record and the one exit path.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/driver.h"
#include "input/input.h"
#include "names/names.h"
#include "phases/phases.h"
#include "platform/output_file.h"
#include "platform/platform.h"
#include "translate/translate.h"

// The worst outcome so far, which JUMP_OUT uses to choose the verdict and passes on as the exit
// status.
int HISTORY = HIST_CLEAN;

// Raises a clean record only, so a warning after an error does not hide it.
void MARK_WARNING() {
  if (HISTORY == HIST_CLEAN) HISTORY = HIST_WARNING;
}

// Shows the current line broken at LOC: what has been read, then the rest on the next line,
// shifted right. With LOC 4 and LIMIT 10, characters 1 to 4 come first, then four blanks and
// characters 5 to 10.
void ERROR() {
  CONSOLE_TEXT(CHANGING ? ". (файл имзенений " : ". (");
  CONSOLE_TEXT("Строка.");
  CONSOLE_NUMBER(LINE);
  CONSOLE_TEXT(")");
  CONSOLE_NEWLINE();
  // LOC may lie beyond LIMIT; the clamp keeps both loops within the line.
  int L = LOC < LIMIT ? LOC : LIMIT;
  if (L < 0) L = 0;
  for (int k = 1; k <= L; ++k) CONSOLE_BUFFER_CHAR(BUFFER[k - 1]);
  CONSOLE_NEWLINE();
  // One blank per character lines up the two halves, since CONSOLE_BUFFER_CHAR shows a tab as a
  // single blank.
  for (int k = 1; k <= L; ++k) CONSOLE_BYTE(' ');
  for (int k = L + 1; k <= LIMIT; ++k) CONSOLE_BUFFER_CHAR(BUFFER[k - 1]);
  // The loop above stops before BUFFER[LIMIT], so a "|" standing there is added separately.
  if (LIMIT >= 0 && BUFFER[LIMIT] == '|') CONSOLE_BYTE(XCHR[static_cast<int>('|')]);
  CONSOLE_BYTE(' ');
  HISTORY = HIST_ERROR;
}

// While PHASE_ONE is set, nothing is printed and HISTORY stays as it is.
void REPORT_ERROR(const char* message) {
  if (PHASE_ONE) return;
  CONSOLE_NEWLINE();
  CONSOLE_TEXT(message);
  ERROR();
}

void CAPACITY_EXCEEDED(const char* word) {
  CONSOLE_NEWLINE();
  CONSOLE_TEXT("! Простите, вместимость ");
  CONSOLE_TEXT(word);
  CONSOLE_TEXT(" превышена");
  ERROR();
  // Must follow ERROR, which sets HISTORY to HIST_ERROR and would undo the fatal mark.
  HISTORY = HIST_FATAL;
  JUMP_OUT();
}

namespace {

// The end of every run: the console written out, and the status, which a
// console that could not be written turns into 13 unless it is worse.
[[noreturn]] void END_RUN(int status) {
  // The flush comes before the test because it is what finds a failed console and sets
  // CONSOLE_FAILED.
  CONSOLE_FLUSH();
  if (CONSOLE_FAILED && status <= HIST_FATAL) status = HIST_CONSOLE_FAILURE;
  std::exit(status);
}

}  // namespace

// The last line is left open; JUMP_OUT ends it, with or without a verdict.
void RIVIZI_STATISTICS() {
  CONSOLE_NEWLINE();
  CONSOLE_TEXT("Статистика использования памяти: ");
  CONSOLE_COUNT(NAME_PTR, NOUN_NAMES);
  CONSOLE_TEXT(", ");
  CONSOLE_COUNT(XREF_PTR, NOUN_XREFS);
  CONSOLE_TEXT(", ");
  CONSOLE_NUMBER(BYTE_PTR[0]);
  CONSOLE_TEXT("+");
  CONSOLE_COUNT(BYTE_PTR[1], NOUN_BYTES);
  CONSOLE_TEXT(";");
  CONSOLE_NEWLINE();
  CONSOLE_TEXT("потребовалось для разбора ");
  CONSOLE_COUNT(MAX_SCR_PTR, NOUN_SCRAPS);
  CONSOLE_TEXT(", ");
  CONSOLE_COUNT(MAX_TXT_PTR, NOUN_TEXTS);
  CONSOLE_TEXT(", ");
  CONSOLE_COUNT(MAX_TOK_PTR, NOUN_TOKENS);
  CONSOLE_TEXT(", ");
  CONSOLE_COUNT(MAX_STACK_PTR, NOUN_LEVELS);
  CONSOLE_TEXT(";");
  CONSOLE_NEWLINE();
  CONSOLE_TEXT("потребовалось для сортировки ");
  CONSOLE_COUNT(MAX_SORT_PTR, NOUN_LEVELS);
  CONSOLE_TEXT(".");
}

void JUMP_OUT() {
  // The document goes into place first: if that fails, the run ends with
  // the failure instead of statistics and a verdict.
  CLOSE_INPUT_FILES();
  // PAV_ABANDON marks the document as no longer open, so the PAV_CLOSE below then does nothing.
  // Otherwise PAV_CLOSE puts the document in place, even after errors.
  if (HISTORY == HIST_FATAL && PROGRAM->WHOLE_OUTPUT_ONLY) PAV_ABANDON();
  PAV_CLOSE();
  PROGRAM->STATISTICS();
  static const char* const VERDICT[4] = {
      "(Ошибок не найдено.)",
      "(Вы видели предупреждение выше?)",
      "(Простите, но я думаю, нашёл что-то неправильное.)",
      "(Это была фатальная ошибка, мой друг.)",
  };
  // VERDICT is indexed by HISTORY, so a status outside this range gets no verdict, only the line
  // end.
  if (HISTORY >= HIST_CLEAN && HISTORY <= HIST_FATAL) {
    CONSOLE_NEWLINE();
    CONSOLE_TEXT(VERDICT[HISTORY]);
  }
  CONSOLE_NEWLINE();
  END_RUN(HISTORY);
}

// Unlike JUMP_OUT, this drops the unfinished document and ends without statistics or verdict.
void FILE_FAILURE(const FILE_NAME& name) {
  CONSOLE_TEXT("! Не удаётся открыть файл ");
  CONSOLE_FILE_NAME(name);
  CONSOLE_NEWLINE();
  CLOSE_INPUT_FILES();
  PAV_ABANDON();
  END_RUN(HIST_IO_FAILURE);
}

// The problem is an errno value or platform::kNotRegularFile, as INPUT_PROBLEM returns it.
void READ_FAILURE(const FILE_NAME& name, int problem) {
  // The reasons a user can act on, in words; the system's own text else.
  static const struct {
    int problem;
    const char* words;
  } READ_REASONS[] = {
      {EACCES, "нет прав на чтение"},
      {EPERM, "нет прав на чтение"},
      {EISDIR, "это папка"},
      {platform::kNotRegularFile, "это не обычный файл"},
  };
  const char* reason = nullptr;
  for (const auto& r : READ_REASONS)
    if (r.problem == problem) reason = r.words;
  CONSOLE_TEXT("! Не удаётся открыть файл ");
  CONSOLE_FILE_NAME(name);
  CONSOLE_TEXT(" (");
  CONSOLE_TEXT(reason != nullptr ? reason : std::strerror(problem));
  CONSOLE_TEXT(")");
  CONSOLE_NEWLINE();
  CLOSE_INPUT_FILES();
  PAV_ABANDON();
  END_RUN(HIST_IO_FAILURE);
}

// Can be reached from inside JUMP_OUT, when PAV_CLOSE fails. It abandons the document and goes
// straight to END_RUN, so the closing is not tried again.
void WRITE_FAILURE(const FILE_NAME& name, int error) {
  const std::string reason = platform::write_failure_reason(error);
  CONSOLE_NEWLINE();
  CONSOLE_TEXT("! Не удаётся записать файл ");
  CONSOLE_FILE_NAME(name);
  CONSOLE_TEXT(" (");
  CONSOLE_TEXT(reason.c_str());
  CONSOLE_TEXT(")");
  CONSOLE_NEWLINE();
  CLOSE_INPUT_FILES();
  PAV_ABANDON();
  END_RUN(HIST_IO_FAILURE);
}

// The document is abandoned, since its passes may have read different contents.
void INPUT_CHANGED_FAILURE(const FILE_NAME& name) {
  CONSOLE_NEWLINE();
  CONSOLE_TEXT("! Файл изменился во время работы: ");
  CONSOLE_FILE_NAME(name);
  CONSOLE_NEWLINE();
  CLOSE_INPUT_FILES();
  PAV_ABANDON();
  END_RUN(HIST_IO_FAILURE);
}
