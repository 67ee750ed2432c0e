file(REMOVE_RECURSE
  "CMakeFiles/bootshow_tests.dir/tests/display_test.cpp.o"
  "CMakeFiles/bootshow_tests.dir/tests/display_test.cpp.o.d"
  "CMakeFiles/bootshow_tests.dir/tests/harness.cpp.o"
  "CMakeFiles/bootshow_tests.dir/tests/harness.cpp.o.d"
  "bootshow_tests"
  "bootshow_tests.pdb"
  "bootshow_tests[1]_tests.cmake"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/bootshow_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
