# A Debian package of the installation: cmake --build build --target package writes
# build/vorlin_<version>_<architecture>.deb. It takes what the install rules take, so it needs the
# program and its icons built, not the tests.
set(VORLIN_PACKAGE_NAME vorlin)
set(VORLIN_PACKAGE_MAINTAINER "Vorlin Developers <packages@vorlin.app>")
# The Debian revision of this version: the changelog's first entry must name the two.
set(VORLIN_PACKAGE_VERSION ${PROJECT_VERSION}-1)
set(VORLIN_PACKAGE_SUMMARY "voice input for Chinese and mixed Chinese-English speech")
# The libraries the program links come from dpkg-shlibdeps; what it loads by name at run time,
# and the trust store every request to the servers needs, are listed here.
set(vorlin_loaded_packages
  # The certificate authorities: without them every TLS connection fails.
  ca-certificates
  # Qt's SVG image and icon plugins: the logo, the window icon and the pages' symbols.
  libqt6svg6
  # The QML modules the pages import, and those they depend on (the Basic style's templates).
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtquick-shapes
  qml6-module-qtquick-dialogs qml6-module-qtqml-workerscript
  qml6-module-qtwebengine qml6-module-qtwebchannel
  # FFmpeg's container and codec libraries, opened when a file is first decoded or written.
  libavformat59 libavcodec59
  # Chinese glyphs: without one every text of the interface is boxes.
  "fonts-wqy-microhei | fonts-noto-cjk | fonts-wqy-zenhei")
list(JOIN vorlin_loaded_packages ", " VORLIN_PACKAGE_DEPENDS)
# Typing through the accessibility bus, a sound server to record from, the onboarding's emoji.
set(VORLIN_PACKAGE_RECOMMENDS "at-spi2-core, pulseaudio | pipewire-pulse, fonts-noto-color-emoji")

find_program(VORLIN_DPKG_DEB dpkg-deb)
find_program(VORLIN_DPKG_SHLIBDEPS dpkg-shlibdeps)
# A tree that once packaged with CPack keeps its configuration, and CMake reserves "package" for
# CPack while that file is there.
file(REMOVE ${CMAKE_BINARY_DIR}/CPackConfig.cmake ${CMAKE_BINARY_DIR}/CPackSourceConfig.cmake)
if(VORLIN_DPKG_DEB AND VORLIN_DPKG_SHLIBDEPS)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/DebianPackage.cmake.in ${CMAKE_BINARY_DIR}/DebianPackage.cmake @ONLY)
  add_custom_target(package
    COMMAND ${CMAKE_COMMAND} -DVORLIN_PACKAGE_DIR=${CMAKE_BINARY_DIR} -P ${CMAKE_BINARY_DIR}/DebianPackage.cmake
    COMMENT "Packaging ${VORLIN_PACKAGE_NAME} ${VORLIN_PACKAGE_VERSION}"
    USES_TERMINAL VERBATIM)
  add_dependencies(package vorlin vorlin-webview vorlin_icons)
else()
  message(STATUS "No dpkg-deb and dpkg-shlibdeps (dpkg-dev): no package target")
endif()
