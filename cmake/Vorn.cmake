# Project-wide build rules and the test helper.

# Fully static images: with the posix-threads compiler anything less leaves libwinpthread-1.dll behind,
# and the program then dies silently under Wine.
add_link_options(-static -static-libgcc -static-libstdc++)
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00)
add_compile_options(-Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)

get_filename_component(VORN_WINE_RUN ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VORN_WINE_RUN})

# vorn_add_gtest(NAME n SOURCES ... [LIBS ...] [TIMEOUT s] [GUI] [SHARDS k])
# Builds a GoogleTest program and registers it as CTest tests that run under Wine, each in its own prefix.
# GUI links it as a windows-subsystem program (it still writes to stdout through Wine). SHARDS splits a long
# program into k CTest tests (GoogleTest's sharding), so `ctest -j` can run its parts side by side.
function(vorn_add_gtest)
  cmake_parse_arguments(T "GUI" "NAME;TIMEOUT;SHARDS" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  if(T_GUI)
    target_link_options(${T_NAME} PRIVATE -mwindows)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # the runner ends, cleaned up, within its own time-out, so CTest's never has to kill it
  math(EXPR runner_timeout "${T_TIMEOUT} - 5")
  if(NOT T_SHARDS OR T_SHARDS LESS 2)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME} --gtest_color=no)
    set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT VORN_TIMEOUT=${runner_timeout})
    return()
  endif()
  math(EXPR last_shard "${T_SHARDS} - 1")
  foreach(shard RANGE ${last_shard})
    add_test(NAME ${T_NAME}.${shard} COMMAND ${T_NAME} --gtest_color=no)
    set_tests_properties(${T_NAME}.${shard} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT
      "VORN_TIMEOUT=${runner_timeout};GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()

# vorn_own_program_folder(<target>)
# A test program that keeps files beside itself (its "tmp" folder, the "qvdebug" marker, the library's cache, its
# day file in "log") gets a folder of its own, so that programs running side by side never share them: under Wine
# every program's first process has the same id, so not even a log line tells them apart.
function(vorn_own_program_folder target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${target})
endfunction()

# vorn_split_debug_info(<target>)
# Moves the debug information of a shipped image (the program, its DLLs, the sample host) out into <image>.debug
# beside it, which gdb finds through the image's debug link. Left in, it is most of the image, and every process
# that loads the image maps it: Wine reads each section of an image at every load, the DWARF sections too.
function(vorn_split_debug_info target)
  set(image $<TARGET_FILE:${target}>)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${image} ${image}.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-debug --add-gnu-debuglink=${image}.debug ${image}
    VERBATIM)
endfunction()

# vorn_copy_beside(<target> <file>...)
# Keeps copies of files (the DLLs a program loads, by name or by import) beside the program, refreshed whenever
# a file changes, also when the program itself is not relinked: a library changed alone reaches every program.
function(vorn_copy_beside target)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.beside.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:${target}>
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ARGN} $<TARGET_FILE_DIR:${target}>
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${ARGN}
    VERBATIM)
  add_custom_target(${target}_beside DEPENDS ${stamp})
  add_dependencies(${target} ${target}_beside)
endfunction()
