// Phase three, second part: the sorted list of module names, each with the
// modules that define it and the modules that use it.
#include "driver/driver.h"
#include "names/names.h"
#include "output/output.h"
#include "phases/phases.h"
#include "translate/translate.h"

void MOD_PRINT(int P) {
  if (P == 0) return;
  MOD_PRINT(LINK[P]);
  OUT_STR("\\:");
  TOK_PTR = 1;
  TEXT_PTR = 1;
  SCRAP_PTR = 0;
  STACK_PTR = 0;
  CUR_STATE.MODE_FIELD = OUTER_MODE;
  APP(P + MODULE_FLAG);
  MAKE_OUTPUT();
  FOOTNOTE(0);
  FINISH_LINE();
  MOD_PRINT(ILK[P]);
}
