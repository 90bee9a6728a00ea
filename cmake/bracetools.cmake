# Shared build functions: warnings, the filter and program targets, installation.

# The programs go into a directory of their own so that they never shadow the
# system's sort and find.
set(BRACETOOLS_BINDIR ${CMAKE_INSTALL_LIBDIR}/bracetools/bin)

function(bracetools_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                           -Wno-sign-conversion -Werror=return-type)
endfunction()

# add_program(name SOURCES ...): a stand-alone program, installed.
function(add_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  # An optimised program carries its C++ runtime: loading and relocating the
  # shared one takes half a millisecond, most of a short run (a count taken
  # from a file's size, a small sort).
  target_link_options(${name} PRIVATE $<$<CONFIG:Release>:-static-libstdc++ -static-libgcc>)
  bracetools_warnings(${name})
  install(TARGETS ${name} RUNTIME DESTINATION ${BRACETOOLS_BINDIR})
endfunction()

# add_filter(name SOURCES ...): a filter on the tool library.
function(add_filter name)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  add_program(${name} SOURCES ${ARG_SOURCES} LIBS toollib)
endfunction()
