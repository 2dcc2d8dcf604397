# The suite's temporary folder (TMPDIR of every test). Run with -DPASTA=<folder> -DMODO=prepara
# before the tests: the folder made empty. With -DMODO=confere after them: it fails naming
# whatever a test left there (a print, a work folder, a downloaded file), so that nothing the
# module writes stays in the shared temporary folder. The runtime folder Qt makes there when
# the session has none is the platform's, not a file of the module.
if(NOT PASTA)
  message(FATAL_ERROR "PASTA not given")
endif()
if(MODO STREQUAL "prepara")
  file(REMOVE_RECURSE "${PASTA}")
  file(MAKE_DIRECTORY "${PASTA}")
elseif(MODO STREQUAL "confere")
  file(GLOB deixados RELATIVE "${PASTA}" LIST_DIRECTORIES true "${PASTA}/*" "${PASTA}/.*")
  list(FILTER deixados EXCLUDE REGEX "^(\\.|\\.\\.|runtime-.*)$")
  if(deixados)
    list(SORT deixados)
    list(JOIN deixados "\n  " lista)
    message(FATAL_ERROR "The tests left in the temporary folder ${PASTA}:\n  ${lista}")
  endif()
else()
  message(FATAL_ERROR "MODO must be prepara or confere")
endif()
