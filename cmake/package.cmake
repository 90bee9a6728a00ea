# What `make install` puts where, and the .deb and .tar.gz made from it.

# Manual pages are installed compressed, as the package must hold them:
# gzip -9n leaves out the name and time, so the same page always gives the
# same bytes.
set(private_pages sort find rotix ixlay termtally rowtally glyphtally parrox detamp)
set(public_pages bracetools detamp bracetools-dask)
set(pages ${private_pages})
list(APPEND pages bracetools bracetools-dask)
set(packed ${CMAKE_BINARY_DIR}/packed)
set(packed_files)
function(pack_gzip source target)
  add_custom_command(OUTPUT ${target}
    COMMAND sh -c "gzip -9n <\"$0\" >\"$1\"" ${source} ${target}
    DEPENDS ${source} VERBATIM)
  set(packed_files ${packed_files} ${target} PARENT_SCOPE)
endfunction()
foreach(page ${pages})
  pack_gzip(${PROJECT_SOURCE_DIR}/docs/man/${page}.1 ${packed}/${page}.1.gz)
endforeach()
pack_gzip(${PROJECT_SOURCE_DIR}/changelog ${packed}/changelog.gz)
add_custom_target(packed_docs ALL DEPENDS ${packed_files})

foreach(page ${private_pages})
  install(FILES ${packed}/${page}.1.gz DESTINATION ${BRACETOOLS_MANDIR})
endforeach()
foreach(page ${public_pages})
  install(FILES ${packed}/${page}.1.gz DESTINATION share/man/man1)
endforeach()

# detamp on PATH is a relative link to the private one, so that it follows
# the prefix wherever the tree is unpacked or moved.
file(RELATIVE_PATH detamp_target /${BRACETOOLS_PUBLIC_BINDIR} /${BRACETOOLS_BINDIR}/detamp)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/links)
file(CREATE_LINK ${detamp_target} ${CMAKE_BINARY_DIR}/links/detamp SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/links/detamp DESTINATION ${BRACETOOLS_PUBLIC_BINDIR})

# In the build tree the private directory is build/bin itself, so that
# build/bin/bracetools runs the programs built beside it.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/lib/bracetools)
file(CREATE_LINK ../../bin ${CMAKE_BINARY_DIR}/${BRACETOOLS_BINDIR} SYMBOLIC)

# One completion file serves bracetools and every program; bash-completion
# loads a command's completion from the file of its name, so detamp gets a
# link to it.
set(completions share/bash-completion/completions)
install(FILES packaging/bracetools.bash DESTINATION ${completions} RENAME bracetools)
file(CREATE_LINK bracetools ${CMAKE_BINARY_DIR}/links/detamp.bash SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/links/detamp.bash DESTINATION ${completions} RENAME detamp)
# zsh and fish load completions from their vendor directories: zsh's file
# names its commands in its first line, fish's is loaded by the command's
# name, so detamp gets a link there too.
install(FILES packaging/bracetools.zsh DESTINATION share/zsh/vendor-completions RENAME _bracetools)
set(fish_completions share/fish/vendor_completions.d)
install(FILES packaging/bracetools.fish DESTINATION ${fish_completions})
file(CREATE_LINK bracetools.fish ${CMAKE_BINARY_DIR}/links/detamp.fish SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/links/detamp.fish DESTINATION ${fish_completions})

# The runner of the filters on a cluster: its Python package where Debian's
# Python policy puts a package for every python3, and the script on PATH,
# which finds the package at ../lib/python3/dist-packages from its own place
# (so also in the unpacked .tar.gz) or on the interpreter's path.
install(PROGRAMS scale/bracetools-dask DESTINATION ${BRACETOOLS_PUBLIC_BINDIR})
install(DIRECTORY scale/bracetools_dask DESTINATION lib/python3/dist-packages
        FILES_MATCHING PATTERN "*.py" PATTERN "__pycache__" EXCLUDE)

install(FILES README.md packaging/copyright ${packed}/changelog.gz DESTINATION share/doc/bracetools)

# The relocatable .tar.gz: cmake --build --preset release --target package.
# The .deb is built by debian/rules (make package runs both).
set(CPACK_GENERATOR TGZ)
set(CPACK_PACKAGE_NAME bracetools)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
