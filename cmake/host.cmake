# The Linux program's GIF recording (giflib), and its window (SDL2) in a
# module of its own, so that the program itself links nothing of a desktop.
find_package(GIF REQUIRED)
target_link_libraries(bootshow_host PUBLIC GIF::GIF ${CMAKE_DL_LIBS})
include(cmake/modules.cmake)
set_property(SOURCE src/host/module.cpp APPEND PROPERTY COMPILE_DEFINITIONS BOOTSHOW_MODULE_RELDIR="${BOOTSHOW_MODULE_RELDIR}")

find_package(SDL2 REQUIRED CONFIG)
find_package(X11 REQUIRED)
file(GLOB WINDOW_SOURCES CONFIGURE_DEPENDS src/host/window/*.cpp)
list(REMOVE_ITEM WINDOW_SOURCES ${CMAKE_SOURCE_DIR}/src/host/window/module.cpp)
# The message band's font: the single-byte glyphs, and only the double-byte
# ones of the messages' text (none today).
set(WINDOW_GLYPHS ${BOOTSHOW_GENERATED_DIR}/windowglyphs.cpp)
add_custom_command(
  OUTPUT ${WINDOW_GLYPHS}
  COMMAND mkglyphs ${WINDOW_GLYPHS} ${UNIFONT_JP} ${UNIFONT_BASE} --text-of ${CMAKE_SOURCE_DIR}/src/common/messages.cpp
  DEPENDS mkglyphs ${UNIFONT_JP} ${UNIFONT_BASE} ${CMAKE_SOURCE_DIR}/src/common/messages.cpp
  COMMENT "Glyph tables of the messages, for the window"
  VERBATIM)
bootshow_module(window SOURCES ${WINDOW_SOURCES} COMMON src/common/keynames.cpp src/common/picture.cpp src/common/scaling.cpp src/pc/virt/picture.cpp
  src/pc/virt/glyphs.cpp ${WINDOW_GLYPHS}
  LIBRARIES SDL2::SDL2 X11::X11)

# The window tests talk to the X server they start, and test the window's own
# code (tests/ is defined later, if its packages are there).
function(bootshow_window_tests)
  if(TARGET bootshow_tests)
    target_link_libraries(bootshow_tests PRIVATE bootshow_window_code X11::X11)
    target_compile_definitions(bootshow_tests PRIVATE BOOTSHOW_MODULE_RELDIR="${BOOTSHOW_MODULE_RELDIR}")
  endif()
endfunction()
cmake_language(DEFER CALL bootshow_window_tests)

# The window benchmark watches the window through the X server's damage reports.
bootshow_needs(BOOTSHOW_WINDOW_BENCH "the window benchmark (bench_window_bench)" libxdamage-dev X11_Xdamage_FOUND)
function(bootshow_window_bench)
  if(TARGET bench_window_bench)
    target_link_libraries(bench_window_bench PRIVATE X11::X11 X11::Xdamage)
  endif()
endfunction()
cmake_language(DEFER CALL bootshow_window_bench)
