# Installation and the Debian package.
#
#   cmake --install build [--prefix P]     (make install)
#   cd build && cpack                      (make package: build/rivizi_0.9_<arch>.deb)
#
# What a user gets, and all that RIVIZI needs at run time:
#   bin/rivizi, bin/rivizi-html, bin/rivizi-pas, bin/rivizi-lsp
#   share/man/man1/rivizi.1.gz, rivizi-html.1.gz, rivizi-pas.1.gz  English manual pages
#   share/man/ru/man1/rivizi.1.gz, ...             Russian manual pages (UTF-8)
#   share/doc/rivizi/README.md, guide.ru.md        README and the Russian guide
#   share/doc/rivizi/doc/*.md                      the pages the README links to
#   share/doc/rivizi/copyright, changelog.gz       as Debian wants them
#   share/doc/rivizi/examples/demo.qev, demo.chg   the example
#   share/doc/rivizi/examples/podschet.qev         the example for rivizi-pas
#   share/vim/vimfiles/{syntax,ftdetect}/...       Vim's syntax files for QEV
#   share/nvim/site/{syntax,ftdetect}/...          the same for Neovim
#   share/rivizi/editors/vscode/...                the VS Code extension folder
# and in the package (RIVIZI_DEBIAN_PACKAGE, made by cmake/package.sh)
#   share/lintian/overrides/rivizi                 why the example is in 866
# The guide, the README and the manual pages name the documentation folder
# as installed (cmake/install_docs.cmake). tests/install/ checks this list
# file by file, in the install tree and in the package.

include(GNUInstallDirs)

# The package build (cmake/package.sh): the overrides file for lintian and
# binaries without their .comment sections.
option(RIVIZI_DEBIAN_PACKAGE "Build for the Debian package (make package)" OFF)

# Installing and packaging take what the build made (make install and make
# package build first); they never start a build themselves, so the package
# check of the tests does not rebuild while other tests run.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(RIVIZI_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)
# GNUInstallDirs would name the documentation folder after the project
# (RIVIZI); the package's folder is the package's name.
set(RIVIZI_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/rivizi)
set(RIVIZI_INSTALL_MANDIR_EN ${CMAKE_INSTALL_MANDIR}/man1)
set(RIVIZI_INSTALL_MANDIR_RU ${CMAKE_INSTALL_MANDIR}/ru/man1)

