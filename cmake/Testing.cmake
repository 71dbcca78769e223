# Test code compiles at -O0 in every build: the libraries it drives are what
# is checked, built as they ship, and the tests' own code, the heaviest part
# of the tree to compile, builds in half the time unoptimized. Under the
# fuzzers it carries no coverage instrumentation: no fuzz target links it,
# and the counters on every comparison cost a quarter of its compile time.
# unoptimized_test_code(TARGET [WIDGETS]): WIDGETS for a window test, which
# shares the window headers' precompiled header instead of GoogleTest's.
function(unoptimized_test_code target)
  target_compile_options(${target} PRIVATE -O0)
  if(BUILD_FUZZERS)
    target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
  if(PRECOMPILED_HEADERS)
    if("WIDGETS" IN_LIST ARGN)
      set(host test_pch_widgets)
    else()
      set(host test_main_gui)
    endif()
    # A precompiled header is only taken by a compile with the same options;
    # -fPIC is the one the Qt libraries do not give every target.
    target_compile_options(${target} PRIVATE -fPIC)
    if(NOT target STREQUAL host)
      target_precompile_headers(${target} REUSE_FROM ${host})
    endif()
  endif()
endfunction()

# add_gtest(NAME SOURCES... LIBS libs...): one GoogleTest executable per
# library, each case registered with CTest.
function(add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  unoptimized_test_code(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  # A suite that needs an application object links one of the mains of
  # platform/testing instead of gtest's.
  if(NOT "test_main_core" IN_LIST T_LIBS AND NOT "test_main_gui" IN_LIST T_LIBS)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  # One locale whatever the developer's: the help is English unless a test
  # asks for Russian.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ENVIRONMENT_MODIFICATION "LC_ALL=set:C.UTF-8")
endfunction()

# add_qtest(NAME SOURCES... LIBS libs...): a Qt Test executable for a window,
# run under the offscreen platform.
function(add_qtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  unoptimized_test_code(${name} WIDGETS)
  target_link_libraries(${name} PRIVATE ${T_LIBS} Qt6::Test)
  add_test(NAME ${name} COMMAND ${name})
  # A window test that waits forever on a dialog fails instead of holding up
  # the suite.
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8" TIMEOUT 300)
endfunction()

# add_xvfb_window_test(NAME SCRIPT): runs a screenshot script, which opens the
# real program on a bare X server and checks its caption and client size,
# with the pictures going to a scratch folder instead of docs/.
# Their checks are of sizes, screens and window identity, which the plain
# build's run answers; under the sanitizers the windows are driven by the
# offscreen window tests.
function(add_xvfb_window_test name script)
  if(SANITIZE)
    return()
  endif()
  add_test(NAME ${name}
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/screenshots.d/${script} ${CMAKE_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "SCREENSHOT_DIR=${CMAKE_CURRENT_BINARY_DIR}/${name}"
    RESOURCE_LOCK xvfb
    LABELS system
    TIMEOUT 240)
endfunction()

# add_accessibility_test(NAME SCRIPT ARGS...): a script of
# scripts/accessibility/ run on a bare X server with a private session bus:
# a program's window read through AT-SPI as a screen reader reads it
# (read_window.sh: fails on a control without a name), or its keys pressed
# through the X server under either keyboard layout (latin_keys.sh). Plain
# build only, like the other real windows.
function(add_accessibility_test name script)
  if(SANITIZE)
    return()
  endif()
  add_test(NAME ${name}
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/accessibility/${script} ${CMAKE_BINARY_DIR} ${ARGN})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "SCREENSHOT_DIR=${CMAKE_CURRENT_BINARY_DIR}/${name}"
    RESOURCE_LOCK xvfb
    LABELS system
    TIMEOUT 240)
endfunction()
