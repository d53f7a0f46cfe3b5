# CPack's External generator hands the package step to make_archive.cmake,
# which writes the archive and its .sha256 into CPack's package folder.
set(SETTINGS ${CPACK_DORVANE_ARCHIVE_SETTINGS})
set(OUT ${CPACK_PACKAGE_DIRECTORY})
include(${CPACK_DORVANE_MAKE_ARCHIVE})
