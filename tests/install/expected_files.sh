# Sourced by the install checks. expected_files HAVE_HTML prints, sorted, the
# files an installation holds, relative to the prefix.
expected_files() {
  {
    echo bin/rivizi
    echo bin/rivizi-pas
    echo share/man/man1/rivizi.1
    echo share/man/man1/rivizi-pas.1
    echo share/man/ru/man1/rivizi.1
    echo share/man/ru/man1/rivizi-pas.1
    echo share/doc/rivizi/README.md
    echo share/doc/rivizi/guide.ru.md
    echo share/doc/rivizi/examples/demo.qev
    echo share/doc/rivizi/examples/demo.chg
    echo share/doc/rivizi/examples/podschet.qev
    if [ "$1" = 1 ]; then
      echo bin/rivizi-html
      echo share/man/man1/rivizi-html.1
      echo share/man/ru/man1/rivizi-html.1
    fi
  } | LC_ALL=C sort
}

# The source file each installed data file is a copy of (binaries: none).
source_of() {
  case "$1" in
    share/man/man1/*)        echo "man/${1#share/man/man1/}" ;;
    share/man/ru/man1/*)     echo "man/ru/${1#share/man/ru/man1/}" ;;
    share/doc/rivizi/examples/*) echo "examples/${1#share/doc/rivizi/examples/}" ;;
    share/doc/rivizi/README.md)  echo README.md ;;
    share/doc/rivizi/guide.ru.md) echo doc/guide.ru.md ;;
  esac
}

# Lists the regular files and symbolic links under a folder, relative to it.
list_tree() {
  (cd "$1" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
}
