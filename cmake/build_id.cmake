# Writes OUT, a source file defining pursuit::build_id(): a hash of every file of
# the game's code and data under ROOT (game/, platform/, assets/ and the physics
# engine's build), so every platform built from the same tree carries the same
# id and a replay can tell whether it was made by this game. Run at build time
# (cmake -P); the file is rewritten only when the id changes.
file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/game/*" "${ROOT}/platform/*" "${ROOT}/assets/*")
list(APPEND files cmake/box2d.cmake)
list(SORT files)
set(listing "")
foreach(f IN LISTS files)
  file(SHA256 "${ROOT}/${f}" h)
  string(APPEND listing "${f} ${h}\n")
endforeach()
string(SHA256 id "${listing}")
string(SUBSTRING "${id}" 0 16 id)
set(text "// Made by cmake/build_id.cmake.\nnamespace pursuit {\nconst char* build_id() { return \"${id}\"; }\n}  // namespace pursuit\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${text}")
