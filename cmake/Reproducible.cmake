# Release archives hold the same bytes whichever clone built them: with
# DORVANE_REPRODUCIBLE no source or build path is in the binaries, and no
# Windows build writes a link time into its PE header. Each shipped binary
# leaves a link map, from which the archive's third-party notices are written
# (cmake/release/notices.py).
option(DORVANE_REPRODUCIBLE "Build binaries without source or build paths" OFF)
if(DORVANE_REPRODUCIBLE AND NOT MSVC)
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)
endif()
# A PE header's link time says nothing the host reads: every Windows build
# leaves it 0, so two links (and strips) of the same objects are the same bytes.
if(WIN32 AND NOT MSVC)
  add_link_options(-Wl,--no-insert-timestamp)
endif()

# The link map of a shipped binary, as link-maps/<target>.map in the build
# folder: every build keeps one, so every build can pack its archive.
function(dorvane_link_map target)
  if(TARGET ${target} AND NOT MSVC)
    file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/link-maps)
    target_link_options(${target} PRIVATE -Wl,-Map=${PROJECT_BINARY_DIR}/link-maps/${target}.map)
    # lld's own map of a COFF link names no library; lld-link's map names each object's.
    if(WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      target_link_options(${target} PRIVATE -Wl,-Xlink=-map:${PROJECT_BINARY_DIR}/link-maps/${target}.libraries.map)
    endif()
  endif()
endfunction()
