# What the Debian packages hold besides the libraries and programs, by
# install component (scripts/package makes one package of each):
#   modulo           libpkg-vmk00461-1: the module and its private libraries;
#   zelplataforma    libzelplataforma1: the platform library;
#   desenvolvimento  pkg-vmk00461-dev: headers, plain names, CMake and
#                    pkg-config files;
#   estacao          pkg-vmk00461-estacao: the station programs and their
#                    manual pages.
foreach(programa teclado zelparam zeldb)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/man/${programa}.1
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT estacao)
endforeach()
