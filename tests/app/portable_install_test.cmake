# The portable install layout: `cmake --install` into a folder of one's own gives the program
# there and a menu entry that starts it and shows its icon from there, whatever the prefix
# (here one with a blank, which the entry's Exec must quote).
#   cmake -DBUILD=<build folder> -DFOLDER=<empty scratch folder> -P portable_install_test.cmake
set(prefix "${FOLDER}/my programs/tolvek")
file(REMOVE_RECURSE "${FOLDER}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefix}"
                OUTPUT_QUIET RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(program "${prefix}/tolvek")
if(NOT EXISTS "${program}" OR IS_DIRECTORY "${program}")
    message(FATAL_ERROR "no program at ${program}")
endif()
file(GLOB entries "${prefix}/share/applications/*.desktop")
list(LENGTH entries count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one menu entry, found: ${entries}")
endif()
file(STRINGS "${entries}" exec REGEX "^Exec=")
file(STRINGS "${entries}" icon REGEX "^Icon=")
if(NOT exec STREQUAL "Exec=\"${program}\"")
    message(FATAL_ERROR "the menu entry does not start ${program}: ${exec}")
endif()
string(REGEX REPLACE "^Icon=" "" icon_path "${icon}")
if(NOT IS_ABSOLUTE "${icon_path}" OR NOT EXISTS "${icon_path}")
    message(FATAL_ERROR "the menu entry's icon is not installed: ${icon}")
endif()
file(REMOVE_RECURSE "${FOLDER}")
