# Project-wide build rules and the test helper.

# Fully static images: with the posix-threads compiler anything less leaves libwinpthread-1.dll behind,
# and the program then dies silently under Wine.
add_link_options(-static -static-libgcc -static-libstdc++)
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00)
add_compile_options(-Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)

get_filename_component(VORN_WINE_RUN ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VORN_WINE_RUN})

# vorn_add_gtest(NAME n SOURCES ... [LIBS ...] [TIMEOUT s] [GUI] [DATA files...])
# Builds a GoogleTest program and registers it as one CTest test that runs under Wine in its own prefix.
# GUI links it as a windows-subsystem program (it still writes to stdout through Wine).
function(vorn_add_gtest)
  cmake_parse_arguments(T "GUI" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  if(T_GUI)
    target_link_options(${T_NAME} PRIVATE -mwindows)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} --gtest_color=no)
  # the runner kills the program itself a little earlier, so Wine's processes are cleaned up too
  math(EXPR runner_timeout "${T_TIMEOUT} - 10")
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT VORN_TIMEOUT=${runner_timeout})
endfunction()
