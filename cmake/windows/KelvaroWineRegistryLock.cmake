# The tests of the Windows build share one Wine prefix (build-windows/wine-prefix), so one
# registry. A test that registers a class of its own writes its ProgID there for its lifetime
# (the http tests register over the system's "WinHttp.WinHttpRequest.5.1" and "adodb.stream",
# and restore the earlier class afterwards), and a test that creates an object by that ProgID
# reads it. Run in parallel, one test's registration or removal makes another's creation fail
# (the class object lives only in the process that registered it), and two overlapping
# registrations of one ProgID can leave it naming a class that is gone for good. So the tests
# that register ProgIDs or create objects by them take turns through the ctest lock
# wine-progids; the rest still run in parallel.

# kelvaro_lock_wine_progids(<test executable> [EXCEPT_SUITES <suite>...]): every case discovered
# from the executable (gtest_discover_tests, its <target>_TESTS list) holds the lock, but those of
# the suites named, which share no ProgID with another test (a new suite takes turns until it is
# named here). The cases are known only when ctest reads the folder's test file, so a script
# included there after the discovered cases sets the property.
function(kelvaro_lock_wine_progids target)
  cmake_parse_arguments(ARG "" "" "EXCEPT_SUITES" ${ARGN})
  list(JOIN ARG_EXCEPT_SUITES "|" except)
  if(except STREQUAL "")
    set(except "-")  # no suite name is "-"
  endif()
  string(CONFIGURE [=[
foreach(test IN LISTS @target@_TESTS)
  if(NOT test MATCHES "^(@except@)\\.")
    set_tests_properties("${test}" PROPERTIES RESOURCE_LOCK wine-progids)
  endif()
endforeach()
]=] script_text @ONLY)
  set(script ${CMAKE_BINARY_DIR}/wine-progid-locks/${target}.cmake)
  file(WRITE ${script} "${script_text}")
  get_target_property(folder ${target} SOURCE_DIR)
  set_property(DIRECTORY ${folder} APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
