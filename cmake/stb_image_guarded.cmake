# The promotion's picture decoder: stb_image from the packaged header (Debian's
# libstb on the host, the same header copied for the web build), compiled into
# the game rather than taken prebuilt, with a few guards added at configure time.
#
# Why: downloaded pictures are hostile, and this version of the JPEG bit reader
# lets its count of buffered bits run negative when a scan's data stops short of
# what its blocks need (a marker arrives early). The next refill then shifts by
# 32 or more bits, which is undefined behaviour. The guards stop every reader at
# the bits it has: receiving more than that gives zeros (what the decoder feeds
# after the end of the data anyway), and a Huffman code longer than the bits left
# is a corrupt picture. A newer header without these exact lines stops the
# configure, so its reader is looked at again before it decodes for us.
#
#   pursuit_guarded_stb_image(<folder holding stb_image.h> <output folder>)
function(pursuit_guarded_stb_image stb_dir out_dir)
  set(source "${stb_dir}/stb_image.h")
  if(NOT EXISTS "${source}")
    message(FATAL_ERROR "stb_image.h not found in ${stb_dir}")
  endif()
  file(READ "${source}" text)

  # Each guard: the exact line it follows, how many times that line must occur,
  # and the line added after it.
  macro(pursuit_stb_guard line expected added)
    string(REPLACE "${line}" "" without "${text}")
    string(LENGTH "${text}" all)
    string(LENGTH "${without}" rest)
    string(LENGTH "${line}" one)
    math(EXPR found "(${all} - ${rest}) / ${one}")
    if(NOT found EQUAL ${expected})
      message(FATAL_ERROR "${source}: expected ${expected} of the line '${line}' to guard, found ${found}; "
                          "review the JPEG bit reader and cmake/stb_image_guarded.cmake")
    endif()
    string(REPLACE "${line}" "${line}${added}" text "${text}")
  endmacro()
  pursuit_stb_guard("   if (j->code_bits < n) stbi__grow_buffer_unsafe(j);\n" 2 "   if (j->code_bits < n) return 0;\n")
  pursuit_stb_guard("   if (j->code_bits < 1) stbi__grow_buffer_unsafe(j);\n" 1 "   if (j->code_bits < 1) return 0;\n")
  pursuit_stb_guard("s = r & 15; // combined length\n" 2
        "         if (s > j->code_bits) return stbi__err(\"bad huffman code\",\"Corrupt JPEG\");\n")

  # Written only when it changes, so a configure does not rebuild the decoder.
  file(WRITE "${out_dir}/stb_image_guarded.h.new" "${text}")
  file(COPY_FILE "${out_dir}/stb_image_guarded.h.new" "${out_dir}/stb_image_guarded.h" ONLY_IF_DIFFERENT)
  file(REMOVE "${out_dir}/stb_image_guarded.h.new")
endfunction()
