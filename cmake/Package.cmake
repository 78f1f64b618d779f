# A Debian package of the installation: cmake --build build --target package writes
# build/vorlin_<version>_<architecture>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorlin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "voice input for Chinese and mixed Chinese-English speech")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[Hold the hot key, speak and release: the speech is recognised by a
streaming cloud engine, optionally corrected or translated, and typed into
the focused application (X11, PulseAudio or PipeWire-pulse).]=])
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Vorlin")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The installation runs with the package's own prefix (and DESTDIR into the staging folder), so the
# desktop entry names /usr/bin/vorlin.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CPACK_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries the program links come from dpkg-shlibdeps; what it loads by name at run time is
# listed here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps runs in the staging folder and finds the ONNX Runtime there.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS .${CPACK_INSTALL_PREFIX}/${VORLIN_PRIVATE_LIBDIR})
set(vorlin_loaded_packages
  # Qt's SVG image and icon plugins: the logo, the window icon and the pages' symbols.
  libqt6svg6
  # The QML modules the pages import, and those they depend on (the Basic style's templates).
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtquick-shapes
  qml6-module-qtquick-dialogs qml6-module-qtqml-workerscript qml6-module-qt5compat-graphicaleffects
  qml6-module-qtwebengine qml6-module-qtwebchannel
  # Chinese glyphs: without one every text of the interface is boxes.
  "fonts-wqy-microhei | fonts-noto-cjk | fonts-wqy-zenhei")
list(JOIN vorlin_loaded_packages ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# Typing through the accessibility bus, a sound server to record from, the onboarding's emoji.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "at-spi2-core, pulseaudio | pipewire-pulse, fonts-noto-color-emoji")
include(CPack)
