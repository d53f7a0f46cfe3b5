# Checks a Windows build of the plug-in: a PE32+ DLL for the expected machine,
# REALPluginMain its only export, imports from nothing but KERNEL32 and the C
# runtime, and its version resource names the product and the project version.
#   cmake -DDLL=dorvane.dll -DMACHINE=AMD64 -DOBJDUMP=x86_64-w64-mingw32-objdump -P check_windows_dll.cmake
#   cmake -DDLL=dorvane.dll -DMACHINE=ARM64 -DREADOBJ=llvm-readobj-16 -P check_windows_dll.cmake
# Without MACHINE the machine is not checked.
# llvm-objdump does not list a PE file's exports, so LLVM tools go through llvm-readobj.
if(READOBJ)
  execute_process(COMMAND ${READOBJ} --file-headers --coff-imports --coff-exports ${DLL}
                  OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
  if(MACHINE AND (NOT headers MATCHES "Machine: IMAGE_FILE_MACHINE_${MACHINE} "
                  OR NOT headers MATCHES "Magic: 0x20B" OR NOT headers MATCHES "IMAGE_FILE_DLL"))
    message(FATAL_ERROR "${DLL} is not a PE32+ DLL for ${MACHINE}")
  endif()
  # Each block opens with its kind and, for imports, names the DLL on its first line.
  string(REGEX MATCHALL "(Delay)?Import {\n *Name: [^\n]+" imports "${headers}")
  list(TRANSFORM imports REPLACE "^(Delay)?Import {\n *Name: " "")
  string(REGEX MATCHALL "Export {\n *Ordinal: [0-9]+\n *Name: [^\n]*" exports "${headers}")
  list(TRANSFORM exports REPLACE "^Export {\n *Ordinal: [0-9]+\n *Name: " "")
else()
  execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
  # objdump names the machine in the file format, and the characteristics per flag.
  set(format_AMD64 pei-x86-64)
  set(format_ARM64 pei-aarch64-little)
  if(MACHINE AND (NOT headers MATCHES "file format ${format_${MACHINE}}\n"
                  OR NOT headers MATCHES "\nMagic[\t ]+020b" OR NOT headers MATCHES "\n[\t ]+DLL\n"))
    message(FATAL_ERROR "${DLL} is not a PE32+ DLL for ${MACHINE}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
  list(TRANSFORM imports REPLACE "^DLL Name: " "")
  # The names stand under the "[Ordinal/Name Pointer] Table" heading, up to a blank line.
  string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(([^\n]+\n)*)" _ "${headers}")
  string(REGEX MATCHALL "\\[ *[0-9]+\\] [A-Za-z_][A-Za-z0-9_@]*" exports "${CMAKE_MATCH_1}")
  list(TRANSFORM exports REPLACE "^\\[ *[0-9]+\\] " "")
endif()

if(NOT imports)
  message(FATAL_ERROR "${DLL}: no imports found; is this a Windows DLL?")
endif()
foreach(import IN LISTS imports)
  string(TOLOWER "${import}" name)
  if(NOT name MATCHES "^(kernel32|msvcrt|ucrtbase|api-ms-win-crt-[a-z0-9-]+)\\.dll$")
    message(FATAL_ERROR "${DLL} imports from ${name}")
  endif()
endforeach()

if(NOT exports STREQUAL "REALPluginMain")
  message(FATAL_ERROR "${DLL} exports '${exports}', expected only REALPluginMain")
endif()
list(JOIN imports ", " import_list)
message(STATUS "${DLL}: ${MACHINE} DLL, exports REALPluginMain only; imports ${import_list}")

# The version resource names the product and the project's one version.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../CMakeLists.txt project_line REGEX "^project\\(dorvane VERSION ")
string(REGEX MATCH "VERSION ([0-9]+\\.[0-9]+\\.[0-9]+)" _ "${project_line}")
find_program(PYTHON3 NAMES python3 REQUIRED)
execute_process(COMMAND ${PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/check_version_resource.py ${DLL} Dorvane ${CMAKE_MATCH_1}
                RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE failure)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${failure}")
endif()
string(STRIP "${said}" said)
message(STATUS "${said}")
