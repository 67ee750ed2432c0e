# The page (src/web): when emscripten is here, `cmake --build` also makes
# build/web/ (index.html, page.js and bootshow.js with the WebAssembly in
# it, and banner.png, the picture of a link to it). src/web/CMakeLists.txt
# is a project of its own, configured with emcmake, so that the native
# configure stays as it is without emscripten.
# It takes the tables generated here: the same author digest as the native
# program, the glyphs of the system's own text, and the Shift-JIS table.
option(BOOTSHOW_WEB "Build the page when emscripten is found" ON)

# The tests hold the Shift-JIS table (made with bootshow_common) against the
# window's iconv, and the page's glyph tables against mkglyphs.
if(TARGET bootshow_tests)
  target_compile_definitions(bootshow_tests PRIVATE BOOTSHOW_MKGLYPHS="$<TARGET_FILE:mkglyphs>"
    BOOTSHOW_UNIFONT_JP="${UNIFONT_JP}" BOOTSHOW_UNIFONT_BASE="${UNIFONT_BASE}")
  add_dependencies(bootshow_tests mkglyphs)
endif()

set(BOOTSHOW_NODE_PATH "/usr/share/nodejs" CACHE PATH "Where emscripten's JavaScript modules are (Debian)")
find_program(BOOTSHOW_EMCMAKE emcmake)
if(NOT BOOTSHOW_WEB OR BOOTSHOW_SANITIZE)
  return()
endif()
if(NOT BOOTSHOW_EMCMAKE)
  message(STATUS "emscripten not found: no page (tools/install-deps web installs it)")
  return()
endif()

set(WEB_OUT ${CMAKE_BINARY_DIR}/web)
# Where the page will be served from, so that a link to it names its picture
# by a whole address, as link previews want (og:image, og:url); empty: the
# picture beside the page, by its name.
set(BOOTSHOW_WEB_URL "" CACHE STRING "The page's address when served (https://host/path/), for its link preview")
set(_web_page_url "${BOOTSHOW_WEB_URL}")
if(_web_page_url)
  if(NOT _web_page_url MATCHES "^https?://[^ \t\"<>]+$")
    message(FATAL_ERROR "BOOTSHOW_WEB_URL: '${_web_page_url}' is not an http:// or https:// address without spaces, quotes or angle brackets")
  endif()
  if(NOT _web_page_url MATCHES "/$")
    string(APPEND _web_page_url "/")
  endif()
endif()

# The page downloads only the glyphs that the system's text can draw.
add_custom_command(
  OUTPUT ${BOOTSHOW_GENERATED_DIR}/webglyphs.cpp
  COMMAND mkglyphs ${BOOTSHOW_GENERATED_DIR}/webglyphs.cpp ${UNIFONT_JP} ${UNIFONT_BASE} --text-of ${SYSTEM_SOURCES}
  DEPENDS mkglyphs ${UNIFONT_JP} ${UNIFONT_BASE} ${SYSTEM_SOURCES}
  COMMENT "Glyph tables of the system's text, for the page"
  VERBATIM)
add_custom_target(web_generated DEPENDS ${BOOTSHOW_GENERATED_DIR}/sjistable.cpp ${BOOTSHOW_GENERATED_DIR}/webglyphs.cpp)

# The picture of a link to the page (og:image): the banner, as the native
# program leaves it at the final key, every pixel 2 x 2 (1280 x 960, 15 KB).
add_custom_command(
  OUTPUT ${WEB_OUT}/banner.png
  COMMAND ${CMAKE_COMMAND} -E make_directory ${WEB_OUT}
  COMMAND bootshow --headless --record-scale=2 --screenshot=${WEB_OUT}/banner.png
  DEPENDS bootshow
  COMMENT "The banner for the page's link preview"
  VERBATIM)
add_custom_target(web_banner ALL DEPENDS ${WEB_OUT}/banner.png)

include(ExternalProject)
# A list goes through the configure command with , between its items.
string(REPLACE ";" "," _web_system_dirs "${BOOTSHOW_SYSTEM_DIRS}")
ExternalProject_Add(web
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/src/web
  BINARY_DIR ${CMAKE_BINARY_DIR}/web-build
  CONFIGURE_COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=${BOOTSHOW_NODE_PATH}
    ${BOOTSHOW_EMCMAKE} ${CMAKE_COMMAND} -S <SOURCE_DIR> -B <BINARY_DIR> -G ${CMAKE_GENERATOR}
    -DBOOTSHOW_SOURCE_DIR=${CMAKE_SOURCE_DIR} -DBOOTSHOW_GENERATED_DIR=${BOOTSHOW_GENERATED_DIR}
    -DBOOTSHOW_WEB_OUT=${WEB_OUT} -DBOOTSHOW_NODE_PATH=${BOOTSHOW_NODE_PATH} -DBOOTSHOW_PAGE_URL=${_web_page_url}
    -DBOOTSHOW_SYSTEM_DIRS=${_web_system_dirs}
  LIST_SEPARATOR ,
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  DEPENDS web_generated)

# The page's tests: Debian's Chromium, headless, driven by chromedriver from
# Debian's Python and its selenium module (tools/install-deps test).
find_program(BOOTSHOW_CHROMIUM chromium)
find_program(BOOTSHOW_CHROMEDRIVER chromedriver)
find_program(BOOTSHOW_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(BOOTSHOW_PYTHON3)
  execute_process(COMMAND ${BOOTSHOW_PYTHON3} -c "import selenium"
    RESULT_VARIABLE _bootshow_noselenium OUTPUT_QUIET ERROR_QUIET)
endif()
if(NOT BOOTSHOW_PYTHON3 OR _bootshow_noselenium)
  set(_bootshow_selenium OFF)
else()
  set(_bootshow_selenium ON)
endif()
bootshow_needs(_bootshow_pagetests "the tests of the page (web_*)"
  chromium BOOTSHOW_CHROMIUM chromium-driver BOOTSHOW_CHROMEDRIVER python3-selenium _bootshow_selenium)
if(NOT _bootshow_pagetests)
  return()
endif()
foreach(case PageFiles VirtualPictures RealTime Address KeyBytes Controls EndCard Messages PhoneKeyboard Screens)
  add_test(NAME web_${case} COMMAND ${BOOTSHOW_PYTHON3} ${CMAKE_SOURCE_DIR}/tests/web/page_test.py -v ${case})
  set_tests_properties(web_${case} PROPERTIES TIMEOUT 300 ENVIRONMENT
    "BOOTSHOW_BUILD=${CMAKE_BINARY_DIR};BOOTSHOW_CHROMIUM=${BOOTSHOW_CHROMIUM};BOOTSHOW_CHROMEDRIVER=${BOOTSHOW_CHROMEDRIVER}")
endforeach()
