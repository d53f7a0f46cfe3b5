# Run by CPack on the staged archive: adds the platform README, then
# SHA256SUMS of every file (in the form `sha256sum -c` reads).
set(stage ${CPACK_TEMPORARY_DIRECTORY})
file(COPY_FILE ${CPACK_DORVANE_README} ${stage}/README.md)
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${stage} ${stage}/*)
list(REMOVE_ITEM files SHA256SUMS)
list(SORT files)
set(sums "")
foreach(file IN LISTS files)
  file(SHA256 ${stage}/${file} sum)
  string(APPEND sums "${sum}  ${file}\n")
endforeach()
file(WRITE ${stage}/SHA256SUMS "${sums}")
