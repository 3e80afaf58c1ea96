# Install time: symbolic links in the binary folder to the programs in the
# program folder. Relative, so that they also hold in an unpacked package.
set(bindir "${CMAKE_INSTALL_PREFIX}/${NORMARIS_INSTALL_BINDIR}")
file(RELATIVE_PATH target "${bindir}" "${NORMARIS_INSTALL_DIR}")
file(MAKE_DIRECTORY "$ENV{DESTDIR}${bindir}")
foreach(program normaris normrate normaris-build)
  set(link "$ENV{DESTDIR}${bindir}/${program}")
  message(STATUS "Installing: ${link} -> ${target}/${program}")
  file(REMOVE "${link}")
  file(CREATE_LINK "${target}/${program}" "${link}" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${bindir}/${program}")
endforeach()
