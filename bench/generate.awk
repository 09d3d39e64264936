# Writes a large QEV source on standard output, in code page 866, for the
# benchmark.  Run through generate.sh; plain awk (mawk or gawk) in the C locale.
#
#   -v kind=doc   documentation-heavy: long Russian prose with |...| fragments,
#                 a small code part in every fourth module
#   -v kind=code  code-heavy: every module has a Pascal code part of 40-60
#                 statements, a few definitions and a short documentation part
#   -v kind=full  fills the name, cross-reference and module tables to just
#                 under their capacities (its size follows from that)
#   -v mb=N       the size in MiB for doc and code (not used by full)
#
# Everything is deterministic: the words come from a fixed pseudo-random
# sequence (Park-Miller, exact in double arithmetic), never from rand().
#
# How the tables are kept in bounds.  A big input must stay within 1999
# modules, 4998 names, 30000 cross-references and 45000 name bytes per bank,
# so:
#  - the number of modules grows with the size up to 1990; a module is about
#    8.4 KB whatever the size, so 1 MiB has 125 modules and 16 MiB has 1990;
#  - the identifiers of module m are a window of K consecutive numbers of one
#    global sequence; the window moves on by K/R per module, so each
#    identifier lives in about R consecutive modules and a module records
#    about K cross-references for them;
#  - the rest of a module's bytes are prose, comments, strings, numbers,
#    reserved words and one-letter variables, which record nothing;
#  - module names form a binary tree of groups: each group is defined by one
#    or more consecutive code parts and used once, by its parent group.
#
# Lines stay well below the 150-character limit of an input line.

BEGIN {
  init_bytes()
  init_words()
  SEED = 20240917
  OUT_BYTES = 0
  if (kind == "doc") gen_sized(0)
  else if (kind == "code") gen_sized(1)
  else if (kind == "pool") { POOL = 1; gen_sized(1) }
  else if (kind == "full") gen_full()
  else {
    print "generate.awk: kind must be doc, code, pool or full" > "/dev/stderr"
    exit 2
  }
}

# ------------------------------------------------------------------ basics

function init_bytes(   i) {
  for (i = 1; i < 256; i++) {
    CHR[i] = sprintf("%c", i)
    ORD[CHR[i]] = i
  }
}

# UTF-8 (as written in this file) to code page 866; only ASCII and Russian
# letters occur.
function cp(s,   out, i, n, b, nb) {
  out = ""
  n = length(s)
  for (i = 1; i <= n; i++) {
    b = ORD[substr(s, i, 1)]
    if (b < 128) { out = out substr(s, i, 1); continue }
    nb = ORD[substr(s, i + 1, 1)]
    i++
    if (b == 208) out = out CHR[nb == 129 ? 240 : nb - 16]
    else out = out CHR[nb == 145 ? 241 : nb + 96]
  }
  return out
}

# The first letter in upper case (code page 866 or ASCII).
function cap(s,   b, u) {
  b = ORD[substr(s, 1, 1)]
  if (b >= 97 && b <= 122) u = b - 32
  else if (b >= 160 && b <= 175) u = b - 32
  else if (b >= 224 && b <= 239) u = b - 80
  else if (b == 241) u = 240
  else return s
  return CHR[u] substr(s, 2)
}

function split_cp(text, arr,   n, i) {
  n = split(text, arr, " ")
  for (i = 1; i <= n; i++) arr[i] = cp(arr[i])
  return n
}

function rnd(n) {
  SEED = (SEED * 16807) % 2147483647
  return SEED % n
}

function pick(arr, n) { return arr[rnd(n) + 1] }

# Writes a line, or keeps it in HELD[] while HOLD is set (a code part is
# made before the documentation that precedes it, to share out the bytes).
function emit(line) {
  if (HOLD) { HELD[++NHELD] = line; HELD_BYTES += length(line) + 1; return }
  print line
  OUT_BYTES += length(line) + 1
}

function hold() { HOLD = 1; NHELD = 0; HELD_BYTES = 0 }

function release(   i) {
  HOLD = 0
  for (i = 1; i <= NHELD; i++) emit(HELD[i])
  NHELD = 0
}

