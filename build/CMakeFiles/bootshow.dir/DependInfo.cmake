
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/src/host/main.cpp" "CMakeFiles/bootshow.dir/src/host/main.cpp.o" "gcc" "CMakeFiles/bootshow.dir/src/host/main.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/build/CMakeFiles/bootshow_host.dir/DependInfo.cmake"
  "/work/main/build/CMakeFiles/bootshow_system.dir/DependInfo.cmake"
  "/work/main/build/CMakeFiles/bootshow_vpc.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
