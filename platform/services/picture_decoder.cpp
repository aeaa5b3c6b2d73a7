#include "platform/services/picture_decoder.hpp"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>

// libjpeg's header wants <cstdio>'s FILE and size_t declared before it.
#include <jerror.h>
#include <jpeglib.h>
#include <spng.h>

namespace pursuit::picture_decoder {
namespace {

std::shared_ptr<DecodedPicture> new_picture(int width, int height) {
    auto p = std::make_shared<DecodedPicture>();
    p->width = width;
    p->height = height;
    p->rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    return p;
}

}  // namespace

Decoded decode_png(std::string_view bytes, const PictureLimits& limits) {
    Decoded out;
    std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(0), spng_ctx_free);
    if (!ctx) {
        out.error = "cannot decode the picture: out of memory";
        return out;
    }
    // No chunk, nor all the text and metadata chunks kept together, may take
    // more memory than the file itself is long; an image data chunk's size is
    // its own (it is read as it goes, not kept).
    spng_set_image_limits(ctx.get(), static_cast<uint32_t>(limits.max_width), static_cast<uint32_t>(limits.max_height));
    spng_set_chunk_limits(ctx.get(), bytes.size(), bytes.size());
    spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size());
    spng_ihdr header{};
    if (const int e = spng_get_ihdr(ctx.get(), &header)) {
        out.error = std::string("not a picture: ") + spng_strerror(e);
        return out;
    }
    if (std::string why = picture_size_refusal(header.width, header.height, limits); !why.empty()) {
        out.error = std::move(why);
        return out;
    }
    auto picture = new_picture(static_cast<int>(header.width), static_cast<int>(header.height));
    size_t size = 0;
    if (const int e = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size)) {
        out.error = std::string("cannot decode the picture: ") + spng_strerror(e);
        return out;
    }
    if (size != picture->rgba.size()) {
        out.error = "cannot decode the picture: the decoder's size disagrees with its header";
        return out;
    }
    // Transparency chunks become alpha, as on every other kind of picture; the
    // colour is left as stored (no gamma), as the game's own pictures are drawn.
    if (const int e = spng_decode_image(ctx.get(), picture->rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS)) {
        out.error = std::string("cannot decode the picture: ") + spng_strerror(e);
        return out;
    }
    // The rest of the file up to its end chunk: the last image data chunk's
    // checksum is read only here.
    if (const int e = spng_decode_chunks(ctx.get())) {
        out.error = std::string("cannot decode the picture: ") + spng_strerror(e);
        return out;
    }
    out.picture = std::move(picture);
    return out;
}

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return.
// Ours jumps back to the stage that called libjpeg: each stage below arms its
// own setjmp and holds nothing with a destructor, and libjpeg's frames in
// between are C, so the jump skips no destructor. The messages stay here for
// the caller, never on stderr.
constexpr int max_notes = 4;
// A progressive picture's scans each go over all of its coefficients; encoders
// write about ten. More than this is a picture made to take our time.
constexpr int max_scans = 100;

struct JpegErrors {
    jpeg_error_mgr mgr;  // first: libjpeg's pointer to it is a pointer to this
    std::jmp_buf escape;
    char message[JMSG_LENGTH_MAX];
    char notes[max_notes][JMSG_LENGTH_MAX];
    int note_count;
};

[[noreturn]] void jpeg_fail(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->message);
    std::longjmp(errors->escape, 1);
}

// libjpeg's warnings: most say the coded data is corrupt or cut short, and it
// would fill the rest with grey or garbage; such a picture is refused like any
// other broken download. Those about header details that leave the pixels as
// they are only note it.
void jpeg_message(j_common_ptr cinfo, int level) {
    if (level >= 0) return;  // tracing, not warnings
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    const int code = cinfo->err->msg_code;
    if (code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM || code == JWRN_BOGUS_ICC) {
        if (errors->note_count < max_notes) (*cinfo->err->format_message)(cinfo, errors->notes[errors->note_count++]);
        return;
    }
    jpeg_fail(cinfo);
}

void jpeg_quiet(j_common_ptr) {}

void jpeg_count_scans(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number <= max_scans) return;
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    std::snprintf(errors->message, sizeof errors->message, "a JPEG of more than %d scans", max_scans);
    std::longjmp(errors->escape, 1);
}

// The stages: each returns false when libjpeg failed (its message in errors).
bool jpeg_stage_create(j_decompress_ptr cinfo, JpegErrors* errors) {
    if (setjmp(errors->escape)) return false;
    jpeg_create_decompress(cinfo);
    return true;
}