# ------------------------------------------------------------------ words

function init_words() {
  NW = split_cp("программа модуль процедура функция таблица строка буфер файл " \
    "запись поле значение переменная массив индекс счётчик указатель список " \
    "элемент цепочка узел дерево ключ имя слово символ буква код текст раздел " \
    "часть описание вызов результат ошибка сообщение вывод ввод чтение " \
    "обработка проверка поиск сравнение порядок число сумма длина размер " \
    "предел начало конец шаг цикл условие ветвь случай память объём место " \
    "время работа пример правило способ новый следующий первый последний " \
    "пустой полный каждый весь нужный общий простой короткий длинный верхний " \
    "нижний старый главный внутренний внешний читает пишет ищет хранит " \
    "содержит проверяет возвращает вызывает заносит удаляет сравнивает " \
    "увеличивает уменьшает печатает переходит остаётся становится означает " \
    "получает передаёт использует требует выполняет и в на по при для из от " \
    "до за что как если когда потому поэтому затем здесь также уже ещё " \
    "только всегда не но или же так этот эта это тот который которая " \
    "которое его её их он она оно они всё лишь сразу снова обычно иначе " \
    "вместе отдельно быстро медленно строго точно", W)
  NS = split_cp("Процедура Программа Модуль Таблица Если Когда Здесь Теперь Затем " \
    "Поэтому Этот Каждый Переменная Массив Значение Результат Функция Поиск " \
    "Цикл Раздел Обычно Иначе Сначала Наконец Заметим", WS)
  NIX = split_cp("хеш-таблица сегмент-данных переполнение-таблицы порядок-сортировки " \
    "ввод-вывод обработка-ошибок формат-записи длина-строки буфер-ввода " \
    "буфер-вывода цепочка-ссылок дерево-поиска очередь-заданий стек-вызовов " \
    "таблица-имён индекс-записей проверка-границ код-возврата поиск-по-ключу " \
    "слияние-списков разбор-строки печать-отчёта счётчик-строк пустой-список " \
    "конец-файла начало-раздела перекрёстные-ссылки кодовая-страница " \
    "русские-буквы сортировка-имён", IX)
  # index topics: the hyphens become blanks
  for (i = 1; i <= NIX; i++) gsub(/-/, " ", IX[i])
  # identifier stems
  NRU = split_cp("сумма счёт таблица строка буфер длина позиция индекс запись " \
    "ключ узел список очередь стек адрес код имя поле файл блок знак слово " \
    "ссылка цепочка уровень размер начало конец предел шаг вес хвост голова " \
    "метка флаг режим номер остаток итог счётчик", RU)
  NLA = split("buf line count ptr node hash size pos loc limit total index " \
    "width depth flag mode state value item key link head tail next prev " \
    "first last bank byte name text token scrap level stack cell page block " \
    "field mark", LA, " ")
  NVR = split_cp("Обработать Проверить Найти Занести Удалить Сравнить Прочесть " \
    "Записать Очистить Вычислить Собрать Разобрать", VR)
  NOR = split_cp("Таблицу Строку Запись Список Буфер Ключ Узел Файл Блок Слово " \
    "Имя Код Поле Цепочку Очередь Стек Индекс Номер Знак Текст", OR)
  NVL = split("Scan Read Write Find Store Check Sort Merge Split Print Clear Build",
    VL, " ")
  NOL = split("Line Name Table Token Node Buffer Index Entry Block Field Page " \
    "Stack Queue Tree List Hash Text Word Mark Cell", OL, " ")
  NGN = split_cp("чтение проверка обработка запись поиск сортировка печать очистка " \
    "сборка разбор", GN)
  NGO = split_cp("строк таблицы-имён записей ключей узлов-дерева буфера очереди " \
    "индексов полей блоков", GO)
  for (i = 1; i <= NGO; i++) gsub(/-/, " ", GO[i])
  NGX = split_cp("для раздела с проверкой границ и печатью итогов по всем записям " \
    "текущего файла", GX)
  NMS = split_cp("Итог: Ошибка в записи Число строк: Пустая таблица Конец " \
    "раздела Найдено: Не найдено Длина: Позиция:", MS)
  NOPS = split("+ - * div mod", OPS, " ")
  NREL = split("< > <= >= = <>", REL, " ")
  NLOC = split("i j k n x", LOCV, " ")
}

