# The promotion's picture decoder: stb_image from the packaged header (Debian's
# libstb on the host, the same header copied for the web build), compiled into
# the game rather than taken prebuilt, with a few guards added at configure time.
#
# Why: downloaded pictures are hostile, and this version of the JPEG decoder has
# paths where malformed data reaches undefined behaviour:
# - its bit reader lets its count of buffered bits run negative when a scan's
#   data stops short of what its blocks need (a marker arrives early); the next
#   refill then shifts by 32 or more bits. Every reader now stops at the bits it
#   has: receiving more than that gives zeros (what the decoder feeds after the
#   end of the data anyway), and a Huffman code longer than the bits left is a
#   corrupt picture;
# - a DC coefficient is a running sum of differences, multiplied by its
#   quantiser: long runs of large differences (the zeros fed past the end of the
#   data decode as such) overflow an int. A DC value outside what its 16-bit
#   coefficient can hold is a corrupt picture.
# A newer header without these exact lines stops the configure, so its decoder
# is looked at again before it decodes for us.
#
#   pursuit_guarded_stb_image(<folder holding stb_image.h> <output folder>)
function(pursuit_guarded_stb_image stb_dir out_dir)
  set(source "${stb_dir}/stb_image.h")
  if(NOT EXISTS "${source}")
    message(FATAL_ERROR "stb_image.h not found in ${stb_dir}")
  endif()
  file(READ "${source}" text)

  # Each guard: the exact text it replaces, how many times that text must
  # occur, and what it becomes.
  macro(pursuit_stb_guard find expected put)
    string(REPLACE "${find}" "" without "${text}")
    string(LENGTH "${text}" all)
    string(LENGTH "${without}" rest)
    string(LENGTH "${find}" one)
    math(EXPR found "(${all} - ${rest}) / ${one}")
    if(NOT found EQUAL ${expected})
      message(FATAL_ERROR "${source}: expected ${expected} of '${find}' to guard, found ${found}; "
                          "review the JPEG decoder and cmake/stb_image_guarded.cmake")
    endif()
    string(REPLACE "${find}" "${put}" text "${text}")
  endmacro()
  set(refill "   if (j->code_bits < n) stbi__grow_buffer_unsafe(j);\n")
  pursuit_stb_guard("${refill}" 2 "${refill}   if (j->code_bits < n) return 0;\n")
  set(refill "   if (j->code_bits < 1) stbi__grow_buffer_unsafe(j);\n")
  pursuit_stb_guard("${refill}" 1 "${refill}   if (j->code_bits < 1) return 0;\n")
  set(fast_ac "s = r & 15; // combined length\n")
  pursuit_stb_guard("${fast_ac}" 2
    "${fast_ac}         if (s > j->code_bits) return stbi__err(\"bad huffman code\",\"Corrupt JPEG\");\n")
  set(check_dc "if ((long long) j->img_comp[b].dc_pred + diff < -32768 || (long long) j->img_comp[b].dc_pred + diff > 32767) return stbi__err(\"bad delta\",\"Corrupt JPEG\");")
  set(dc_sum "   dc = j->img_comp[b].dc_pred + diff;\n   j->img_comp[b].dc_pred = dc;\n")
  pursuit_stb_guard("${dc_sum}   data[0] = (short) (dc * dequant[0]);\n" 1
    "   ${check_dc}\n${dc_sum}   if (dc * dequant[0] < -32768 || dc * dequant[0] > 32767) return stbi__err(\"bad delta\",\"Corrupt JPEG\");\n   data[0] = (short) (dc * dequant[0]);\n")
  set(dc_sum "      dc = j->img_comp[b].dc_pred + diff;\n      j->img_comp[b].dc_pred = dc;\n")
  pursuit_stb_guard("${dc_sum}      data[0] = (short) (dc * (1 << j->succ_low));\n" 1
    "      ${check_dc}\n${dc_sum}      if (dc * (1 << j->succ_low) < -32768 || dc * (1 << j->succ_low) > 32767) return stbi__err(\"bad delta\",\"Corrupt JPEG\");\n      data[0] = (short) (dc * (1 << j->succ_low));\n")

  # Written only when it changes, so a configure does not rebuild the decoder.
  file(WRITE "${out_dir}/stb_image_guarded.h.new" "${text}")
  file(COPY_FILE "${out_dir}/stb_image_guarded.h.new" "${out_dir}/stb_image_guarded.h" ONLY_IF_DIFFERENT)
  file(REMOVE "${out_dir}/stb_image_guarded.h.new")
endfunction()
