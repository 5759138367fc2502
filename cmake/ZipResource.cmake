# vorn_add_zip_resource(<target> <resource-id> <folder>)
# Zips every file below <folder> at build time (names inside the archive are relative to <folder>, with forward
# slashes) and compiles it into <target> as resource <resource-id> of the custom type "ZIPRES". Build scripts
# (CMakeLists.txt, *.cmake) are left out, so a skin folder may carry the CMakeLists.txt that zips it.
# A static library drops resource objects at link time: give the resource to an OBJECT library or the image.
function(vorn_add_zip_resource target id folder)
  get_filename_component(folder "${folder}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  file(GLOB_RECURSE files LIST_DIRECTORIES false CONFIGURE_DEPENDS RELATIVE "${folder}" "${folder}/*")
  if(NOT files)
    message(FATAL_ERROR "vorn_add_zip_resource: ${folder} holds no files")
  endif()
  list(FILTER files EXCLUDE REGEX "(^|/)(CMakeLists\\.txt|[^/]*\\.cmake)$")
  list(SORT files)
  set(inputs "")
  foreach(file IN LISTS files)
    list(APPEND inputs "${folder}/${file}")
  endforeach()
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_zipres_${id}")
  add_custom_command(OUTPUT "${base}.zip"
    COMMAND ${CMAKE_COMMAND} -E rm -f "${base}.zip"
    COMMAND ${CMAKE_COMMAND} -E tar cf "${base}.zip" --format=zip -- ${files}
    WORKING_DIRECTORY "${folder}"
    DEPENDS ${inputs}
    COMMENT "Zipping ${folder} into ZIPRES ${id} of ${target}"
    VERBATIM)
  file(CONFIGURE OUTPUT "${base}.rc" CONTENT "${id} ZIPRES \"${base}.zip\"\n")
  # The archive among the sources attaches its rule to the target; OBJECT_DEPENDS recompiles the .rc after it.
  target_sources(${target} PRIVATE "${base}.rc" "${base}.zip")
  set_source_files_properties("${base}.rc" PROPERTIES OBJECT_DEPENDS "${base}.zip")
endfunction()
