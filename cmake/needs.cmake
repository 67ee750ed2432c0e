# What only the tests, the benchmarks and the fuzzers use is never needed to
# configure: a target whose package is missing is skipped, with one status
# line that names the package, and `./test` (tools/install-deps test)
# installs it. The play targets need only the play list.
#
#   bootshow_needs(VAR WHAT PACKAGE FOUND [PACKAGE FOUND]...)
#
# sets VAR to ON when every FOUND (a variable that a find_package,
# find_program or pkg_check_modules set, or any variable that is true when
# the package is there) is true; else to OFF, with the status line
# "WHAT: skipped, PACKAGE... not installed (tools/install-deps test)".
# PACKAGE is the Debian package's name. For example:
#
#   find_package(benchmark QUIET)
#   bootshow_needs(BOOTSHOW_BENCH "the benchmarks" libbenchmark-dev benchmark_FOUND)
#   if(BOOTSHOW_BENCH)
#     add_executable(...)
#   endif()
function(bootshow_needs var what)
  set(missing "")
  set(args ${ARGN})
  list(LENGTH args n)
  math(EXPR odd "${n} % 2")
  if(n EQUAL 0 OR odd)
    message(FATAL_ERROR "bootshow_needs(${var} ...): give PACKAGE FOUND pairs")
  endif()
  while(args)
    list(POP_FRONT args package found)
    if(NOT ${found})
      list(APPEND missing ${package})
    endif()
  endwhile()
  if(missing)
    list(REMOVE_DUPLICATES missing)
    list(JOIN missing " " names)
    message(STATUS "${what}: skipped, ${names} not installed (tools/install-deps test)")
    set(${var} OFF PARENT_SCOPE)
  else()
    set(${var} ON PARENT_SCOPE)
  endif()
endfunction()
