# cmake -DOBJDUMP=<objdump> "-DFOLDERS=<folder>;..." -P ProgramImagesTest.cmake
# Fails when an image in one of the program folders (the menu client's, the library's sample host's) still holds
# its debug information instead of naming the file that keeps it: every process that loads the image maps all of
# it, and Wine reads each section of an image at every load.
foreach(folder ${FOLDERS})
  file(GLOB images ${folder}/*.exe ${folder}/*.dll)
  if(NOT images)
    message(FATAL_ERROR "no program images in ${folder}")
  endif()
  foreach(image ${images})
    execute_process(COMMAND ${OBJDUMP} -h ${image} OUTPUT_VARIABLE sections RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "${OBJDUMP} cannot read ${image}")
    endif()
    if(sections MATCHES " \\.debug_")
      message(FATAL_ERROR "${image} holds its debug information")
    endif()
    if(NOT sections MATCHES " \\.gnu_debuglink ")
      message(FATAL_ERROR "${image} names no file with its debug information")
    endif()
  endforeach()
endforeach()
