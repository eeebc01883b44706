# zel_add_library(NAME ALIAS zel::x [PUBLICA] [OUTPUT_NAME file] [EXPORT_MACRO M EXPORT_HEADER h])
#
# One of the project's shared libraries, built once:
#   NAME_objetos  OBJECT: where the sources go (target_sources) and where the
#                 usage requirements are declared, PUBLIC or PRIVATE (they
#                 stay the build tree's, out of the installed package);
#   NAME          SHARED: the library, versioned from the project
#                 (libNAME.so.MAJOR as its SONAME), symbols hidden but for
#                 those marked with the generated export macro.
# Every program and test links NAME, so each library's globals and type
# information exist once.
#
# A PUBLICA library is installed in the library folder, in a package of its
# own, with its plain name for the development package; the others are the
# module's private libraries, installed in its own folder (ZEL_DIR_PRIVADO)
# with their versioned names only.
#
# The export header EXPORT_HEADER (default NAME_export.h, in lower case)
# defines EXPORT_MACRO (default NAME_EXPORT, in upper case), and
# NAME_TEST_EXPORT (upper case): for what the library keeps to itself but
# its tests and benchmarks reach, exported only in a build with
# ZEL_TEST_EXPORTS (on with BUILD_TESTING or ZEL_BENCH), so an installed
# build without them (the packages') exports none of it.
# It is included as "EXPORT_HEADER".
include(GenerateExportHeader)
include(CMakeDependentOption)
cmake_dependent_option(ZEL_TEST_EXPORTS "Export what the libraries' tests reach (NAME_TEST_EXPORT)"
  ON "BUILD_TESTING OR ZEL_BENCH" OFF)

function(zel_add_library name)
  cmake_parse_arguments(ARG "PUBLICA" "ALIAS;OUTPUT_NAME;EXPORT_MACRO;EXPORT_HEADER" "" ${ARGN})
  string(TOLOWER ${name} minusculo)
  string(TOUPPER ${name} maiusculo)
  if(NOT ARG_EXPORT_HEADER)
    set(ARG_EXPORT_HEADER ${minusculo}_export.h)
  endif()
  if(NOT ARG_EXPORT_MACRO)
    set(ARG_EXPORT_MACRO ${maiusculo}_EXPORT)
  endif()

  add_library(${name}_objetos OBJECT)
  set(gerados ${CMAKE_CURRENT_BINARY_DIR}/gerado)
  if(ZEL_TEST_EXPORTS)
    set(para_testes "#define ${maiusculo}_TEST_EXPORT ${ARG_EXPORT_MACRO}")
  else()
    set(para_testes "#define ${maiusculo}_TEST_EXPORT")
  endif()
  generate_export_header(${name}_objetos
    BASE_NAME ${name}
    EXPORT_MACRO_NAME ${ARG_EXPORT_MACRO}
    EXPORT_FILE_NAME ${gerados}/${ARG_EXPORT_HEADER}
    CUSTOM_CONTENT_FROM_VARIABLE para_testes)
  target_include_directories(${name}_objetos PUBLIC $<BUILD_INTERFACE:${gerados}>)

  add_library(${name} SHARED)
  target_link_libraries(${name} PUBLIC $<BUILD_INTERFACE:${name}_objetos>)
  set_target_properties(${name} PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR})
  if(ARG_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
  endif()
  add_library(${ARG_ALIAS} ALIAS ${name})

  # Nothing outside links the private libraries by name: they are in the
  # module's CMake package only as what it needs at run time (their
  # interface is the build tree's alone).
  if(ARG_PUBLICA)
    install(TARGETS ${name} EXPORT Pkg_Vmk00461Targets
      LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${minusculo}
        NAMELINK_COMPONENT desenvolvimento)
    set_target_properties(${name} PROPERTIES INSTALL_RPATH "")
  else()
    install(TARGETS ${name} EXPORT Pkg_Vmk00461Targets
      LIBRARY DESTINATION ${ZEL_DIR_PRIVADO} COMPONENT modulo NAMELINK_SKIP)
    # beside each other, the platform library one folder up
    set_target_properties(${name} PROPERTIES INSTALL_RPATH "$ORIGIN:$ORIGIN/..")
  endif()

endfunction()