bool jpeg_stage_header(j_decompress_ptr cinfo, JpegErrors* errors) {
    if (setjmp(errors->escape)) return false;
    jpeg_read_header(cinfo, TRUE);
    return true;
}

bool jpeg_stage_start(j_decompress_ptr cinfo, JpegErrors* errors) {
    if (setjmp(errors->escape)) return false;
    jpeg_start_decompress(cinfo);
    return true;
}

bool jpeg_stage_rows(j_decompress_ptr cinfo, JpegErrors* errors, unsigned char* pixels, size_t stride) {
    if (setjmp(errors->escape)) return false;
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = pixels + static_cast<size_t>(cinfo->output_scanline) * stride;
        jpeg_read_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

// An 8-bit product of two levels, rounded (255 × 255 gives 255).
unsigned char times(unsigned a, unsigned b) {
    const unsigned t = a * b + 128;
    return static_cast<unsigned char>((t + (t >> 8)) >> 8);
}

}  // namespace

Decoded decode_jpeg(std::string_view bytes, const PictureLimits& limits) {
    Decoded out;
    JpegErrors errors{};
    jpeg_decompress_struct cinfo{};
    cinfo.err = jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = jpeg_fail;
    errors.mgr.emit_message = jpeg_message;
    errors.mgr.output_message = jpeg_quiet;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = jpeg_count_scans;

    struct Destroy {
        jpeg_decompress_struct* cinfo = nullptr;
        ~Destroy() {
            if (cinfo) jpeg_destroy_decompress(cinfo);
        }
    } destroy;
    // Creating can fail only for want of memory, through error_exit.
    if (!jpeg_stage_create(&cinfo, &errors)) {
        out.error = std::string("cannot decode the picture: ") + errors.message;
        return out;
    }
    destroy.cinfo = &cinfo;
    cinfo.progress = &progress;
    // Every buffer libjpeg takes is bounded by the pictures we accept: whole
    // coefficient planes for a progressive picture, two bytes a pixel for each
    // of at most ten components, well inside this.
    cinfo.mem->max_memory_to_use = static_cast<long>(std::min<long long>(LONG_MAX / 2, limits.max_pixels * 64 + (1 << 20)));
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));

    auto notes = [&] {
        for (int i = 0; i < errors.note_count; ++i) out.warnings.emplace_back(errors.notes[i]);
    };
    if (!jpeg_stage_header(&cinfo, &errors)) {
        out.error = std::string("not a picture: ") + errors.message;
        return out;
    }
    if (std::string why = picture_size_refusal(cinfo.image_width, cinfo.image_height, limits); !why.empty()) {
        out.error = std::move(why);
        return out;
    }
    bool cmyk = false;
    switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB: cinfo.out_color_space = JCS_EXT_RGBA; break;
    case JCS_CMYK:
    case JCS_YCCK:
        cinfo.out_color_space = JCS_CMYK;
        cmyk = true;
        break;
    default:
        out.error = "cannot decode the picture: a JPEG of " + std::to_string(cinfo.num_components) +
                    " colour components, not grey, colour or CMYK";
        return out;
    }
    if (!jpeg_stage_start(&cinfo, &errors)) {
        out.error = std::string("cannot decode the picture: ") + errors.message;
        return out;
    }
    if (cinfo.output_width != cinfo.image_width || cinfo.output_height != cinfo.image_height ||
        cinfo.output_components != 4) {
        out.error = "cannot decode the picture: the decoder's size disagrees with its header";
        return out;
    }
    auto picture = new_picture(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height));
    if (!jpeg_stage_rows(&cinfo, &errors, picture->rgba.data(), static_cast<size_t>(picture->width) * 4)) {
        out.error = std::string("cannot decode the picture: ") + errors.message;
        return out;
    }
    if (cmyk) {
        // libjpeg gives CMYK as Adobe's files store it, each level inverted
        // (255 is no ink): a colour is its level times the black's.
        for (size_t i = 0; i < picture->rgba.size(); i += 4) {
            unsigned char* p = &picture->rgba[i];
            const unsigned k = p[3];
            p[0] = times(p[0], k);
            p[1] = times(p[1], k);
            p[2] = times(p[2], k);
            p[3] = 255;
        }
    }
    notes();
    out.picture = std::move(picture);
    return out;
}

}  // namespace pursuit::picture_decoder
