# Run by CPack on the staged install tree before it is packed: man pages
# gzipped (no time stamp, best compression), and the package's changelog
# and copyright in its doc directory.
file(GLOB_RECURSE staged_readme "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/README.md")
list(FILTER staged_readme INCLUDE REGEX "/share/doc/quillory/README\\.md$")
list(LENGTH staged_readme found)
if(NOT found EQUAL 1)
  message(FATAL_ERROR "the staged tree has ${found} README.md files: ${staged_readme}")
endif()
get_filename_component(doc_dir "${staged_readme}" DIRECTORY)
get_filename_component(share_dir "${doc_dir}/../.." ABSOLUTE)

function(gzip_file path)
  execute_process(COMMAND gzip -9nf "${path}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip of ${path} failed")
  endif()
endfunction()

file(GLOB man_pages "${share_dir}/man/man1/*.1")
foreach(page IN LISTS man_pages)
  gzip_file("${page}")
endforeach()
configure_file("${CPACK_QUILLORY_SOURCE_DIR}/doc/copyright" "${doc_dir}/copyright" COPYONLY)
configure_file("${CPACK_QUILLORY_SOURCE_DIR}/doc/changelog" "${doc_dir}/changelog" COPYONLY)
gzip_file("${doc_dir}/changelog")
