file(REMOVE_RECURSE
  "CMakeFiles/bootshow_host.dir/src/host/headless.cpp.o"
  "CMakeFiles/bootshow_host.dir/src/host/headless.cpp.o.d"
  "CMakeFiles/bootshow_host.dir/src/host/keys.cpp.o"
  "CMakeFiles/bootshow_host.dir/src/host/keys.cpp.o.d"
  "CMakeFiles/bootshow_host.dir/src/host/options.cpp.o"
  "CMakeFiles/bootshow_host.dir/src/host/options.cpp.o.d"
  "CMakeFiles/bootshow_host.dir/src/host/png.cpp.o"
  "CMakeFiles/bootshow_host.dir/src/host/png.cpp.o.d"
  "CMakeFiles/bootshow_host.dir/src/host/rt.cpp.o"
  "CMakeFiles/bootshow_host.dir/src/host/rt.cpp.o.d"
  "libbootshow_host.a"
  "libbootshow_host.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/bootshow_host.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
