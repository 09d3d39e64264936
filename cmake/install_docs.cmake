# Run by cmake --install (cmake/install.cmake sets RIVIZI_SOURCE_ROOT,
# RIVIZI_STAGE, RIVIZI_GZIP, RIVIZI_MAN_PAGES and RIVIZI_DEBIAN_PACKAGE).
#
# The documents as installed: where the guide, the README and the manual
# pages name the documentation folder (written in the sources as make
# install's default, /usr/local/share/doc/rivizi), they name it for the
# prefix in use; manual pages and the changelog are compressed (gzip -9n:
# no name or time stamp inside, the same bytes at every build).

set(rivizi_docdir "${CMAKE_INSTALL_PREFIX}/share/doc/rivizi")

# source (relative to the sources), destination folder (relative to the
# prefix), installed name, and whether it is compressed.
function(rivizi_install_document source destination name compress)
  file(READ "${RIVIZI_SOURCE_ROOT}/${source}" text)
  string(REPLACE "/usr/local/share/doc/rivizi" "${rivizi_docdir}" text "${text}")
  set(staged "${RIVIZI_STAGE}/${destination}/${name}")
  file(WRITE "${staged}" "${text}")
  if(compress)
    execute_process(COMMAND "${RIVIZI_GZIP}" -9nf "${staged}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "gzip ${staged} failed")
    endif()
    set(staged "${staged}.gz")
  endif()
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${destination}" TYPE FILE FILES "${staged}")
endfunction()

file(REMOVE_RECURSE "${RIVIZI_STAGE}")
foreach(page IN LISTS RIVIZI_MAN_PAGES)
  rivizi_install_document(man/${page} share/man/man1 ${page} TRUE)
  rivizi_install_document(man/ru/${page} share/man/ru/man1 ${page} TRUE)
endforeach()
rivizi_install_document(README.md share/doc/rivizi README.md FALSE)
rivizi_install_document(doc/guide.ru.md share/doc/rivizi guide.ru.md FALSE)
# The reference pages the README links to, beside it in doc/ as in the sources.
file(GLOB rivizi_pages RELATIVE "${RIVIZI_SOURCE_ROOT}/doc" "${RIVIZI_SOURCE_ROOT}/doc/*.md")
list(REMOVE_ITEM rivizi_pages guide.ru.md)
foreach(page IN LISTS rivizi_pages)
  rivizi_install_document(doc/${page} share/doc/rivizi/doc ${page} FALSE)
endforeach()
rivizi_install_document(cmake/debian/copyright share/doc/rivizi copyright FALSE)
rivizi_install_document(cmake/debian/changelog share/doc/rivizi changelog TRUE)
if(RIVIZI_DEBIAN_PACKAGE)
  rivizi_install_document(cmake/debian/lintian-overrides share/lintian/overrides rivizi FALSE)
endif()
