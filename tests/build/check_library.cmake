# Checks an ELF build of the plug-in: REALPluginMain is the only defined
# dynamic symbol, no static initialiser of the plug-in's own is compiled in,
# .init_array holds no more than the C runtime's own entries, and it has no
# packed relative relocations, which glibc before 2.36 refuses to load.
find_program(NM nm REQUIRED)
find_program(READELF readelf REQUIRED)

execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE exports COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[^\n]+" export_lines "${exports}")
set(names "")
foreach(line IN LISTS export_lines)
  string(REGEX REPLACE "^.* " "" name "${line}")
  list(APPEND names ${name})
endforeach()
if(NOT names STREQUAL "REALPluginMain")
  message(FATAL_ERROR "exports are '${names}', expected only REALPluginMain")
endif()

execute_process(COMMAND ${NM} ${LIBRARY} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
if(symbols MATCHES "_GLOBAL__sub_I_[^\n]*")
  message(FATAL_ERROR "the library runs a static constructor at load: ${CMAKE_MATCH_0}")
endif()

execute_process(COMMAND ${READELF} -S -W ${LIBRARY} OUTPUT_VARIABLE sections COMMAND_ERROR_IS_FATAL ANY)
if(sections MATCHES "\\.init_array +INIT_ARRAY +[0-9a-f]+ +[0-9a-f]+ +([0-9a-f]+)")
  math(EXPR entries "0x${CMAKE_MATCH_1} / 8")
  set(runtime_entries 1)
  # On aarch64, libgcc's atomics helpers bring their own entry, which picks the
  # CPU's atomic instructions.
  if(symbols MATCHES "[0-9a-f]+ t init_have_lse_atomics\n")
    set(runtime_entries 2)
  endif()
  if(entries GREATER runtime_entries)
    message(FATAL_ERROR ".init_array holds ${entries} entries; only the C runtime's own (${runtime_entries}) are expected")
  endif()
endif()
execute_process(COMMAND ${READELF} -d -W ${LIBRARY} OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
if(dynamic MATCHES "\\(RELR\\)")
  message(FATAL_ERROR "the library has packed relative relocations (DT_RELR): glibc before 2.36 does not load it")
endif()
message(STATUS "exports: ${names}; no static constructors; no packed relative relocations")
