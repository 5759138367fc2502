# Checks the export table of QvCefSdk.dll: exactly the 24 names, in ascending byte order, ordinals 1 to 24.
#   cmake -DOBJDUMP=<objdump> -DDLL=<QvCefSdk.dll> -P CheckExports.cmake
set(expected
  __init __init_ex append_cmdline async_op_browser close_all create_child_web create_osr_web create_osr_web2
  create_pop_web get_dpi get_dpi_ex get_dpi_from_monitor get_dpi_from_monitor_ex notify_screeninfo_changed
  register_async_jsnative_func register_jsnative_func set_caption_rect set_caption_rect_padding
  set_osr_transparent_color sync_op_browser un_initialize x_free x_malloc x_realloc)

execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "objdump failed on ${DLL}")
endif()
if(NOT dump MATCHES "Ordinal Base[ \t]+1\n")
  message(FATAL_ERROR "the ordinal base is not 1")
endif()
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)+" table "${dump}")
string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" rows "${table}")
set(index 0)
set(names)
foreach(row IN LISTS rows)
  string(REGEX REPLACE "^\\[ *([0-9]+)\\] (.+)$" "\\1;\\2" parts "${row}")
  list(GET parts 0 slot)
  list(GET parts 1 name)
  if(NOT slot EQUAL index)
    message(FATAL_ERROR "${name} has ordinal ${slot} + 1, expected ${index} + 1")
  endif()
  list(APPEND names ${name})
  math(EXPR index "${index} + 1")
endforeach()
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "exports are:\n  ${names}\nexpected:\n  ${expected}")
endif()
message(STATUS "24 exports, ordinals 1 to 24 in ascending name order")
