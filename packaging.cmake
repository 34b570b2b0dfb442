# Where the program and its desktop files go, and the Debian package.
include(GNUInstallDirs)

# Folders made by the install are 755 whatever the umask, as Debian wants
# them in a package (files are 644 and programs 755 already).
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CORVALEN_APP_ID "io.github.corvalen.Corvalen")

install(TARGETS corvalen corvalen-frame RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The manual pages, with the version filled in, compressed as Debian ships
# them (man reads them so from any prefix).
find_program(GZIP gzip REQUIRED)
set(man_pages)
foreach(page corvalen.1 corvalen-frame.1)
  configure_file(docs/man/${page}.in ${CMAKE_CURRENT_BINARY_DIR}/man/${page} @ONLY)
  add_custom_command(OUTPUT man/${page}.gz
                     COMMAND ${GZIP} -9 --no-name --keep --force ${page}
                     DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/man/${page}
                     WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/man VERBATIM)
  list(APPEND man_pages ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz)
endforeach()
add_custom_target(manual_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The entry starts the program by its full installed path, so the menu entry
# works even where the install's bin folder is not on PATH (~/.local/bin in
# some sessions). The prefix is known only at install time: CPack installs
# under /usr, cmake --install wherever --prefix says.
set(desktop_template ${CMAKE_CURRENT_SOURCE_DIR}/data/${CORVALEN_APP_ID}.desktop.in)
set(desktop_entry ${CMAKE_CURRENT_BINARY_DIR}/desktop-entry/${CORVALEN_APP_ID}.desktop)
install(CODE "
  set(bindir \"${CMAKE_INSTALL_BINDIR}\")
  if(NOT IS_ABSOLUTE \"\${bindir}\")
    set(bindir \"\${CMAKE_INSTALL_PREFIX}/\${bindir}\")
  endif()
  set(CORVALEN_EXEC \"\${bindir}/corvalen\")
  configure_file(\"${desktop_template}\" \"${desktop_entry}\" @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\"
       TYPE FILE FILES \"${desktop_entry}\")
")
# mate-screensaver runs only programs in its own folders, Debian's
# /usr/libexec/xscreensaver among them, and only those with a theme in
# applications/screensavers/ (the theme's id, screensavers-corvalen, is what
# its settings name). A link there to the program, relative so that it holds
# wherever the tree is unpacked, and the theme, which starts it by the link.
set(hack_link ${CMAKE_CURRENT_BINARY_DIR}/screensaver/corvalen)
set(theme_template ${CMAKE_CURRENT_SOURCE_DIR}/data/screensavers/corvalen.desktop.in)
set(theme ${CMAKE_CURRENT_BINARY_DIR}/screensaver/corvalen.desktop)
# A second theme, screensavers-corvalen-sun, whose time of day follows the sun.
set(sun_theme_template ${CMAKE_CURRENT_SOURCE_DIR}/data/screensavers/corvalen-sun.desktop.in)
set(sun_theme ${CMAKE_CURRENT_BINARY_DIR}/screensaver/corvalen-sun.desktop)
install(CODE "
  set(bindir \"${CMAKE_INSTALL_BINDIR}\")
  set(hackdir \"${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver\")
  foreach(dir bindir hackdir)
    if(NOT IS_ABSOLUTE \"\${\${dir}}\")
      set(\${dir} \"\${CMAKE_INSTALL_PREFIX}/\${\${dir}}\")
    endif()
  endforeach()
  file(RELATIVE_PATH target \"\${hackdir}\" \"\${bindir}/corvalen\")
  file(MAKE_DIRECTORY \"${CMAKE_CURRENT_BINARY_DIR}/screensaver\")
  file(CREATE_LINK \"\${target}\" \"${hack_link}\" SYMBOLIC)
  file(INSTALL DESTINATION \"\${hackdir}\" TYPE FILE FILES \"${hack_link}\")
  set(CORVALEN_HACK \"\${hackdir}/corvalen\")
  configure_file(\"${theme_template}\" \"${theme}\" @ONLY)
  configure_file(\"${sun_theme_template}\" \"${sun_theme}\" @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/screensavers\"
       TYPE FILE FILES \"${theme}\" \"${sun_theme}\")
")
configure_file(data/${CORVALEN_APP_ID}.metainfo.xml.in
               ${CMAKE_CURRENT_BINARY_DIR}/${CORVALEN_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${CORVALEN_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 32 48)
  install(FILES data/icons/corvalen-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${CORVALEN_APP_ID}.png)
endforeach()
install(FILES data/icons/${CORVALEN_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The screen saver module's description, where xscreensaver's settings
# program looks for it (by the command's name). Installed always, as other
# modules' packages do: without the daemon it is one inert file.
install(FILES data/corvalen.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)

# The documents Debian wants with every package: the licence in the
# machine-readable copyright format, its text taken from LICENSE, and the
# changelog (a native package's is changelog.gz), compressed without a
# timestamp.
set(docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/corvalen)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS LICENSE)
file(READ LICENSE licence)
string(REGEX REPLACE "^.*\n\n(Permission is hereby granted)" "\\1" licence "${licence}")
string(STRIP "${licence}" licence)
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " LICENSE_TEXT " ${licence}")
configure_file(data/copyright.in doc/copyright @ONLY)
configure_file(data/changelog doc/changelog COPYONLY)
add_custom_command(OUTPUT doc/changelog.gz
                   COMMAND ${GZIP} -9 --no-name --keep --force changelog
                   DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog
                   WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/doc VERBATIM)
add_custom_target(changelog ALL DEPENDS doc/changelog.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/doc/copyright ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${docdir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvalen)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Corvalen developers")
set(CPACK_PACKAGE_CONTACT "The Corvalen developers <corvalen@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "animated sky in one window")
# The long description; CPack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [[
Corvalen shows rain, snow, clear weather, a meteor storm or clouds by day,
by night or in the evening, repainted a hundred times a second, in a window
with its menus or full screen.

It also runs as a screen saver module of xscreensaver and mate-screensaver,
and comes with corvalen-frame, which paints the same frames without a window,
as a trace of drawing calls or a PNG picture.]])
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://github.com/corvalen/corvalen")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries the binary links, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Wayland sessions draw through Qt's Wayland plugin; X11 works without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
# corvalen --root is a module for the X11 screen saver daemons.
set(CPACK_DEBIAN_PACKAGE_ENHANCES "xscreensaver, mate-screensaver")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
