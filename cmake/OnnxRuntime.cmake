# ONNX Runtime as provisioned by scripts/install-deps into .deps/onnxruntime:
# headers from Debian 13's libonnxruntime-dev, runtime from the onnxruntime-node npm package.
set(VORLIN_ORT_DIR ${CMAKE_SOURCE_DIR}/.deps/onnxruntime CACHE PATH "ONNX Runtime folder")
if(NOT EXISTS ${VORLIN_ORT_DIR}/lib/libonnxruntime.so.1
   OR NOT EXISTS ${VORLIN_ORT_DIR}/include/onnxruntime_cxx_api.h)
  message(FATAL_ERROR "ONNX Runtime not found in ${VORLIN_ORT_DIR}: run scripts/install-deps")
endif()
# Nothing links the library: the program opens it on the first model load (ONNXRuntimeLibrary),
# so the C++ API's table is set by hand. Every file that includes its headers takes this target.
add_library(onnxruntime_headers INTERFACE)
target_include_directories(onnxruntime_headers INTERFACE ${VORLIN_ORT_DIR}/include)
target_compile_definitions(onnxruntime_headers INTERFACE ORT_API_MANUAL_INIT)
target_link_libraries(onnxruntime_headers INTERFACE ${CMAKE_DL_LIBS})
set(VORLIN_ORT_LIBRARY ${VORLIN_ORT_DIR}/lib/libonnxruntime.so.1)
# The library lives outside the system's search path: the program finds it by its run path (the
# installed program by its own, see Install.cmake), which the loader also searches for dlopen.
set(CMAKE_BUILD_RPATH ${VORLIN_ORT_DIR}/lib)
