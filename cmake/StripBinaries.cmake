# Run by CPack on its staging tree: the tool without symbols and without the .comment and
# .note sections, which say only which compiler built it and which Debian strips from every
# binary it ships. The build id and the ABI tag are other sections and stay.
file(GLOB_RECURSE binaries "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
foreach(binary IN LISTS binaries)
  execute_process(COMMAND "${CPACK_NETINV_STRIP}" --strip-all --remove-section=.comment
                          --remove-section=.note "${binary}"
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${CPACK_NETINV_STRIP} failed on ${binary}")
  endif()
endforeach()