# Identifier number n of the global sequence: alternately Russian
# (stem_stem) and Latin (stemStem); all distinct.
function ident(n,   h, a, off, b, s) {
  h = int(n / 2)
  if (n % 2 == 0) {
    a = h % NRU; off = int(h / NRU) % (NRU - 1); b = (a + 1 + off) % NRU
    s = RU[a + 1] "_" RU[b + 1]
  } else {
    a = h % NLA; off = int(h / NLA) % (NLA - 1); b = (a + 1 + off) % NLA
    s = LA[a + 1] cap(LA[b + 1])
  }
  if (int(h / (NRU * (NRU - 1))) > 0) s = s int(h / (NRU * (NRU - 1)))
  return s
}

# What identifier n stands for: 0 a constant (a macro), 1 an array, 2 and 3
# scalar variables.
function idtype(n) { return n % 4 }

# Procedure number k (code-heavy input): one per module.
function procname(k) {
  if (k % 3 == 2)
    return VL[k % NVL + 1] OL[int(k / NVL) % NOL + 1] \
      (int(k / (NVL * NOL)) ? int(k / (NVL * NOL)) : "")
  return VR[k % NVR + 1] OR[int(k / NVR) % NOR + 1] \
    (int(k / (NVR * NOR)) ? int(k / (NVR * NOR)) : "")
}

# Module name of group g; no name is a prefix of another, because the number
# is followed by a colon.  PAD per cent of the names get one more word (the
# full kind uses it to fill the name bytes).
function groupname(g,   s) {
  s = cp("Шаг") " " g ": " GN[g % NGN + 1] " " GO[int(g / NGN) % NGO + 1]
  if (g % 100 < PAD) s = s " " GX[g % NGX + 1]
  return s
}

# An abbreviation of it, unique for the same reason.
function groupabbr(g) { return cp("Шаг") " " g ": " substr(GN[g % NGN + 1], 1, 3) "..." }

# ------------------------------------------------------------------ the window

# Sets WIN[1..K] to the identifiers of module m and sorts them by type into
# CONSTS, ARRS and SCALS; NEWFROM is the first identifier new in module m.
function window(m,   w, i, n) {
  w = int((m - 1) * K / R)
  NCONST = NARR = NSCAL = 0
  for (i = 1; i <= K; i++) {
    n = w + i - 1
    WIN[i] = n
    if (idtype(n) == 0) CONSTS[++NCONST] = ident(n)
    else if (idtype(n) == 1) ARRS[++NARR] = ident(n)
    else SCALS[++NSCAL] = ident(n)
  }
  NEWFROM = (m == 1) ? 0 : int((m - 2) * K / R) + K
  if (NEWFROM < w) NEWFROM = w
}

function aconst() { return NCONST ? CONSTS[rnd(NCONST) + 1] : "100" }
function aarr() { return ARRS[rnd(NARR) + 1] }
function ascal() { return SCALS[rnd(NSCAL) + 1] }
function aloc() { return LOCV[rnd(NLOC) + 1] }

# ------------------------------------------------------------------ prose

# A sentence of Russian words with the odd PaV touch.
function sentence(   s, n, i, r) {
  s = pick(WS, NS)
  n = 5 + rnd(10)
  for (i = 1; i < n; i++) {
    r = rnd(40)
    if (r == 0) s = s " {\\it " pick(W, NW) "}"
    else if (r == 1) s = s " $n_" rnd(10) "$"
    else if (r == 2) s = s " ---"
    else if (r == 3) s = s ","
    s = s " " pick(W, NW)
  }
  return s "."
}

