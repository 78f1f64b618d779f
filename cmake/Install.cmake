# cmake --install: the program, the ONNX Runtime library it was built with, the desktop entry,
# the icon in the hicolor theme and the AppStream metainfo. Everything else the program loads
# (QML, web pages, sounds, the model catalogue) is compiled into it as Qt resources.
include(GNUInstallDirs)

install(TARGETS vorlin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The history page's web view runs in a process of its own, which only the program starts.
install(TARGETS vorlin-webview RUNTIME DESTINATION ${VORLIN_WEBVIEW_LIBEXECDIR})

# ONNX Runtime is no Debian 12 package: it goes into a folder of the program's own, which the
# program's run path names relative to the program, so any prefix (and a moved one) works.
set(VORLIN_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/vorlin)
file(RELATIVE_PATH vorlin_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${VORLIN_PRIVATE_LIBDIR})
set_target_properties(vorlin PROPERTIES INSTALL_RPATH "$ORIGIN/${vorlin_bin_to_lib}")
install(FILES ${VORLIN_ORT_LIBRARY} DESTINATION ${VORLIN_PRIVATE_LIBDIR})

set(vorlin_desktop ${CMAKE_SOURCE_DIR}/resources/install)
set(vorlin_generated ${CMAKE_BINARY_DIR}/desktop)

# The entry's Exec names the installed program, so it is written when the prefix is known: at
# install time (cmake --install --prefix may differ from the configured one).
configure_file(${CMAKE_SOURCE_DIR}/cmake/InstallDesktopEntry.cmake.in ${vorlin_generated}/InstallDesktopEntry.cmake @ONLY)
install(SCRIPT ${vorlin_generated}/InstallDesktopEntry.cmake)

set(VORLIN_HOMEPAGE https://vorlin.app/)
configure_file(${vorlin_desktop}/vorlin.metainfo.xml.in ${vorlin_generated}/${VORLIN_APP_ID}.metainfo.xml @ONLY)
install(FILES ${vorlin_generated}/${VORLIN_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The manual page, which the package carries compressed.
configure_file(${vorlin_desktop}/vorlin.1.in ${vorlin_generated}/vorlin.1 @ONLY)

# The icon: the logo the windows show, as it is and drawn at the usual sizes.
set(vorlin_logo ${CMAKE_SOURCE_DIR}/resources/images/logo-large.svg)
set(vorlin_icon_sizes 16 22 24 32 48 64 128 256 512)
find_program(VORLIN_RSVG_CONVERT rsvg-convert)
if(NOT VORLIN_RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert (librsvg2-bin) draws the program's icons: run scripts/install-deps")
endif()
install(FILES ${vorlin_logo} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${VORLIN_APP_ID}.svg)
set(vorlin_icons "")
foreach(size IN LISTS vorlin_icon_sizes)
  set(icon ${vorlin_generated}/icons/${size}/${VORLIN_APP_ID}.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${vorlin_generated}/icons/${size}
    COMMAND ${VORLIN_RSVG_CONVERT} --width ${size} --height ${size} --output ${icon} ${vorlin_logo}
    DEPENDS ${vorlin_logo} VERBATIM)
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  list(APPEND vorlin_icons ${icon})
endforeach()
add_custom_target(vorlin_icons ALL DEPENDS ${vorlin_icons})
