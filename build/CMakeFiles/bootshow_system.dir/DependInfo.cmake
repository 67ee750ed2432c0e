
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/src/author/stub.cpp" "CMakeFiles/bootshow_system.dir/src/author/stub.cpp.o" "gcc" "CMakeFiles/bootshow_system.dir/src/author/stub.cpp.o.d"
  "/work/main/src/control/main.cpp" "CMakeFiles/bootshow_system.dir/src/control/main.cpp.o" "gcc" "CMakeFiles/bootshow_system.dir/src/control/main.cpp.o.d"
  "/work/main/src/display/palette.cpp" "CMakeFiles/bootshow_system.dir/src/display/palette.cpp.o" "gcc" "CMakeFiles/bootshow_system.dir/src/display/palette.cpp.o.d"
  "/work/main/src/display/timing.cpp" "CMakeFiles/bootshow_system.dir/src/display/timing.cpp.o" "gcc" "CMakeFiles/bootshow_system.dir/src/display/timing.cpp.o.d"
  "/work/main/src/display/vesa.cpp" "CMakeFiles/bootshow_system.dir/src/display/vesa.cpp.o" "gcc" "CMakeFiles/bootshow_system.dir/src/display/vesa.cpp.o.d"
  "/work/main/src/display/window.cpp" "CMakeFiles/bootshow_system.dir/src/display/window.cpp.o" "gcc" "CMakeFiles/bootshow_system.dir/src/display/window.cpp.o.d"
  "/work/main/src/raster/stub.cpp" "CMakeFiles/bootshow_system.dir/src/raster/stub.cpp.o" "gcc" "CMakeFiles/bootshow_system.dir/src/raster/stub.cpp.o.d"
  "/work/main/src/raster/textstub.cpp" "CMakeFiles/bootshow_system.dir/src/raster/textstub.cpp.o" "gcc" "CMakeFiles/bootshow_system.dir/src/raster/textstub.cpp.o.d"
  "/work/main/src/show/stub.cpp" "CMakeFiles/bootshow_system.dir/src/show/stub.cpp.o" "gcc" "CMakeFiles/bootshow_system.dir/src/show/stub.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
