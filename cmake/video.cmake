# Recordings through FFmpeg's libraries (animated PNG, H.264, VP9, FFV1), in
# a module of their own, bootshow-video.so: the program links nothing of
# FFmpeg. Without them (-DBOOTSHOW_VIDEO=OFF) the program records GIFs only.
option(BOOTSHOW_VIDEO "Build the recordings through FFmpeg (bootshow-video.so)" ON)
if(BOOTSHOW_VIDEO)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavcodec libavformat libavutil)
  file(GLOB VIDEO_SOURCES CONFIGURE_DEPENDS src/host/video/*.cpp)
  list(REMOVE_ITEM VIDEO_SOURCES ${CMAKE_SOURCE_DIR}/src/host/video/module.cpp)
  bootshow_module(video SOURCES ${VIDEO_SOURCES} COMMON src/pc/virt/picture.cpp src/host/recordfile.cpp LIBRARIES PkgConfig::FFMPEG)
  target_compile_definitions(bootshow_host PUBLIC BOOTSHOW_VIDEO=1)
endif()

# The tests decode the recordings, the benchmark reads their lengths (both are
# defined later; CMakeLists.txt skips them when libswscale-dev is missing).
if(BOOTSHOW_VIDEO)
  pkg_check_modules(FFMPEG_DECODE QUIET IMPORTED_TARGET libavcodec libavformat libavutil libswscale)
  function(bootshow_video_tests)
    if(TARGET bootshow_tests)
      target_link_libraries(bootshow_tests PRIVATE PkgConfig::FFMPEG_DECODE)
    endif()
    if(TARGET bench_record_bench)
      target_link_libraries(bench_record_bench PRIVATE PkgConfig::FFMPEG_DECODE)
    endif()
  endfunction()
  cmake_language(DEFER CALL bootshow_video_tests)
endif()
