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

# Tests that register ProgIDs in the Wine prefix's registry or create objects by them take turns
# (KelvaroWineRegistryLock.cmake); the command-line tests, whose programs create the system's
# objects, set the lock themselves.
if(KELVARO_BUILD_TESTS)
  include(KelvaroWineRegistryLock)
  kelvaro_lock_wine_progids(kelvaro_automation_tests
    EXCEPT_SUITES CallBoundary CallBoundaryTest CallOutcome ComInitWin32Test ConvertVariant
                  ObjectRefTest)
  kelvaro_lock_wine_progids(kelvaro_http_tests
    EXCEPT_SUITES CollectSetCookiesInTest CookieValueInTest MergeCookieTextsTest LastErrorTextTest)
endif()
