file(REMOVE_RECURSE
  "CMakeFiles/bootshow.dir/src/host/main.cpp.o"
  "CMakeFiles/bootshow.dir/src/host/main.cpp.o.d"
  "bootshow"
  "bootshow.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/bootshow.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
