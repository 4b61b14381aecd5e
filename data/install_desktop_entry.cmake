# Run by `cmake --install`: writes the desktop entry with the program's installed path, installs
# it, and, when installing straight into the prefix (with DESTDIR a package's own triggers do it),
# refreshes the prefix's cache of which program handles which links, where the tool is present.
foreach(dir bindir datadir)
  if(NOT IS_ABSOLUTE "${corvex_${dir}}")
    set(corvex_${dir} "${CMAKE_INSTALL_PREFIX}/${corvex_${dir}}")
  endif()
endforeach()

# An argument with a reserved character is quoted, and the quoting is escaped once more as a
# value of the entry (the desktop entry rules for Exec).
set(CORVEX_DESKTOP_EXEC "${corvex_bindir}/corvex_desktop")
if(CORVEX_DESKTOP_EXEC MATCHES "[ \t\n\"'\\\\><~|&;$*?#()`]")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" CORVEX_DESKTOP_EXEC "${CORVEX_DESKTOP_EXEC}")
  string(REPLACE "\\" "\\\\" CORVEX_DESKTOP_EXEC "\"${CORVEX_DESKTOP_EXEC}\"")
endif()
# Staged in a folder of its own destination's, so installs into two prefixes at once (the
# install tests do) never write one another's entry.
string(SHA1 corvex_destination "$ENV{DESTDIR}${corvex_datadir}")
set(corvex_staged "${corvex_staging}/${corvex_destination}/corvex.desktop")
configure_file("${corvex_template}" "${corvex_staged}" @ONLY)
file(INSTALL DESTINATION "${corvex_datadir}/applications" TYPE FILE FILES "${corvex_staged}")
file(REMOVE_RECURSE "${corvex_staging}/${corvex_destination}")

if("$ENV{DESTDIR}" STREQUAL "")
  find_program(corvex_update_desktop_database update-desktop-database)
  if(corvex_update_desktop_database)
    execute_process(COMMAND "${corvex_update_desktop_database}" -q "${corvex_datadir}/applications")
  endif()
endif()
