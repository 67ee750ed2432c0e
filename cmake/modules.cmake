# The Linux program's modules (src/host/module.h): shared objects beside the
# program, bootshow-NAME.so, loaded only by the runs that need them. Their
# libraries are linked to them alone, never to the program.
#
#   bootshow_module(NAME SOURCES file... [COMMON file...] [LIBRARIES lib...])
#
# builds bootshow_NAME_code, a static library of SOURCES that the tests link
# too, and the module bootshow_NAME from it and the module's entry,
# src/host/NAME/module.cpp; COMMON names files of src/common and of the
# core that the module links itself (it takes nothing from the program: a
# symbol it lacks fails its link). The program depends on its modules, so
# that building it builds them.
include(GNUInstallDirs)
file(RELATIVE_PATH BOOTSHOW_MODULE_RELDIR ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR}/bootshow)

function(bootshow_module name)
  cmake_parse_arguments(M "" "" "SOURCES;COMMON;LIBRARIES" ${ARGN})
  add_library(bootshow_${name}_code STATIC ${M_SOURCES})
  set_target_properties(bootshow_${name}_code PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_include_directories(bootshow_${name}_code PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(bootshow_${name}_code PUBLIC ${M_LIBRARIES})
  add_library(bootshow_${name} MODULE ${CMAKE_SOURCE_DIR}/src/host/${name}/module.cpp ${M_COMMON})
  target_link_libraries(bootshow_${name} PRIVATE bootshow_${name}_code)
  target_link_options(bootshow_${name} PRIVATE -Wl,--no-undefined)
  set_target_properties(bootshow_${name} PROPERTIES PREFIX "" OUTPUT_NAME bootshow-${name}
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  # The program is defined later: the call waits for the end of the top folder, with this name in it.
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY \${CMAKE_SOURCE_DIR} CALL add_dependencies bootshow bootshow_${name})")
  install(TARGETS bootshow_${name} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/bootshow)
endfunction()
