# Fails when a kernel file includes anything by a path: the kernels include
# only files of their own folder, and system headers in angle brackets.
# Usage: cmake "-DFILES=a.h;b.cpp" -P check_includes.cmake
foreach(file IN LISTS FILES)
  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(include IN LISTS includes)
    if(include MATCHES "\"[^\"]*[/\\\\]")
      message(FATAL_ERROR "${file}: ${include}: the kernels include only files of their own folder")
    endif()
  endforeach()
endforeach()
