# Shared build functions: warnings, the filter and program targets, installation.

# The programs go into a directory of their own so that they never shadow the
# system's sort and find: a fixed lib, not the multiarch library directory,
# for these are programs. Only the entry point bracetools and a link to
# detamp, whose name collides with nothing, go on PATH. Each program's page
# lies beside the private directory, where man looks when it is on PATH.
set(BRACETOOLS_PUBLIC_BINDIR bin)
set(BRACETOOLS_BINDIR lib/bracetools/bin)
set(BRACETOOLS_MANDIR lib/bracetools/share/man/man1)
# Every directory the install makes is rwxr-xr-x, whatever the umask of the
# one who installs (files and programs get explicit modes already).
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# How the entry point reaches the private directory from its own.
file(RELATIVE_PATH BRACETOOLS_PRIVATE_FROM_BIN /${BRACETOOLS_PUBLIC_BINDIR} /${BRACETOOLS_BINDIR})

function(bracetools_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                           -Wno-sign-conversion -Werror=return-type)
endfunction()

# add_program(name SOURCES ... [DESTINATION dir]): a stand-alone program,
# installed into the private directory unless told otherwise.
function(add_program name)
  cmake_parse_arguments(ARG "" "DESTINATION" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_DESTINATION)
    set(ARG_DESTINATION ${BRACETOOLS_BINDIR})
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  # The C++ runtime is the system's shared one, so that its security updates
  # reach every program; loading it costs about a millisecond a run.
  bracetools_warnings(${name})
  install(TARGETS ${name} RUNTIME DESTINATION ${ARG_DESTINATION})
endfunction()

# add_filter(name SOURCES ...): a filter on the tool library.
function(add_filter name)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  add_program(${name} SOURCES ${ARG_SOURCES} LIBS toollib)
endfunction()
