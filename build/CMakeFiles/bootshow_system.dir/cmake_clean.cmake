file(REMOVE_RECURSE
  "CMakeFiles/bootshow_system.dir/src/author/stub.cpp.o"
  "CMakeFiles/bootshow_system.dir/src/author/stub.cpp.o.d"
  "CMakeFiles/bootshow_system.dir/src/control/main.cpp.o"
  "CMakeFiles/bootshow_system.dir/src/control/main.cpp.o.d"
  "CMakeFiles/bootshow_system.dir/src/display/palette.cpp.o"
  "CMakeFiles/bootshow_system.dir/src/display/palette.cpp.o.d"
  "CMakeFiles/bootshow_system.dir/src/display/timing.cpp.o"
  "CMakeFiles/bootshow_system.dir/src/display/timing.cpp.o.d"
  "CMakeFiles/bootshow_system.dir/src/display/vesa.cpp.o"
  "CMakeFiles/bootshow_system.dir/src/display/vesa.cpp.o.d"
  "CMakeFiles/bootshow_system.dir/src/display/window.cpp.o"
  "CMakeFiles/bootshow_system.dir/src/display/window.cpp.o.d"
  "CMakeFiles/bootshow_system.dir/src/raster/stub.cpp.o"
  "CMakeFiles/bootshow_system.dir/src/raster/stub.cpp.o.d"
  "CMakeFiles/bootshow_system.dir/src/raster/textstub.cpp.o"
  "CMakeFiles/bootshow_system.dir/src/raster/textstub.cpp.o.d"
  "CMakeFiles/bootshow_system.dir/src/show/stub.cpp.o"
  "CMakeFiles/bootshow_system.dir/src/show/stub.cpp.o.d"
  "libbootshow_system.a"
  "libbootshow_system.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/bootshow_system.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
