# ONNX Runtime as provisioned by scripts/install-deps into .deps/onnxruntime:
# headers from Debian 13's libonnxruntime-dev, runtime from the onnxruntime-node npm package.
set(VORLIN_ORT_DIR ${CMAKE_SOURCE_DIR}/.deps/onnxruntime CACHE PATH "ONNX Runtime folder")
if(NOT EXISTS ${VORLIN_ORT_DIR}/lib/libonnxruntime.so.1
   OR NOT EXISTS ${VORLIN_ORT_DIR}/include/onnxruntime_cxx_api.h)
  message(FATAL_ERROR "ONNX Runtime not found in ${VORLIN_ORT_DIR}: run scripts/install-deps")
endif()
add_library(onnxruntime SHARED IMPORTED GLOBAL)
set_target_properties(onnxruntime PROPERTIES
  IMPORTED_LOCATION ${VORLIN_ORT_DIR}/lib/libonnxruntime.so.1
  IMPORTED_SONAME libonnxruntime.so.1
  INTERFACE_INCLUDE_DIRECTORIES ${VORLIN_ORT_DIR}/include)
# The library lives outside the system's search path: every binary that links it finds it by rpath
# (the installed program by its own, see Install.cmake).
set(CMAKE_BUILD_RPATH ${VORLIN_ORT_DIR}/lib)
