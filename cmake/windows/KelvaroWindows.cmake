# What the Windows build adds after the core (text, platform, http, lookup): the command-line
# front end and the program with its window and tray icon (app/), and the release zip. The
# Linux-only tools are left out.
set(KELVARO_WINDOWS_ZIP ${CMAKE_BINARY_DIR}/package/kelvaro-windows-x86_64.zip)
add_subdirectory(cli)
# kelvaro.exe's icon and version come from a resource script.
enable_language(RC)
add_subdirectory(app)
add_subdirectory(packaging/windows)
add_subdirectory(tests/wine/e2e)

# Tests that share ProgIDs in the Wine prefix's registry take turns (KelvaroWineRegistryLock.cmake;
# the command-line tests, whose programs create "adodb.stream", set the http lock themselves).
if(KELVARO_BUILD_TESTS)
  include(KelvaroWineRegistryLock)
  kelvaro_lock_wine_progids(wine-progids-automation kelvaro_automation_tests)
  kelvaro_lock_wine_progids(wine-progids-http kelvaro_http_tests)
endif()
