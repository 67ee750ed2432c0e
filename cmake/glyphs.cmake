# The virtual PC's glyph tables: tools/mkglyphs turns GNU Unifont's hex files
# (Debian package unifont) into a C++ source at build time.
set(BOOTSHOW_UNIFONT_DIR /usr/share/unifont CACHE PATH "Where unifont_jp.hex and unifont.hex are")
set(UNIFONT_JP ${BOOTSHOW_UNIFONT_DIR}/unifont_jp.hex)
set(UNIFONT_BASE ${BOOTSHOW_UNIFONT_DIR}/unifont.hex)
foreach(hex ${UNIFONT_JP} ${UNIFONT_BASE})
  if(NOT EXISTS ${hex})
    message(FATAL_ERROR "${hex} not found: install the Debian package unifont (tools/install-deps)")
  endif()
endforeach()

add_executable(mkglyphs tools/mkglyphs.cpp)
set(GLYPH_TABLES ${CMAKE_BINARY_DIR}/generated/glyphtables.cpp)
add_custom_command(
  OUTPUT ${GLYPH_TABLES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND mkglyphs ${GLYPH_TABLES} ${UNIFONT_JP} ${UNIFONT_BASE}
  DEPENDS mkglyphs ${UNIFONT_JP} ${UNIFONT_BASE}
  COMMENT "Glyph tables from GNU Unifont"
  VERBATIM)
target_sources(bootshow_core PRIVATE ${GLYPH_TABLES})