# The programs, each with its manual pages. rivizi-html is built in
# src/html/ when that folder is there.
install(TARGETS rivizi RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(RIVIZI_MAN_PAGES rivizi.1)
if(TARGET rivizi-html)
  install(TARGETS rivizi-html RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  list(APPEND RIVIZI_MAN_PAGES rivizi-html.1)
endif()
install(TARGETS rivizi-pas RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
list(APPEND RIVIZI_MAN_PAGES rivizi-pas.1)
# The language server, built where its JSON library is (src/lsp/).
if(TARGET rivizi-lsp)
  install(TARGETS rivizi-lsp RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  list(APPEND RIVIZI_MAN_PAGES rivizi-lsp.1)
endif()
# The manual pages, the README, the guide, the copyright and the changelog,
# made at install time for the prefix in use (cmake/install_docs.cmake).
find_program(RIVIZI_GZIP gzip REQUIRED)
install(CODE "
  set(RIVIZI_SOURCE_ROOT \"${RIVIZI_SOURCE_ROOT}\")
  set(RIVIZI_STAGE \"${CMAKE_BINARY_DIR}/install-stage\")
  set(RIVIZI_GZIP \"${RIVIZI_GZIP}\")
  set(RIVIZI_MAN_PAGES \"${RIVIZI_MAN_PAGES}\")
  set(RIVIZI_DEBIAN_PACKAGE ${RIVIZI_DEBIAN_PACKAGE})
  include(\"${RIVIZI_SOURCE_ROOT}/cmake/install_docs.cmake\")")

# The example.
install(FILES ${RIVIZI_SOURCE_ROOT}/examples/demo.qev ${RIVIZI_SOURCE_ROOT}/examples/demo.chg
              ${RIVIZI_SOURCE_ROOT}/examples/podschet.qev
        DESTINATION ${RIVIZI_INSTALL_DOCDIR}/examples)

# The editors (editors/). The Vim syntax files go where Vim and Neovim look
# without being told: Debian's Vim has share/vim/vimfiles in its runtime
# path (the packaged Vim files of other programs live there too), and
# Neovim reads share/nvim/site of every data folder, /usr/local/share among
# them. A new file type changes nothing for other files, so the files are
# active at once rather than left to vim-addon-manager. The VS Code
# extension is a folder to copy (the guide says how).
set(RIVIZI_EDITORS ${RIVIZI_SOURCE_ROOT}/editors)
foreach(vim_folder vim/vimfiles nvim/site)
  install(FILES ${RIVIZI_EDITORS}/vim/syntax/qev.vim ${RIVIZI_EDITORS}/vim/syntax/qevchange.vim
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/${vim_folder}/syntax)
  install(FILES ${RIVIZI_EDITORS}/vim/ftdetect/qev.vim
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/${vim_folder}/ftdetect)
endforeach()
install(FILES ${RIVIZI_EDITORS}/vscode/package.json ${RIVIZI_EDITORS}/vscode/extension.js
              ${RIVIZI_EDITORS}/vscode/language-configuration.json
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/rivizi/editors/vscode)
install(FILES ${RIVIZI_EDITORS}/vscode/syntaxes/qev.tmLanguage.json
              ${RIVIZI_EDITORS}/vscode/syntaxes/qev-change.tmLanguage.json
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/rivizi/editors/vscode/syntaxes)

if(RIVIZI_DEBIAN_PACKAGE AND NOT WIN32)
  # What Debian's own packaging strips besides the symbols: the compilers'
  # notes in .comment and .note, from every program installed above (this
  # stays after the last install rule of a program).
  set(RIVIZI_PROGRAMS rivizi)
  foreach(program rivizi-html rivizi-pas rivizi-lsp)
    if(TARGET ${program})
      list(APPEND RIVIZI_PROGRAMS ${program})
    endif()
  endforeach()
  install(CODE "
    foreach(program ${RIVIZI_PROGRAMS})
      set(file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\")
      if(NOT EXISTS \"\${file}\")
        continue()
      endif()
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note \"\${file}\"
                      RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR \"objcopy \${program} failed\")
      endif()
    endforeach()")
endif()

# ---------------------------------------------------------------- the package
# A Debian package, for the builds that run on Debian (not the Windows cross
# build, whose users get a zip).
if(WIN32)
  return()
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rivizi)
set(CPACK_PACKAGE_VERSION 0.9)
set(CPACK_PACKAGE_VENDOR "RIVIZI developers")
set(CPACK_PACKAGE_CONTACT "RIVIZI developers <rivizi@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "typesets annotated Pascal programs (QEV) as PaV documents")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Installed with DESTDIR into the staging folder, so that the install step
# sees the package's own prefix (/usr) and the documents name it.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX ${CPACK_PACKAGING_INSTALL_PREFIX})

set(CPACK_DEBIAN_PACKAGE_NAME rivizi)
set(CPACK_DEBIAN_PACKAGE_VERSION 0.9)
set(CPACK_DEBIAN_PACKAGE_RELEASE "")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "RIVIZI developers <rivizi@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies are what dpkg-shlibdeps finds the programs linked with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The extended description; CPack puts the summary above it as the synopsis.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"RIVIZI reads a Pascal program written in the QEV format (documentation
and code in numbered modules, optionally amended by a change file) and
writes one PaV typesetting document: the documentation, the typeset
Pascal code, cross-references, an index and the list of module names.
Its messages are in Russian; identifiers may be Cyrillic. Sources may be
in code page 866 or UTF-8. rivizi-html turns the document into an HTML
page for reading or printing; rivizi-pas writes the Pascal program of
the same source, for Free Pascal or another compiler.
.
Русская система документирования программ на Паскале: из QEV-файла
получается документ PaV с указателем и списком разделов.")

include(CPack)
