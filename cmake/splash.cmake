# The boot splash (src/splash): bootshow.so, a Plymouth splash plugin, and
# the theme that names it (src/splash/quarn), when libplymouth-dev is here.
# `cmake --install` puts both where Plymouth looks for them.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(PLYMOUTH QUIET IMPORTED_TARGET ply-splash-core)
endif()
bootshow_needs(BOOTSHOW_SPLASH "the boot splash" libplymouth-dev PLYMOUTH_FOUND)
if(NOT BOOTSHOW_SPLASH)
  return()
endif()
pkg_get_variable(_bootshow_plydir ply-splash-core pluginsdir)
pkg_get_variable(_bootshow_themesdir ply-splash-core themesdir)
set(BOOTSHOW_PLYMOUTH_PLUGINDIR "${_bootshow_plydir}" CACHE PATH "Where Plymouth loads splash plugins from")
set(BOOTSHOW_PLYMOUTH_THEMEDIR "${_bootshow_themesdir}" CACHE PATH "Where Plymouth's themes are")

# A shared object is made of position-independent code: the plugin compiles
# the core and what it takes of src/common for itself, as the program's
# modules do, and exports nothing but Plymouth's entry.
get_target_property(_bootshow_core_sources bootshow_core SOURCES)
file(GLOB SPLASH_SOURCES CONFIGURE_DEPENDS src/splash/*.cpp)
list(REMOVE_ITEM SPLASH_SOURCES ${CMAKE_SOURCE_DIR}/src/splash/plugin.cpp)
add_library(bootshow_splash_code STATIC ${_bootshow_core_sources} ${SPLASH_SOURCES}
  src/common/realtime.cpp src/common/keys.cpp src/common/keyscript.cpp src/common/keynames.cpp
  src/common/sjis.cpp ${BOOTSHOW_GENERATED_DIR}/sjistable.cpp)
target_include_directories(bootshow_splash_code PUBLIC src ${BOOTSHOW_GENERATED_DIR})
find_package(Threads REQUIRED)
target_link_libraries(bootshow_splash_code PUBLIC Threads::Threads)
set_target_properties(bootshow_splash_code PROPERTIES POSITION_INDEPENDENT_CODE ON
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

add_library(bootshow_splash MODULE src/splash/plugin.cpp)
target_link_libraries(bootshow_splash PRIVATE bootshow_splash_code PkgConfig::PLYMOUTH)
set_target_properties(bootshow_splash PROPERTIES PREFIX "" OUTPUT_NAME bootshow
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/splash)
target_link_options(bootshow_splash PRIVATE -Wl,--no-undefined -Wl,--exclude-libs,ALL)
install(TARGETS bootshow_splash LIBRARY DESTINATION ${BOOTSHOW_PLYMOUTH_PLUGINDIR})
install(DIRECTORY src/splash/quarn DESTINATION ${BOOTSHOW_PLYMOUTH_THEMEDIR})

# The splash's tests: its parts alone and the plugin in the test's process;
# then, as root, the plugin in Plymouth's daemon under an X server of the
# test's own, in a private mount namespace that binds the build's plugin and
# theme over the machine's.
if(TARGET GTest::gtest)
  file(GLOB SPLASH_TEST_SOURCES CONFIGURE_DEPENDS tests/splash/*.cpp)
  find_program(BOOTSHOW_PLYMOUTHD plymouthd)
  if(EXISTS ${BOOTSHOW_PLYMOUTH_PLUGINDIR}/renderers/x11.so)
    set(_bootshow_x11renderer ON)
  endif()
  find_program(BOOTSHOW_XVFB Xvfb)
  find_program(BOOTSHOW_OPENBOX openbox)
  find_program(BOOTSHOW_XDOTOOL xdotool)
  bootshow_needs(BOOTSHOW_SPLASH_DAEMON_TESTS "the boot splash's tests in plymouthd" plymouth BOOTSHOW_PLYMOUTHD
    plymouth-x11 _bootshow_x11renderer xvfb BOOTSHOW_XVFB openbox BOOTSHOW_OPENBOX xdotool BOOTSHOW_XDOTOOL)
  if(NOT BOOTSHOW_SPLASH_DAEMON_TESTS)
    list(REMOVE_ITEM SPLASH_TEST_SOURCES ${CMAKE_SOURCE_DIR}/tests/splash/plymouth_test.cpp)
  endif()
  add_executable(bootshow_splash_tests ${SPLASH_TEST_SOURCES} src/common/virtualhost.cpp src/common/messages.cpp)
  target_link_libraries(bootshow_splash_tests PRIVATE bootshow_splash_code GTest::gtest GTest::gtest_main
    X11::X11 PkgConfig::PLYMOUTH ${CMAKE_DL_LIBS})
  target_include_directories(bootshow_splash_tests PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(bootshow_splash_tests PRIVATE
    BOOTSHOW_SPLASH_PLUGIN="$<TARGET_FILE:bootshow_splash>" BOOTSHOW_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    BOOTSHOW_PLYMOUTH_PLUGINDIR="${BOOTSHOW_PLYMOUTH_PLUGINDIR}" BOOTSHOW_PLYMOUTH_THEMEDIR="${BOOTSHOW_PLYMOUTH_THEMEDIR}")
  add_dependencies(bootshow_splash_tests bootshow_splash)
  if(BOOTSHOW_SANITIZE)
    # plymouthd is not built with the sanitizers: it loads their runtimes first, for the plugin.
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so OUTPUT_VARIABLE _bootshow_asan OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libubsan.so OUTPUT_VARIABLE _bootshow_ubsan OUTPUT_STRIP_TRAILING_WHITESPACE)
    target_compile_definitions(bootshow_splash_tests PRIVATE BOOTSHOW_SANITIZER_RUNTIMES="${_bootshow_asan}:${_bootshow_ubsan}")
  endif()
  gtest_discover_tests(bootshow_splash_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endif()
