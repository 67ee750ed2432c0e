
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/src/host/headless.cpp" "CMakeFiles/bootshow_host.dir/src/host/headless.cpp.o" "gcc" "CMakeFiles/bootshow_host.dir/src/host/headless.cpp.o.d"
  "/work/main/src/host/keys.cpp" "CMakeFiles/bootshow_host.dir/src/host/keys.cpp.o" "gcc" "CMakeFiles/bootshow_host.dir/src/host/keys.cpp.o.d"
  "/work/main/src/host/options.cpp" "CMakeFiles/bootshow_host.dir/src/host/options.cpp.o" "gcc" "CMakeFiles/bootshow_host.dir/src/host/options.cpp.o.d"
  "/work/main/src/host/png.cpp" "CMakeFiles/bootshow_host.dir/src/host/png.cpp.o" "gcc" "CMakeFiles/bootshow_host.dir/src/host/png.cpp.o.d"
  "/work/main/src/host/rt.cpp" "CMakeFiles/bootshow_host.dir/src/host/rt.cpp.o" "gcc" "CMakeFiles/bootshow_host.dir/src/host/rt.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/build/CMakeFiles/bootshow_system.dir/DependInfo.cmake"
  "/work/main/build/CMakeFiles/bootshow_vpc.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
