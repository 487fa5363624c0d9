/*
 * Puts a table of function pointers between the movie code and FFmpeg, so that this code needs
 * FFmpeg's headers but not its libraries at link time. One macro list is the single source: it
 * makes the members of the table here, the addresses the plug-in fills in and the failing calls in
 * `CodecCalls.cpp`. A caller goes through `codecs()`, which settles on one table at its first call
 * and returns the same one until the process ends, so a plug-in that could not be loaded then is
 * not tried again. Types and constants still come straight from the headers.
 */
#pragma once

// The FFmpeg calls of this library, reached through a table the plug-in
// `PlatformMediaCodecs.so` gives at the first movie a program reads or writes: FFmpeg with its
// codecs, their TLS and their network protocols (about 80 libraries) is mapped only by a
// process that meets a movie. Calls go `codecs().avformat_open_input(...)`; without the plug-in
// each call fails as FFmpeg fails (a null object, a negative error code), so that every movie
// is refused with a reason and nothing crashes.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/display.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

// Every FFmpeg function the library calls, once.
#define VISTREL_MEDIA_CODEC_CALLS(X)                                                               \
    X(av_channel_layout_copy)                                                                      \
    X(av_channel_layout_default)                                                                   \
    X(av_channel_layout_uninit)                                                                    \
    X(av_dict_free)                                                                                \
    X(av_dict_set)                                                                                 \
    X(av_dict_set_int)                                                                             \
    X(av_display_rotation_get)                                                                     \
    X(av_find_input_format)                                                                        \
    X(av_frame_alloc)                                                                              \
    X(av_frame_free)                                                                               \
    X(av_frame_get_buffer)                                                                         \
    X(av_frame_make_writable)                                                                      \
    X(av_frame_ref)                                                                                \
    X(av_frame_unref)                                                                              \
    X(av_image_copy)                                                                               \
    X(av_interleaved_write_frame)                                                                  \
    X(av_opt_set_int)                                                                              \
    X(av_packet_alloc)                                                                             \
    X(av_packet_free)                                                                              \
    X(av_packet_rescale_ts)                                                                        \
    X(av_packet_unref)                                                                             \
    X(av_read_frame)                                                                               \
    X(av_seek_frame)                                                                               \
    X(av_stream_get_side_data)                                                                     \
    X(av_stream_new_side_data)                                                                     \
    X(av_strerror)                                                                                 \
    X(av_write_frame)                                                                              \
    X(av_write_trailer)                                                                            \
    X(avcodec_alloc_context3)                                                                      \
    X(avcodec_find_decoder)                                                                        \
    X(avcodec_find_encoder)                                                                        \
    X(avcodec_find_encoder_by_name)                                                                \
    X(avcodec_flush_buffers)                                                                       \
    X(avcodec_free_context)                                                                        \
    X(avcodec_open2)                                                                               \
    X(avcodec_parameters_copy)                                                                     \
    X(avcodec_parameters_from_context)                                                             \
    X(avcodec_parameters_to_context)                                                               \
    X(avcodec_receive_frame)                                                                       \
    X(avcodec_receive_packet)                                                                      \
    X(avcodec_send_frame)                                                                          \
    X(avcodec_send_packet)                                                                         \
    X(avformat_alloc_output_context2)                                                              \
    X(avformat_close_input)                                                                        \
    X(avformat_find_stream_info)                                                                   \
    X(avformat_free_context)                                                                       \
    X(avformat_new_stream)                                                                         \
    X(avformat_open_input)                                                                         \
    X(avformat_write_header)                                                                       \
    X(avio_closep)                                                                                 \
    X(avio_flush)                                                                                  \
    X(avio_open)                                                                                   \
    X(avio_open2)                                                                                  \
    X(avio_seek)                                                                                   \
    X(swr_alloc_set_opts2)                                                                         \
    X(swr_convert)                                                                                 \
    X(swr_free)                                                                                    \
    X(swr_get_out_samples)                                                                         \
    X(swr_init)                                                                                    \
    X(sws_alloc_context)                                                                           \
    X(sws_freeContext)                                                                             \
    X(sws_getCachedContext)                                                                        \
    X(sws_init_context)                                                                            \
    X(sws_scale)

namespace Platform::Media::Internal {

// A plain aggregate: both tables are filled by position, not by name, from the same list that
// declares the members, so the order agrees within one build. The library and the plug-in are
// separate binaries that share this layout through a bare pointer, so after adding, removing or
// moving an entry both have to be built again, or a call lands on the wrong function. A new entry
// must be a real function with fixed parameters: `unavailableLike` deduces `Result
// (*)(Arguments...)`, which a C variadic such as `av_log` does not match, and a macro such as
// `av_err2str` has no address.
struct CodecCalls {
// `decltype` only reads the type, so naming the function here leaves no reference for the linker.
// The leading `::` matters because the member takes the function's own name: it picks FFmpeg's
// global function and not the member. For `av_dict_free` the line becomes
// `decltype(&::av_dict_free) av_dict_free;`, a `void (*)(AVDictionary**)`, so calls through the
// table are type-checked as direct calls are.
#define VISTREL_MEDIA_CODEC_MEMBER(name) decltype(&::name) name;
    // The entries expand to whole declarations with their own semicolons, so none follows here. A
    // function left out of the list has no member, and `codecs().name` then fails when compiling
    // instead of at run time.
    VISTREL_MEDIA_CODEC_CALLS(VISTREL_MEDIA_CODEC_MEMBER)
#undef VISTREL_MEDIA_CODEC_MEMBER
};

// The plug-in's table, loaded at the first call; a table of failing calls when it is missing.
const CodecCalls& codecs();

// Has to match the name the plug-in is built under, which the compiler cannot check: with a wrong
// name `codecs()` logs one line and hands out the failing table for the rest of the process. It is
// read as Latin-1 both for loading and for that message, so keep it to those characters.
constexpr const char* kCodecsPlugInFileName = "PlatformMediaCodecs.so";
// Looked up as text, so it must equal the name of the function exported in `CodecCallsPlugIn.cpp`,
// which is `extern "C"` to keep that name unmangled. The result is used as a function without
// parameters that returns `const CodecCalls*`; a change of that signature has to be made in
// `codecs()` as well.
constexpr const char* kCodecsSymbol = "vistrelMediaCodecCalls";

} // namespace Platform::Media::Internal

namespace Platform::Media {
using Internal::codecs;
} // namespace Platform::Media
