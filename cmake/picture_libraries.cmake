# The libraries that decode downloaded pictures: libspng (with zlib) for PNG and
# libjpeg-turbo for JPEG, both made for their formats and fuzzed where they are
# made. The desktop links Debian's own. The page has no Debian libraries, and
# the fuzzer wants them instrumented like everything it runs: those two builds
# compile them from Debian's source packages, as Box2D is (cmake/box2d.cmake),
# the decoders' C code only, without SIMD (plain C gives libjpeg-turbo's SIMD
# pixels bit for bit; the picture tests pin them on every target).
#   pursuit_picture_libraries: an interface target that brings them.
add_library(pursuit_picture_libraries INTERFACE)
if(NOT EMSCRIPTEN AND NOT PURSUIT_FUZZ)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(PURSUIT_SPNG REQUIRED IMPORTED_TARGET spng)
  pkg_check_modules(PURSUIT_JPEG REQUIRED IMPORTED_TARGET libjpeg)
  target_link_libraries(pursuit_picture_libraries INTERFACE PkgConfig::PURSUIT_SPNG PkgConfig::PURSUIT_JPEG)
  return()
endif()

enable_language(C)

# Debian's source package PACKAGE unpacked into ${PURSUIT_DEPS}/PACKAGE-src
# (downloaded once, by scripts/debian-source); sets VAR to that folder.
function(pursuit_debian_source package var)
  set(tree "${PURSUIT_DEPS}/${package}-src")
  if(NOT EXISTS "${tree}/.unpacked")
    execute_process(COMMAND "${CMAKE_SOURCE_DIR}/scripts/debian-source" ${package} "${PURSUIT_DEPS}/src"
      RESULT_VARIABLE fetched)
    file(GLOB archive "${PURSUIT_DEPS}/src/${package}_*.orig.tar.*")
    if(NOT fetched EQUAL 0 OR NOT archive)
      message(FATAL_ERROR "${package}'s source could not be downloaded from Debian into ${PURSUIT_DEPS}/src "
        "(scripts/debian-source ${package} ${PURSUIT_DEPS}/src); the picture decoders are built from it")
    endif()
    file(REMOVE_RECURSE "${tree}" "${PURSUIT_DEPS}/${package}-unpack")
    file(ARCHIVE_EXTRACT INPUT "${archive}" DESTINATION "${PURSUIT_DEPS}/${package}-unpack")
    file(GLOB top "${PURSUIT_DEPS}/${package}-unpack/*")
    file(RENAME "${top}" "${tree}")
    file(REMOVE_RECURSE "${PURSUIT_DEPS}/${package}-unpack")
    file(TOUCH "${tree}/.unpacked")
  endif()
  set(${var} "${tree}" PARENT_SCOPE)
endfunction()

# zlib: inflating, and deflating's code, which libspng's encoder names (the
# linker keeps only what the decoder reaches).
pursuit_debian_source(zlib zlib_src)
add_library(pursuit_zlib STATIC
  ${zlib_src}/adler32.c ${zlib_src}/crc32.c ${zlib_src}/inffast.c ${zlib_src}/inflate.c
  ${zlib_src}/inftrees.c ${zlib_src}/zutil.c ${zlib_src}/deflate.c ${zlib_src}/trees.c ${zlib_src}/compress.c)
target_include_directories(pursuit_zlib SYSTEM PUBLIC "${zlib_src}")
target_compile_options(pursuit_zlib PRIVATE -w)

# libspng: one file; its SSE filter code is for x86 only.
pursuit_debian_source(libspng spng_src)
add_library(pursuit_spng STATIC ${spng_src}/spng/spng.c)
target_include_directories(pursuit_spng SYSTEM PUBLIC "${spng_src}/spng")
target_compile_definitions(pursuit_spng PUBLIC SPNG_STATIC PRIVATE SPNG_DISABLE_OPT=1)
target_compile_options(pursuit_spng PRIVATE -w)
target_link_libraries(pursuit_spng PUBLIC pursuit_zlib)
if(NOT EMSCRIPTEN)
  target_link_libraries(pursuit_spng PUBLIC m)
endif()

# libjpeg-turbo: the decompressor, its configuration headers written as its own
# build writes them, with the options Debian builds with (arithmetic coding,
# memory source and destination, the libjpeg 6b interface).
pursuit_debian_source(libjpeg-turbo jpeg_src)
file(STRINGS "${jpeg_src}/CMakeLists.txt" jpeg_project REGEX "^set\\(VERSION [0-9.]+\\)")
string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" VERSION "${jpeg_project}")
if(NOT VERSION)
  message(FATAL_ERROR "no libjpeg-turbo version in ${jpeg_src}/CMakeLists.txt")
endif()
string(REPLACE "." ";" jpeg_parts "${VERSION}")
list(GET jpeg_parts 0 jpeg_major)
list(GET jpeg_parts 1 jpeg_minor)
list(GET jpeg_parts 2 jpeg_patch)
math(EXPR LIBJPEG_TURBO_VERSION_NUMBER "${jpeg_major} * 1000000 + ${jpeg_minor} * 1000 + ${jpeg_patch}")
set(JPEG_LIB_VERSION 62)
set(BITS_IN_JSAMPLE 8)
set(C_ARITH_CODING_SUPPORTED 1)
set(D_ARITH_CODING_SUPPORTED 1)
set(MEM_SRCDST_SUPPORTED 1)
set(BUILD "debian-source")
set(INLINE "__inline__ __attribute__((always_inline))")
set(THREAD_LOCAL "__thread")
set(SIZE_T ${CMAKE_SIZEOF_VOID_P})
set(HAVE_BUILTIN_CTZL 1)
set(jpeg_config "${CMAKE_CURRENT_BINARY_DIR}/libjpeg-turbo")
configure_file("${jpeg_src}/jconfig.h.in" "${jpeg_config}/jconfig.h")
configure_file("${jpeg_src}/jconfigint.h.in" "${jpeg_config}/jconfigint.h")
file(STRINGS "${jpeg_src}/CMakeLists.txt" jpeg_year REGEX "^set\\(COPYRIGHT_YEAR \"[^\"]*\"\\)")
string(REGEX REPLACE "^set\\(COPYRIGHT_YEAR \"([^\"]*)\"\\)$" "\\1" COPYRIGHT_YEAR "${jpeg_year}")
configure_file("${jpeg_src}/jversion.h.in" "${jpeg_config}/jversion.h")
set(jpeg_sources jcomapi.c jdapimin.c jdapistd.c jdatasrc.c jdcoefct.c jdcolor.c jddctmgr.c jdhuff.c
  jdicc.c jdinput.c jdmainct.c jdmarker.c jdmaster.c jdmerge.c jdphuff.c jdpostct.c jdsample.c jdtrans.c
  jerror.c jidctflt.c jidctfst.c jidctint.c jidctred.c jquant1.c jquant2.c jutils.c jmemmgr.c jmemnobs.c
  jaricom.c jdarith.c jsimd_none.c)
list(TRANSFORM jpeg_sources PREPEND "${jpeg_src}/")
add_library(pursuit_jpeg STATIC ${jpeg_sources})
target_include_directories(pursuit_jpeg SYSTEM PUBLIC "${jpeg_config}" "${jpeg_src}")
target_compile_options(pursuit_jpeg PRIVATE -w)

target_link_libraries(pursuit_picture_libraries INTERFACE pursuit_spng pursuit_jpeg)
