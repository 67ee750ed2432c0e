# The Linux program's window (SDL2) and its GIF recording (giflib).
find_package(SDL2 REQUIRED CONFIG)
find_package(GIF REQUIRED)
target_link_libraries(bootshow_host PUBLIC SDL2::SDL2 GIF::GIF)

# The window tests talk to the X server they start (tests/ is defined later).
find_package(X11 REQUIRED)
cmake_language(DEFER CALL target_link_libraries bootshow_tests PRIVATE X11::X11)
