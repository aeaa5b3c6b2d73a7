# Box2D, built from Debian's source package with the game on every target, so
# native and web builds run the same physics code. Its sinf, cosf and atan2f are
# mapped to our portable float functions (platform/physics/box2d_math.h): the C
# libraries' differ in the last bit between platforms, and a prebuilt library
# would call them (Debian's even merges them into sincosf).
set(PURSUIT_DEPS "${CMAKE_SOURCE_DIR}/build/deps" CACHE PATH "sources of the libraries built with the game")
set(PURSUIT_BOX2D_SOURCE "${PURSUIT_DEPS}/box2d-src")
if(NOT EXISTS "${PURSUIT_BOX2D_SOURCE}/src/CMakeLists.txt")
  execute_process(COMMAND "${CMAKE_SOURCE_DIR}/scripts/debian-source" box2d "${PURSUIT_DEPS}/src"
    RESULT_VARIABLE fetched)
  file(GLOB box2d_archive "${PURSUIT_DEPS}/src/box2d_*.orig.tar.*")
  if(NOT fetched EQUAL 0 OR NOT box2d_archive)
    message(FATAL_ERROR "Box2D's source could not be downloaded from Debian into ${PURSUIT_DEPS}/src "
      "(scripts/debian-source box2d ${PURSUIT_DEPS}/src); it is built with the game")
  endif()
  file(ARCHIVE_EXTRACT INPUT "${box2d_archive}" DESTINATION "${PURSUIT_DEPS}/box2d-unpack")
  file(GLOB box2d_top "${PURSUIT_DEPS}/box2d-unpack/*")
  file(RENAME "${box2d_top}" "${PURSUIT_BOX2D_SOURCE}")
  file(REMOVE_RECURSE "${PURSUIT_DEPS}/box2d-unpack")
endif()

file(GLOB_RECURSE box2d_sources "${PURSUIT_BOX2D_SOURCE}/src/*.cpp")
# Its profile timer is replaced by one that never reads the clock (see the file).
list(FILTER box2d_sources EXCLUDE REGEX "/b2_timer\\.cpp$")
add_library(pursuit_box2d STATIC ${box2d_sources} "${CMAKE_SOURCE_DIR}/platform/physics/box2d_timer.cpp")
target_include_directories(pursuit_box2d SYSTEM PUBLIC "${PURSUIT_BOX2D_SOURCE}/include")
target_include_directories(pursuit_box2d PRIVATE "${PURSUIT_BOX2D_SOURCE}/src")
target_compile_options(pursuit_box2d PRIVATE -include "${CMAKE_SOURCE_DIR}/platform/physics/box2d_math.h" -w)
target_link_libraries(pursuit_box2d PUBLIC pursuit_float_math)
add_library(box2d::box2d ALIAS pursuit_box2d)
