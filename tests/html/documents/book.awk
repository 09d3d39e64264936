# Writes a book of 90 short modules for the print check: a part heading
# every 13 modules, modules without documentation, paragraphs of every
# length up to 22 lines and code boxes of 1 to 15 lines, so that printed
# pages end at every kind of place.   awk -f book.awk > book.qev
BEGIN {
  print "\\def\\title{Книга}"
  n = split("стек растёт вверх и каждая команда снимает свои операнды с его вершины а результат кладёт обратно", w, " ")
  for (i = 1; i <= 90; i++) {
    printf (i % 13 == 1 ? "\n@* Часть %d. " : "\n@ "), i
    lines = i % 5 == 0 ? 6 + i % 17 : (i * 5) % 7
    for (l = 0; l < lines * 9; l++) printf "%s%s", w[(i + l) % n + 1], (l % 9 == 8 ? "\n" : " ")
    if (i == 1) {
      printf "\n@p program book;\nbegin @<Шаг 2-й@>; end.\n"
      continue
    }
    printf "\n@<Шаг %d-й@>=\n", i
    for (l = 0; l <= (i * 5) % 15; l++) printf "x%d:=x%d+%d;@/\n", l, l, i
    if (i < 90) printf "@<Шаг %d-й@>\n", i + 1
  }
}
