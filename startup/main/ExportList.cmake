# Writes the dynamic list of the program: every symbol the window layers'
# module names (needs or defines), so that the module binds to the
# program's lower layers as before, while the rest stays private to the
# program and its start looks through a small symbol table.
#   cmake -DNM=nm -DMODULE=libbrenko_gui.so -DOUT=list -P ExportList.cmake
execute_process(COMMAND ${NM} -D --format=posix ${MODULE} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} -D ${MODULE} failed")
endif()
# One name a line; the names hold no semicolons or blanks.
string(REGEX MATCHALL "(^|\n)[^ @\n]+" names "${symbols}")
list(TRANSFORM names STRIP)
list(REMOVE_DUPLICATES names)
list(JOIN names "\";\n  \"" body)
set(text "{\n  \"${body}\";\n};\n")
# Unchanged text keeps the file's time: the program is not linked again.
if(EXISTS ${OUT})
  file(READ ${OUT} old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE ${OUT} "${text}")
