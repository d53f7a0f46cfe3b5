# Fails when a part's file includes by a path that climbs (..) or starts at
# the file system's root: either would reach past the part's include root
# (cmake/Parts.cmake).
# Usage: cmake "-DFILES=a.h;b.cpp" -DPART=<target> -P check_part_includes.cmake
foreach(file IN LISTS FILES)
  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(include IN LISTS includes)
    if(include MATCHES "\"([/\\\\]|[A-Za-z]:|([^\"]*[/\\\\])?\\.\\.[/\\\\])")
      message(FATAL_ERROR "${file}: ${include}: ${PART} includes the project's files only by their paths "
                          "from the root (cmake/Parts.cmake)")
    endif()
  endforeach()
endforeach()
