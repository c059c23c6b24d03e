# The tests of the Windows build share one Wine prefix (build-windows/wine-prefix), so one
# registry. A test that registers a class of its own writes its ProgID there for its lifetime,
# and a test that creates an object by that ProgID reads it: run in parallel, one test's
# registration or removal makes another's creation fail (the class object lives only in the
# process that registered it). The tests that share ProgIDs take turns through a ctest lock:
#   wine-progids-automation   the automation tests' probe classes (Kelvaro.Test.Probe, ...)
#   wine-progids-http         the http tests' recording request, and "adodb.stream", which the
#                             http tests register over the system's own and the programs create
# Tests holding different locks, and the rest, still run in parallel.

# kelvaro_lock_wine_progids(<lock> <test executable>...): every case discovered from each
# executable (gtest_discover_tests, its <target>_TESTS list) holds the lock. The cases are known
# only when ctest reads the folder's test file, so a script included there after the discovered
# cases sets the property.
function(kelvaro_lock_wine_progids lock)
  foreach(target ${ARGN})
    get_target_property(folder ${target} SOURCE_DIR)
    set(script ${CMAKE_BINARY_DIR}/wine-progid-locks/${target}.cmake)
    file(WRITE ${script}
      "if(${target}_TESTS)\n"
      "  set_tests_properties(\${${target}_TESTS} PROPERTIES RESOURCE_LOCK ${lock})\n"
      "endif()\n")
    set_property(DIRECTORY ${folder} APPEND PROPERTY TEST_INCLUDE_FILES ${script})
  endforeach()
endfunction()
