# Helpers that give every target of our own the same language level and warnings.

set(KELVARO_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual -Wnull-dereference
    -Wimplicit-fallthrough -Werror)

# kelvaro_library(<name> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
function(kelvaro_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${KELVARO_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# kelvaro_executable(<name> SOURCES ... [DEPS ...])
function(kelvaro_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${KELVARO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

# The ctest label of the tests defined in the current folder: its layer or tool, the first folder
# of its path in the source tree (for tests/<name>/..., <name>), so that `ctest -L http` runs
# every test of http/.
function(kelvaro_folder_label out)
  file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" ";" folders "${path}")
  list(GET folders 0 label)
  list(LENGTH folders depth)
  if(label STREQUAL "tests" AND depth GREATER 1)
    list(GET folders 1 label)
  endif()
  set(${out} ${label} PARENT_SCOPE)
endfunction()

# kelvaro_test(<name> SOURCES ... [DEPS ...] [LABELS ...])
# One GoogleTest executable; every test case becomes a ctest test, labelled with its folder's
# label (kelvaro_folder_label) and the LABELS given.
function(kelvaro_test name)
  if(NOT KELVARO_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${KELVARO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  kelvaro_folder_label(folder_label)
  # Under an emulator (Wine) a listing can take longer than natively.
  if(CMAKE_CROSSCOMPILING)
    set(discovery_timeout 300)
  else()
    set(discovery_timeout 60)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT ${discovery_timeout}
                       PROPERTIES LABELS "${folder_label};${ARG_LABELS}")
endfunction()