# A Pascal fragment between bars, over the current window.
function fragment(   r) {
  r = rnd(10)
  if (r <= 2) return "|" ascal() "|"
  if (r == 3) return "|" aarr() "[" aloc() "]|"
  if (r == 4) return "|" ascal() " := " ascal() " + 1|"
  if (r == 5) return "|" aconst() "|"
  if (r == 6) return "|if " ascal() " > 0 then " aloc() " := 0|"
  if (r == 7) return "|" aloc() "|"
  if (r == 8) return "|" aarr() "[" aloc() "] <> " aconst() "|"
  return "|" ascal() " div 2|"
}

# Writes one paragraph of about BYTES characters, lines of at most 78;
# FRAG is the chance, in tenths, that a sentence carries a fragment.
function paragraph(bytes, frag,   line, done, s, nw, words, i, t) {
  line = ""
  done = 0
  while (done < bytes) {
    s = sentence()
    if (rnd(10) < frag) s = s " " cp("См.") " " fragment() "."
    nw = split(s, words, " ")
    for (i = 1; i <= nw; i++) {
      t = words[i]
      if (line != "" && length(line) + 1 + length(t) > 78) {
        emit(line)
        done += length(line) + 1
        line = ""
      }
      line = (line == "") ? t : line " " t
    }
  }
  if (line != "") emit(line)
}

# A comment of 3 to CMTLEN+2 Russian words, at most 90 characters.
function comment(   s, n, i, w) {
  s = pick(W, NW)
  n = 3 + rnd(CMTLEN)
  for (i = 1; i < n; i++) {
    w = pick(W, NW)
    if (length(s) + length(w) > 86) break
    s = s " " w
  }
  return "{" s "}"
}

# ------------------------------------------------------------------ code

# Appends a statement (one or more lines, indented by IND) to the code part;
# simple statements are the most frequent.  CALLS[1..NCALLS] are procedures
# that may be called, PRINT the output procedure (none when empty).  A
# comment follows the statement when CMT (in tenths) says so, on the same
# line if it fits, else on a line of its own before it.
function statement(ind,   r, a, x, y, c, l, line, cm) {
  r = rnd(20)
  a = aarr(); x = ascal(); y = ascal(); c = aconst(); l = aloc()
  cm = (rnd(10) < CMT) ? comment() : ""
  if (r <= 5) line = x " := " y " " pick(OPS, NOPS) " " l ";"
  else if (r <= 8) line = a "[" l "] := " x ";"
  else if (r <= 10 && NCALLS > 0) line = CALLS[rnd(NCALLS) + 1] "(" x ", k);"
  else if (r <= 10) line = l " := " x " - 1;"
  else if (r == 11 && PRINT != "") line = PRINT "(" Q pick(MS, NMS) " " Q ", " x ":6, " Q " / " (POOL ? ++NSTR " " : "") Q ", " c ":4);"
  else if (r == 12) line = "for " l " := 1 to " c " do " a "[" l "] := " a "[" l "] + " x ";"
  else if (r == 13) {
    if (cm != "") emit(ind cm)
    cm = ""
    emit(ind "if " a "[j] > " x " then")
    emit(ind "  begin " x " := " a "[j]; k := j;")
    line = "  end;"
  }
  else if (r == 14) line = "while (k > 0) and (" a "[k] <> " x ") do k := k - 1;"
  else if (r == 15) line = "repeat j := j + 1 until (j >= " c ") or (" a "[j] = 0);"
  else if (r == 16) {
    if (cm != "") emit(ind cm)
    cm = ""
    emit(ind "case k mod 4 of")
    emit(ind "0: " x " := " x " + 1;")
    emit(ind "1: " x " := " x " - 1;")
    emit(ind "2, 3: " x " := 0")
    line = "end;"
  }
  else if (r == 17) line = "if " x " >= " c " then " x " := " c " else if " x " < 0 then " x " := 0;"
  else if (r == 18) line = y " := " a "[" l "] " pick(OPS, NOPS) " (" x " - " c ");"
  else line = "n := n + 1; " x " := " y ";"
  commented(ind, line, cm)
}

# Writes a line of code with comment CM after it when the two fit in 120
# characters, else with the comment on a line of its own before it.
function commented(ind, line, cm) {
  if (cm != "" && length(ind line " " cm) > 120) {
    emit((ind ~ /^ *$/ ? ind : "") cm)
    cm = ""
  }
  emit(ind line (cm != "" ? " " cm : ""))
}

