file(REMOVE_RECURSE
  "CMakeFiles/bootshow_vpc.dir/src/pc/virt/bios.cpp.o"
  "CMakeFiles/bootshow_vpc.dir/src/pc/virt/bios.cpp.o.d"
  "CMakeFiles/bootshow_vpc.dir/src/pc/virt/glyphs.cpp.o"
  "CMakeFiles/bootshow_vpc.dir/src/pc/virt/glyphs.cpp.o.d"
  "CMakeFiles/bootshow_vpc.dir/src/pc/virt/machine.cpp.o"
  "CMakeFiles/bootshow_vpc.dir/src/pc/virt/machine.cpp.o.d"
  "CMakeFiles/bootshow_vpc.dir/src/pc/virt/seam.cpp.o"
  "CMakeFiles/bootshow_vpc.dir/src/pc/virt/seam.cpp.o.d"
  "libbootshow_vpc.a"
  "libbootshow_vpc.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/bootshow_vpc.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
