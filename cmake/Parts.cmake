# The parts the build keeps apart. A part is a library whose one include
# directory of the project is its include root: a folder of the build tree
# (parts/<target>/) that holds links to the project's folders and files the
# part may include, under the paths they have in the source tree (host/,
# plugin/log.h). An include of anything else does not compile: "fatal error:
# plugin/registration.h: No such file or directory". The lines between the
# parts are the SEES lists, one per library, in the part's CMakeLists.txt;
# docs/architecture.md draws them.
#
#   dorvane_include_root(<target> <PRIVATE|PUBLIC> SEES <path or glob>...)
#
# Each path is relative to the project's root; a glob (text/*.h) links each
# file it matches, and is looked at again on every build. A relative or
# absolute quoted include would reach past the root, so each build that
# changes a file of the part also checks that none has one (the text
# kernels, which see no root at all, check theirs themselves).
function(dorvane_include_root target scope)
  cmake_parse_arguments(ARG "" "" "SEES" ${ARGN})
  set(root ${PROJECT_BINARY_DIR}/parts/${target})
  file(REMOVE_RECURSE ${root})  # removes the links, never what they point at
  # What docs/architecture.md's table of parts is checked against.
  list(JOIN ARG_SEES "\n" sees_text)
  file(WRITE ${root}.sees "${sees_text}\n")
  set(seen "")
  foreach(path IN LISTS ARG_SEES)
    if(path MATCHES "[*]")
      file(GLOB matched RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${path})
      list(APPEND seen ${matched})
    elseif(EXISTS ${PROJECT_SOURCE_DIR}/${path})
      list(APPEND seen ${path})
    else()
      message(FATAL_ERROR "${target} sees ${path}, which the project does not have")
    endif()
  endforeach()
  foreach(path IN LISTS seen)
    get_filename_component(folder ${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${root}/${path} SYMBOLIC COPY_ON_ERROR)
  endforeach()
  if(scope STREQUAL "PUBLIC")
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
  else()
    target_include_directories(${target} ${scope} ${root})
  endif()

  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(files "")
  set(folders ${source_dir})
  foreach(source IN LISTS sources)
    if(NOT IS_ABSOLUTE ${source})
      set(source ${source_dir}/${source})
    endif()
    list(APPEND files ${source})
    get_filename_component(folder ${source} DIRECTORY)
    list(APPEND folders ${folder})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  foreach(folder IN LISTS folders)  # the headers beside the sources
    file(GLOB headers CONFIGURE_DEPENDS ${folder}/*.h)
    list(APPEND files ${headers})
  endforeach()
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_includes.checked)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} "-DFILES=${files}" -DPART=${target}
            -P ${PROJECT_SOURCE_DIR}/cmake/check_part_includes.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/check_part_includes.cmake
    COMMENT "Checking that ${target} includes by no path that climbs past its include root"
    VERBATIM)
  add_custom_target(${target}_includes DEPENDS ${stamp})
  add_dependencies(${target} ${target}_includes)
endfunction()
