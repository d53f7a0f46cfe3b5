# Packs this build's release archive twice and checks what a user gets: the
# same bytes both times, the archive's own .sha256, LICENSE, the third-party
# notices naming each shipped binary, the README for the platform naming the
# version and the library, the library itself, and a SHA256SUMS line for
# every file.
#   cmake -DBUILD=<build folder> -DSOURCE=<source folder> -DWORK=<scratch folder> -DVERSION=x.y.z -P check_release_archive.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/unpacked)
foreach(pass first second)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSETTINGS=${BUILD}/release/archive-settings.cmake -DOUT=${WORK}/${pass}
                          -DEPOCH=1700000000 -P ${SOURCE}/cmake/release/make_archive.cmake
                  OUTPUT_VARIABLE said ERROR_VARIABLE said RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "make_archive.cmake failed:\n${said}")
  endif()
endforeach()
file(GLOB archives ${WORK}/first/dorvane-${VERSION}-*.tar.gz ${WORK}/first/dorvane-${VERSION}-*.zip)
list(LENGTH archives count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one archive dorvane-${VERSION}-<target>, found '${archives}'")
endif()
get_filename_component(name ${archives} NAME)
file(SHA256 ${archives} sum)
file(SHA256 ${WORK}/second/${name} again)
if(NOT sum STREQUAL again)
  message(FATAL_ERROR "${name}: two packings of the same build differ (${sum}, ${again})")
endif()

file(READ ${archives}.sha256 listed)
if(NOT listed STREQUAL "${sum}  ${name}\n")
  message(FATAL_ERROR "${name}.sha256 says '${listed}', the archive's SHA-256 is ${sum}")
endif()

file(ARCHIVE_EXTRACT INPUT ${archives} DESTINATION ${WORK}/unpacked)
string(REGEX REPLACE "\\.(tar\\.gz|zip)$" "" top ${name})
set(root ${WORK}/unpacked/${top})
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${root} ${root}/*)
file(STRINGS ${root}/SHA256SUMS lines)
list(LENGTH files file_count)
list(LENGTH lines line_count)
math(EXPR file_count "${file_count} - 1")  # SHA256SUMS does not list itself
if(NOT line_count EQUAL file_count)
  message(FATAL_ERROR "SHA256SUMS has ${line_count} lines for ${file_count} files")
endif()
foreach(line IN LISTS lines)
  string(REGEX MATCH "^([0-9a-f]+)  (.+)$" _ "${line}")
  file(SHA256 ${root}/${CMAKE_MATCH_2} sum)
  if(NOT sum STREQUAL CMAKE_MATCH_1)
    message(FATAL_ERROR "SHA256SUMS: ${CMAKE_MATCH_2} has SHA-256 ${sum}, listed ${CMAKE_MATCH_1}")
  endif()
endforeach()

file(READ ${root}/LICENSE licence)
if(NOT licence MATCHES "^MIT License\n\nCopyright \\(c\\) [0-9]+ The Dorvane developers\n")
  message(FATAL_ERROR "LICENSE is not the project's MIT licence:\n${licence}")
endif()
file(READ ${root}/THIRD-PARTY-NOTICES.txt notices)
file(READ ${root}/README.md readme)
string(REGEX MATCH "`([^`]*libdorvane\\.so|dorvane\\.dll)`" _ "${readme}")
set(library "${CMAKE_MATCH_1}")
if(NOT readme MATCHES "^# Dorvane ${VERSION} for " OR NOT library OR NOT EXISTS ${root}/${library})
  message(FATAL_ERROR "README.md does not name version ${VERSION} and a library the archive holds:\n${readme}")
endif()
if(NOT notices MATCHES "\n${library}:\n")
  message(FATAL_ERROR "THIRD-PARTY-NOTICES.txt says nothing of ${library}:\n${notices}")
endif()
# What a plug-in author builds from without the sources: the guide, the
# validator's pages, the example and the MinGW toolchain file.
foreach(shipped share/doc/hostsim/plugin-authors.md share/doc/hostsim/validator-trace-and-sweep.md
                share/doc/hostsim/validator-fuzz-versions-lint.md share/doc/hostsim/isolation.md
                share/doc/hostsim/examples/plugin-author/CMakeLists.txt share/hostsim/windows-x64-mingw.cmake)
  if(NOT EXISTS ${root}/${shipped})
    message(FATAL_ERROR "${name} has no ${shipped}")
  endif()
endforeach()
# A Linux archive holds the shells' completion of the tool, where they look under its prefix.
if(library MATCHES "\\.so$")
  foreach(shipped share/bash-completion/completions/hostsim share/zsh/site-functions/_hostsim)
    if(NOT EXISTS ${root}/${shipped})
      message(FATAL_ERROR "${name} has no ${shipped}")
    endif()
  endforeach()
endif()
message(STATUS "${name}: ${line_count} files, README names ${library}")
