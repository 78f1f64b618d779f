# Helpers shared by every area of the source tree.

function(vorlin_warnings target)
  # Designated initializers leave the members they do not name at their defaults on purpose.
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
endfunction()

# vorlin_add_library(<area> [LINKS <targets>...])
# Builds every source file of the current folder (and its sub-folders) into the static library
# vorlin_<area> and links it into the application.
function(vorlin_add_library area)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(vorlin_${area} STATIC ${sources})
  target_include_directories(vorlin_${area} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(vorlin_${area} PUBLIC ${ARG_LINKS})
  vorlin_warnings(vorlin_${area})
  set_property(GLOBAL APPEND PROPERTY VORLIN_LIBRARIES vorlin_${area})
endfunction()

# vorlin_add_test(<name> [OWN_X_SERVER] [LABELS <labels>...] [SOURCES <files>...] [LINKS <targets>...])
# One test binary registered with CTest. Without SOURCES it builds every .cpp of the current folder.
# Labels name the pieces of the test environment the binary needs: x11, dbus, atspi, pulse, secrets;
# "logic" marks a binary that needs none of them. OWN_X_SERVER runs it on an X server of its own, for
# tests of what the whole screen shows (the stacking of every window, the compositor's selection):
# the other binaries, those without x11 among them, make and move windows on the shared one.
function(vorlin_add_test name)
  cmake_parse_arguments(ARG "OWN_X_SERVER" "TIMEOUT;PIECES" "LABELS;SOURCES;LINKS" ${ARGN})
  # A test with pieces of the environment of its own starts them itself (scripts/test-env --with).
  if(ARG_OWN_X_SERVER)
    set(ARG_PIECES x11)
  endif()
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT ARG_LABELS)
    set(ARG_LABELS logic)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE vorlin_test_support ${ARG_LINKS})
  vorlin_warnings(${name})
  if(ARG_PIECES)
    add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/scripts/test-env --with ${ARG_PIECES} -- $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "VORLIN_SOURCE_DIR=${CMAKE_SOURCE_DIR};VORLIN_BINARY_DIR=${CMAKE_BINARY_DIR}")
  # The test environment has one sound server: tests that add sources and record would each see
  # the others' device changes (and a busy server postpones the debounced device refresh).
  set(locks "")
  if("pulse" IN_LIST ARG_LABELS)
    list(APPEND locks sound_server)
  endif()
  # It has one X server too: synthetic keys and clicks go to whatever window has the focus or the
  # pointer, and the active window and the window manager's client list are one for all, so the
  # X tests take turns.
  if("x11" IN_LIST ARG_LABELS AND NOT ARG_PIECES)
    list(APPEND locks x11_input)
  endif()
  if(locks)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${locks}")
  endif()
endfunction()
