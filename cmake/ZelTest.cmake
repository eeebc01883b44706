# zel_add_test(NAME SOURCES a.cpp b.cpp LIBS x y [LABELS l1 l2] [ENV K=V ...]
#              [COMMAND launcher args...])
# One GoogleTest executable, registered as one CTest test. Widget tests run on
# Qt's offscreen platform. COMMAND runs the test through a launcher (one that
# builds what the test needs around it), the executable's path last.
function(zel_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS;ENV;COMMAND" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  add_test(NAME ${name} COMMAND ${ARG_COMMAND} $<TARGET_FILE:${name}>)
  set(env QT_QPA_PLATFORM=offscreen ZEL_TESTS_DATA=${PROJECT_SOURCE_DIR}/tests/data ${ARG_ENV})
  if(ZEL_SANITIZE)
    # A report ends the process with 66, which no program of ours uses: the
    # demo host's own 1 (not confirmed) must not hide one in a child.
    list(APPEND env
      ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1:check_initialization_order=1:exitcode=66
      LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0
      UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()
