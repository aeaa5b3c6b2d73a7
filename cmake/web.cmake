# The web build (emscripten): the same sources, with the libraries Debian ships
# only for the host built from Debian's sources by scripts/web-deps (Box2D: cmake/box2d.cmake), and the
# browser's own facilities (WebGL2, Web Audio through OpenAL, html5 events)
# instead of EGL, libcurl and GLFW.
set(PURSUIT_WEB_DEPS "${CMAKE_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH "scripts/web-deps' output")
if(NOT EXISTS "${PURSUIT_WEB_DEPS}/lib/libsqlite3.a")
  message(FATAL_ERROR "the web build needs its libraries: run scripts/web-deps (or scripts/web --build)")
endif()

# A bad asset or script line must give its error, not abort the page.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
# emscripten 3.1.27 cut the default stack from 5 MB to 64 KB; the game's asset
# reader needs more (Debian 13's 3.1.69 overran it at once: "memory access out
# of bounds"). Debian 12's 3.1.6 has 5 MB already and no STACK_SIZE setting.
if(EMSCRIPTEN_VERSION VERSION_GREATER_EQUAL 3.1.27)
  add_link_options(-sSTACK_SIZE=5242880)
endif()
# An older emscripten's libc++ (Debian 12's 3.1.6) has only <experimental/coroutine>,
# which its clang calls deprecated; a newer one (Debian 13's 3.1.69) has <coroutine>
# and a clang that no longer knows the warning (an unknown one is an error here).
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-Wdeprecated-experimental-coroutine PURSUIT_WARNS_EXPERIMENTAL_COROUTINE)
if(PURSUIT_WARNS_EXPERIMENTAL_COROUTINE)
  add_compile_options(-Wno-deprecated-experimental-coroutine)
endif()

# The header-only libraries come from the host, through a folder that holds only them.
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE "${PURSUIT_WEB_DEPS}/include")
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 INTERFACE "${PURSUIT_WEB_DEPS}/include")
add_library(SQLite::SQLite3 STATIC IMPORTED)
set_target_properties(SQLite::SQLite3 PROPERTIES IMPORTED_LOCATION "${PURSUIT_WEB_DEPS}/lib/libsqlite3.a"
  INTERFACE_INCLUDE_DIRECTORIES "${PURSUIT_WEB_DEPS}/include")

# stb's headers; the host links Debian's libstb, the page compiles the font
# rasteriser into the renderer's font atlas (platform/render/font_atlas.cpp).
add_library(pursuit_stb INTERFACE)
target_include_directories(pursuit_stb INTERFACE "${PURSUIT_WEB_DEPS}/include/stb" "${PURSUIT_WEB_DEPS}/include")
add_library(PkgConfig::PURSUIT_STB ALIAS pursuit_stb)

# The simulator and test programs run under node with the host's files.
set(PURSUIT_NODE_LINK -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1
  "--pre-js=${CMAKE_SOURCE_DIR}/platform/backends/web/node_pre.js")

# The static site a web host serves: the page, the game and its data.
set(PURSUIT_WEB_SITE "${CMAKE_SOURCE_DIR}/build/web" CACHE PATH "where the page and the game are written")
file(MAKE_DIRECTORY "${PURSUIT_WEB_SITE}")
