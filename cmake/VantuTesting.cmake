include(GoogleTest)

# What every test process runs with under the sanitizers.
set(VANTU_SANITIZER_ENVIRONMENT
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

# A test executable linked to the main that suits it: GUI tests get a QApplication, the others a
# QCoreApplication.
function(vantu_test_executable name gui)
  add_executable(${name} ${ARGN})
  if(gui)
    target_link_libraries(${name} PRIVATE vantu_test_main_gui)
  else()
    target_link_libraries(${name} PRIVATE vantu_test_main_core)
  endif()
endfunction()

# vantu_add_test(<name> [GUI] SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable run by CTest offscreen. Its main gives every process fresh settings
# folders; GUI tests get a QApplication, the others a QCoreApplication.
function(vantu_add_test name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS" ${ARGN})
  vantu_test_executable(${name} "${ARG_GUI}" ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock ${ARG_LIBS})
  target_compile_definitions(${name} PRIVATE VANTU_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      TIMEOUT 300
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${VANTU_SANITIZER_ENVIRONMENT}")
endfunction()

# vantu_add_display_test(<name> TEST <ctest name> [GUI] [PROGRAM] SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable run whole under Xvfb, where windows become active and dialogs open.
# PROGRAM names the program to start in VANTU2_PROGRAM.
function(vantu_add_display_test name)
  cmake_parse_arguments(ARG "GUI;PROGRAM" "TEST" "SOURCES;LIBS" ${ARGN})
  vantu_test_executable(${name} "${ARG_GUI}" ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest ${ARG_LIBS})
  if(ARG_PROGRAM)
    target_compile_definitions(${name} PRIVATE VANTU2_PROGRAM="$<TARGET_FILE:vantu2>")
    add_dependencies(${name} vantu2)
  endif()
  add_test(NAME ${ARG_TEST} COMMAND xvfb-run -a -s "-screen 0 1920x1080x24" $<TARGET_FILE:${name}>)
  set_tests_properties(${ARG_TEST} PROPERTIES
    TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;${VANTU_SANITIZER_ENVIRONMENT}")
endfunction()