# ------------------------------------------------------------------ groups

# Code-part slots are numbered from 1 in source order.  Slot 1 is the
# unnamed program part; slot s >= 2 belongs to group int((s-2)/PER)+1, whose
# first slot defines it ("=") and the others continue it ("+=").  Group g is
# used by the first slot of group int(g/2); group 1 by slot 1.  So every
# group is defined before, or after, its one use and never left unused.
function slot_head(s,   g) {
  if (s == 1) return "@p"
  g = int((s - 2) / PER) + 1
  if ((s - 2) % PER == 0) return "@<" groupname(g) "@>="
  return "@<" (rnd(2) ? groupabbr(g) : groupname(g)) "@>+="
}

# The groups used by slot s: USES[1..NUSES].
function slot_uses(s,   g) {
  NUSES = 0
  if (s == 1) { if (NGROUPS >= 1) USES[++NUSES] = 1; return }
  if ((s - 2) % PER != 0) return
  g = int((s - 2) / PER) + 1
  if (2 * g <= NGROUPS) USES[++NUSES] = 2 * g
  if (2 * g + 1 <= NGROUPS) USES[++NUSES] = 2 * g + 1
}

# A use comes before the group's definition, so it must give the name in full
# (an abbreviation only finds a name already met).
function use_line(g, ind) { emit(ind "@<" groupname(g) "@>;") }

# ------------------------------------------------------------------ sized kinds

function module_head(m, title,   s, n, i) {
  if (m % 50 == 1) { emit("@* " title "."); return }
  s = pick(WS, NS)
  n = 2 + rnd(6)
  for (i = 0; i < n; i++) s = s " " pick(W, NW)
  emit("@ " s ".")
}

function gen_sized(code,   target, M, per_mod, m, start, s, i, n, ndefs, code_bytes) {
  target = mb * 1048576
  M = int((target + 8399) / 8400)
  if (M > 1990) M = 1990
  per_mod = target / M
  K = code ? 6 : 8
  R = 6
  PER = code ? 3 : 2
  NSLOTS = code ? M : int(M / 4)
  NGROUPS = int((NSLOTS - 2) / PER) + 1
  PRINT = code ? "WriteLn" : ""
  Q = POOL ? "\"" : "'"  # the quotes of the messages: a pool program's are double
  STMTS_MIN = smin ? smin : 32
  STMTS_MAX = smax ? smax : 40
  CMT = code ? 10 : 4
  CMTLEN = code ? 16 : 7

  emit(cp("% Большая программа для замера скорости RIVIZI; вид: ") kind ", " mb " MiB.")
  emit("\\def\\title{" cp("ЗАМЕР") " " kind "}")
  emit("")
  s = 0
  for (m = 1; m <= M; m++) {
    start = OUT_BYTES
    window(m)
    module_head(m, cp("Часть") " " int(m / 50) + 1)
    if (!code) {
      paragraph(per_mod * (m % 4 == 0 ? 0.55 : 0.9) - (OUT_BYTES - start) - 60, 4)
      emit("@^" IX[m % NIX + 1] "@>")
      emit("")
      paragraph(start + per_mod * (m % 4 == 0 ? 0.8 : 1) - OUT_BYTES - 40, 3)
      emit("@^" IX[(m * 7) % NIX + 1] "@>")
      emit("")
      if (m % 4 == 0) {
        s++
        emit(slot_head(s))
        slot_uses(s)
        for (i = 1; i <= NUSES; i++) use_line(USES[i], "")
        n = 4 + rnd(6)
        for (i = 0; i < n && OUT_BYTES - start < per_mod - 120; i++) statement("")
        emit("")
      }
    } else {
      # the code part first, held back, then the documentation gets the rest
      hold()
      # the constants new in this module are defined as macros
      for (n = NEWFROM; n < WIN[1] + K; n++)
        if (idtype(n) == 0) commented("", "@d " ident(n) " == " (50 + rnd(900)), comment())
      emit("")
      s = m
      emit(slot_head(s))
      # the variables new in this module are declared here
      ndefs = 0
      for (n = NEWFROM; n < WIN[1] + K; n++) {
        if (idtype(n) == 0) continue
        commented(ndefs++ ? "  " : "var ", "@!" ident(n) ": " \
          (idtype(n) == 1 ? "array [0.." aconst() "] of Integer;" : "Integer;"), comment())
      }
      commented("", "procedure " procname(m) "(n, x: Integer);", comment())
      emit("var i, j, k: Integer;")
      emit("begin")
      if (POOL && m == 1) emit("  if n <> @$ then n := 0;")
      NCALLS = 0
      if (m > 1) CALLS[++NCALLS] = procname(m - 1)
      if (m > 2) CALLS[++NCALLS] = procname(m - 2)
      slot_uses(s)
      for (i = 1; i <= NUSES; i++) use_line(USES[i], "  ")
      n = STMTS_MIN + rnd(STMTS_MAX - STMTS_MIN + 1)
      for (i = 0; i < n && HELD_BYTES < per_mod - 700; i++) statement("  ")
      emit("end;")
      emit("")
      code_bytes = HELD_BYTES
      HOLD = 0
      paragraph(per_mod - code_bytes - (OUT_BYTES - start) - 120, 5)
      emit("@^" IX[m % NIX + 1] "@>")
      emit("")
      release()
    }
  }
  emit(cp("@* Указатель."))
  emit(cp("Здесь кончается программа; дальше идут указатель и список разделов."))
}

