# The environment every test runs with: the test data's folder, the
# sanitizers' options in a sanitizer build, then the test's own settings.
macro(_zel_ambiente_teste var)
  set(${var} ZEL_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data)
  if(ZEL_SANITIZE)
    # A report ends the process with 66, which no program of ours uses: the
    # demo host's own 1 (not confirmed) must not hide one in a child.
    list(APPEND ${var}
      ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1:check_initialization_order=1:exitcode=66
      LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0
      UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)
  endif()
  list(APPEND ${var} ${ARGN})
endmacro()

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
  _zel_ambiente_teste(env QT_QPA_PLATFORM=offscreen ${ARG_ENV})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()

# zel_add_script_test(NAME COMMAND cmd args... [ENV K=V ...] [FIXTURES f] [TIMEOUT s] [LABELS l])
# A test that a script of the tests' own runs (a rig it starts and stops
# itself), registered with the same environment rules as zel_add_test.
function(zel_add_script_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "COMMAND;ENV;FIXTURES;LABELS;LOCKS" ${ARGN})
  add_test(NAME ${name} COMMAND ${ARG_COMMAND})
  _zel_ambiente_teste(env ${ARG_ENV})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
  if(ARG_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  endif()
  if(ARG_FIXTURES)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${ARG_FIXTURES}")
  endif()
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
  if(ARG_LOCKS)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${ARG_LOCKS}")
  endif()
endfunction()
