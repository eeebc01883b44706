# The Debian packages, made by CPack from the install rules' components
# (scripts/package builds them, configured for /usr):
#   pkg-vmk00461      runtime: the libraries, the module with its plain name
#                     (hosts load it by that name), the three programs;
#   pkg-vmk00461-dev  the header, the CMake package and the pkg-config file.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pkg-vmk00461)
set(CPACK_PACKAGE_VENDOR "Equipe do teclado")
set(CPACK_PACKAGE_CONTACT "Equipe do teclado <teclado@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "On-screen numeric keypad module for point-of-sale hosts")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_COMPONENTS_ALL runtime desenvolvimento)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME pkg-vmk00461)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
  "On-screen numeric keypad module for point-of-sale hosts\n The keypad module (libPkg_Vmk00461.so), the host libraries beneath it and the station tools teclado, zelparam and zeldb.")
# Qt 6 and pcsc-lite from the binaries themselves; what they load at run
# time (the SQLite driver of Qt SQL, a plug-in) and what a station wants.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libqt6sql6-sqlite")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS "pcscd, fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# The host libraries are the package's own: dpkg-shlibdeps finds them here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
  ${PROJECT_BINARY_DIR}/platform ${PROJECT_BINARY_DIR}/host/dll ${PROJECT_BINARY_DIR}/host/wbn)

set(CPACK_DEBIAN_DESENVOLVIMENTO_PACKAGE_NAME pkg-vmk00461-dev)
set(CPACK_DEBIAN_DESENVOLVIMENTO_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DESENVOLVIMENTO_PACKAGE_DEPENDS "pkg-vmk00461 (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_DESENVOLVIMENTO_DESCRIPTION
  "On-screen numeric keypad module: development files\n The module's header, its CMake package (find_package(Pkg_Vmk00461)) and its pkg-config file.")
include(CPack)