# ------------------------------------------------------------------ full tables

# 1998 modules; module 1 is the program part, module m >= 2 defines group
# m-1 and uses its two children.  Every module uses exactly K identifiers of
# its window (K cross-references each); NIDX index entries fill the last
# few.  The numbers below were chosen so that names, cross-references and
# both byte banks end just under their capacities (see README.md).
function gen_full(   M, m, i, n, g, w, start, newfrom) {
  M = 1998
  K = 13
  NIDS = 2927
  NIDX = 25
  PER = 1
  NSLOTS = M
  NGROUPS = M - 1
  PAD = (pad != "") ? pad + 0 : 90
  CMT = 5
  CMTLEN = 7
  R = (M - 1) * K / (NIDS - K)
  PRINT = ""
  NCALLS = 0

  emit(cp("% Программа, которая заполняет таблицы RIVIZI почти до предела."))
  emit("")
  for (m = 1; m <= M; m++) {
    # window: identifiers w .. w+K-1, moving so that the last module ends
    # exactly at identifier NIDS-1
    w = int((m - 1) * (NIDS - K) / (M - 1))
    NCONST = NARR = NSCAL = 0
    for (i = 1; i <= K; i++) {
      n = w + i - 1
      WIN[i] = n
      if (idtype(n) == 0) CONSTS[++NCONST] = ident(n)
      else if (idtype(n) == 1) ARRS[++NARR] = ident(n)
      else SCALS[++NSCAL] = ident(n)
    }
    module_head(m, cp("Часть") " " int(m / 50) + 1)
    paragraph(300 + rnd(400), 4)
    if (m % 80 == 40 && m / 80 < NIDX) emit("@^" cp("тема") " " int(m / 80) + 1 "@>")
    emit("")
    emit(slot_head(m))
    slot_uses(m)
    for (i = 1; i <= NUSES; i++) use_line(USES[i], "")
    # every identifier of the window once, so that each records its entry;
    # an array is marked as defined in the first module that has it
    newfrom = (m == 1) ? 0 : int((m - 2) * (NIDS - K) / (M - 1)) + K
    for (i = 1; i <= K; i++) {
      n = WIN[i]
      if (idtype(n) == 1)
        commented("", (n >= newfrom ? "@!" : "") ident(n) "[" aloc() "] := " ascal() " + " aconst() ";", comment())
      else if (idtype(n) == 0) commented("", "x := " ident(n) " * 2;", comment())
      else commented("", ident(n) " := " aarr() "[" aloc() "] - 1;", comment())
    }
    n = 5 + rnd(10)
    for (i = 0; i < n; i++) statement("")
    emit("")
  }
}
