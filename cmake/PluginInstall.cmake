# Where the plug-in library installs: beside the other libraries of a Linux
# prefix, and at the top of a Windows tree, where a user picks up the DLL.
if(WIN32)
  set(DORVANE_PLUGIN_DESTINATION . CACHE STRING "Install folder of the plug-in library")
else()
  set(DORVANE_PLUGIN_DESTINATION ${CMAKE_INSTALL_LIBDIR} CACHE STRING "Install folder of the plug-in library")
endif()
# A compile-only toolchain (the Windows ARM64 gate) links no library, so its
# install has nothing to put in place.
if(CMAKE_TRY_COMPILE_TARGET_TYPE STREQUAL "STATIC_LIBRARY" AND DORVANE_PLUGIN_ONLY)
  return()
endif()
install(TARGETS dorvane
        LIBRARY DESTINATION ${DORVANE_PLUGIN_DESTINATION} COMPONENT plugin
        RUNTIME DESTINATION ${DORVANE_PLUGIN_DESTINATION} COMPONENT plugin
        # The host finds REALPluginMain by name; nothing links against an import library.
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT import_library EXCLUDE_FROM_ALL)
