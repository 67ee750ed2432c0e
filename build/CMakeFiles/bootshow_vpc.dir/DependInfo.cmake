
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/src/pc/virt/bios.cpp" "CMakeFiles/bootshow_vpc.dir/src/pc/virt/bios.cpp.o" "gcc" "CMakeFiles/bootshow_vpc.dir/src/pc/virt/bios.cpp.o.d"
  "/work/main/src/pc/virt/glyphs.cpp" "CMakeFiles/bootshow_vpc.dir/src/pc/virt/glyphs.cpp.o" "gcc" "CMakeFiles/bootshow_vpc.dir/src/pc/virt/glyphs.cpp.o.d"
  "/work/main/src/pc/virt/machine.cpp" "CMakeFiles/bootshow_vpc.dir/src/pc/virt/machine.cpp.o" "gcc" "CMakeFiles/bootshow_vpc.dir/src/pc/virt/machine.cpp.o.d"
  "/work/main/src/pc/virt/seam.cpp" "CMakeFiles/bootshow_vpc.dir/src/pc/virt/seam.cpp.o" "gcc" "CMakeFiles/bootshow_vpc.dir/src/pc/virt/seam.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
