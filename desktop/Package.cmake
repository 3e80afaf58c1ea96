# The Debian package (cpack -G DEB in the build folder): the files of the
# install component "normaris", with dependencies computed by dpkg-shlibdeps.
# Its maintainer scripts do what the "setup" component does for a plain
# install, with update-alternatives for the library links.
if(NOT NORMARIS_WITH_QT)
  return()
endif()

set(package_scripts ${CMAKE_BINARY_DIR}/desktop/debian)
foreach(script postinst prerm)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/${script}.in ${package_scripts}/${script} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME normaris)
set(CPACK_PACKAGE_VENDOR Klarwerk)
set(CPACK_PACKAGE_CONTACT "Klarwerk <support@klarwerk.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Betrachter für Gesetze, Verordnungen und Gesetzblätter")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Normaris zeigt eine Bibliothek von Rechtsvorschriften mit Inhaltsverzeichnis,
Verweisen, Stichwort-, Kategorie- und Volltextsuche, Lesezeichen, Anmerkungen
und Druck. Dabei: eine Demobibliothek, normaris-build zum Erstellen eigener
Bibliotheken (auch aus den Bundesgesetzen) und normrate, ein Rechner für die
Einstufung von Druckgeräten nach der Druckgeräteverordnung.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};normaris;/")
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What dpkg-shlibdeps cannot see: the desktop's opener for PDFs and links.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-dejavu-core, desktop-file-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${package_scripts}/postinst;${package_scripts}/prerm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
