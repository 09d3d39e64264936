# Sourced by the install checks. expected_files HAVE_HTML [package] prints,
# sorted, the files an installation holds, relative to the prefix; with
# "package", those of the Debian package as cmake/package.sh makes it (with
# the overrides file for lintian). RIVIZI_HAVE_LSP=1 in the environment
# when rivizi-lsp is built.
expected_files() {
  {
    echo bin/rivizi
    echo bin/rivizi-pas
    echo share/man/man1/rivizi.1.gz
    echo share/man/man1/rivizi-pas.1.gz
    echo share/man/ru/man1/rivizi.1.gz
    echo share/man/ru/man1/rivizi-pas.1.gz
    echo share/doc/rivizi/README.md
    echo share/doc/rivizi/guide.ru.md
    for page in benchmarks building encodings files html pas testing usage windows; do
      echo share/doc/rivizi/doc/$page.md
    done
    echo share/doc/rivizi/copyright
    echo share/doc/rivizi/changelog.gz
    echo share/doc/rivizi/examples/demo.qev
    echo share/doc/rivizi/examples/demo.chg
    echo share/doc/rivizi/examples/podschet.qev
    for vim_folder in share/vim/vimfiles share/nvim/site; do
      echo $vim_folder/syntax/qev.vim
      echo $vim_folder/syntax/qevchange.vim
      echo $vim_folder/ftdetect/qev.vim
    done
    for file in package.json extension.js language-configuration.json \
                syntaxes/qev.tmLanguage.json syntaxes/qev-change.tmLanguage.json; do
      echo share/rivizi/editors/vscode/$file
    done
    if [ "$1" = 1 ]; then
      echo bin/rivizi-html
      echo share/man/man1/rivizi-html.1.gz
      echo share/man/ru/man1/rivizi-html.1.gz
    fi
    if [ "${RIVIZI_HAVE_LSP:-0}" = 1 ]; then
      echo bin/rivizi-lsp
      echo share/man/man1/rivizi-lsp.1.gz
      echo share/man/ru/man1/rivizi-lsp.1.gz
    fi
    if [ "${2:-}" = package ]; then
      echo share/lintian/overrides/rivizi
    fi
  } | LC_ALL=C sort
}

# The source file each installed data file is made from (binaries: none).
source_of() {
  case "$1" in
    share/man/man1/*)        f=${1#share/man/man1/}; echo "man/${f%.gz}" ;;
    share/man/ru/man1/*)     f=${1#share/man/ru/man1/}; echo "man/ru/${f%.gz}" ;;
    share/doc/rivizi/examples/*) echo "examples/${1#share/doc/rivizi/examples/}" ;;
    share/doc/rivizi/README.md)  echo README.md ;;
    share/doc/rivizi/guide.ru.md) echo doc/guide.ru.md ;;
    share/doc/rivizi/doc/*)      echo "doc/${1#share/doc/rivizi/doc/}" ;;
    share/vim/vimfiles/*)        echo "editors/vim/${1#share/vim/vimfiles/}" ;;
    share/nvim/site/*)           echo "editors/vim/${1#share/nvim/site/}" ;;
    share/rivizi/editors/*)      echo "editors/${1#share/rivizi/editors/}" ;;
    share/doc/rivizi/copyright) echo cmake/debian/copyright ;;
    share/doc/rivizi/changelog.gz) echo cmake/debian/changelog ;;
    share/lintian/overrides/rivizi) echo cmake/debian/lintian-overrides ;;
  esac
}

# The bytes an installed data file must have: its source's, with the
# documentation folder named for the prefix (make install's default in the
# sources) and, for a .gz file, compressed (compared uncompressed).
# installed_as SOURCE_DIR SOURCE PREFIX
installed_as() {
  sed "s|/usr/local/share/doc/rivizi|$3/share/doc/rivizi|g" "$1/$2"
}
# The content of an installed file, uncompressed when it is a .gz.
content_of() {
  case "$1" in
    *.gz) gzip -dc "$1" ;;
    *) cat "$1" ;;
  esac
}

# Lists the regular files and symbolic links under a folder, relative to it.
list_tree() {
  (cd "$1" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
}
