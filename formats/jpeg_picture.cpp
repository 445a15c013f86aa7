#include "formats/jpeg_picture.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include <array>
#include <csetjmp>
#include <string>
#include <vector>

#include "picture/picture_failure.h"

namespace formats {

// libjpeg reports a fatal error by calling error_exit, which must not return:
// it jumps back to the Guarded call that entered libjpeg. Only libjpeg's own
// frames and trivially destructible ones of ours lie between them.
struct JpegPicture::State {
  struct Errors {
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
    std::array<char, JMSG_LENGTH_MAX> text{};
  };
  struct Input {
    jpeg_source_mgr manager{};
    ByteSource* source = nullptr;
    bool endedEarly = false;
    std::array<JOCTET, 65536> buffer{};
  };

  jpeg_decompress_struct info{};
  Errors errors;
  Input input;
  bool created = false;
  bool started = false;

  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  State(State&&) = delete;
  State& operator=(State&&) = delete;
  ~State() {
    if (created) jpeg_destroy_decompress(&info);
  }
};

namespace {

using State = JpegPicture::State;

State& StateOf(j_common_ptr info) {
  return *static_cast<State*>(info->client_data);
}

void ExitWithError(j_common_ptr info) {
  State& state = StateOf(info);
  (*info->err->format_message)(info, state.errors.text.data());
  std::longjmp(state.errors.jump, 1);
}

// Warnings (damaged data libjpeg can read past) and traces are not shown.
void IgnoreMessage(j_common_ptr /*info*/, int /*level*/) {}

void InitSource(j_decompress_ptr /*info*/) {}
void TermSource(j_decompress_ptr /*info*/) {}

// The end of the file before the end of the image is an error here, where
// libjpeg's own sources would make up an end and give grey rows.
boolean FillInput(j_decompress_ptr info) {
  State::Input& input = StateOf(reinterpret_cast<j_common_ptr>(info)).input;
  const std::size_t count = input.source->Read(input.buffer);
  if (count == 0) {
    input.endedEarly = true;
    ERREXIT(info, JERR_INPUT_EOF);
  }
  input.manager.next_input_byte = input.buffer.data();
  input.manager.bytes_in_buffer = count;
  return TRUE;
}

void SkipInput(j_decompress_ptr info, long count) {
  jpeg_source_mgr& manager = *info->src;
  while (count > 0) {
    if (manager.bytes_in_buffer == 0) (void)FillInput(info);
    const std::size_t step = std::min(manager.bytes_in_buffer, static_cast<std::size_t>(count));
    manager.next_input_byte += step;
    manager.bytes_in_buffer -= step;
    count -= static_cast<long>(step);
  }
}

// Runs one call into libjpeg; false when it ended in error_exit.
template <class Call>
bool Guarded(State& state, Call call) {
  if (setjmp(state.errors.jump) != 0) return false;
  call();
  return true;
}

std::string SizeText(const jpeg_decompress_struct& info) {
  return std::to_string(info.image_width) + " x " + std::to_string(info.image_height) + " pixels";
}

[[noreturn]] void RaiseFailure(const State& state) {
  const std::string said(state.errors.text.data());
  const int code = state.errors.manager.msg_code;
  if (state.input.endedEarly) {
    throw dotpack::PictureFailure(
        "this JPEG file ends early, before its last row; it may be cut short, try obtaining it again");
  }
  if (code == JERR_IMAGE_TOO_BIG) {
    throw dotpack::PictureFailure("this JPEG image is " + SizeText(state.info) + "; dotpack reads JPEG images up to " +
                                  std::to_string(JPEG_MAX_DIMENSION) + " pixels wide and high");
  }
  if (code == JERR_EMPTY_IMAGE) {
    throw dotpack::PictureFailure("this JPEG image has no pixels (" + SizeText(state.info) +
                                  "); it may be corrupted, try obtaining it again");
  }
  if (code == JERR_BAD_PRECISION || code == JERR_NOT_COMPILED || code == JERR_CONVERSION_NOTIMPL ||
      code == JERR_CCIR601_NOTIMPL) {
    throw dotpack::PictureFailure("this JPEG file is of a kind that libjpeg does not read (libjpeg says: " + said +
                                  "); convert it first, e.g. with ImageMagick");
  }
  throw dotpack::PictureFailure("this JPEG file is damaged (libjpeg says: " + said +
                                "); it may be corrupted, try obtaining it again");
}

void Check(State& state, bool succeeded) {
  if (!succeeded) RaiseFailure(state);
}

// Bytes libjpeg keeps for a picture read in several scans: every component's
// coefficients, two bytes for each of its 8 x 8 samples a block.
std::uint64_t CoefficientBytes(const jpeg_decompress_struct& info) {
  std::uint64_t bytes = 0;
  for (int c = 0; c < info.num_components; ++c) {
    const jpeg_component_info& component = info.comp_info[c];
    // A block is 8 samples of the component's sampling; the most sampled component sets the blocks a row.
    const std::uint64_t acrossBlock = std::uint64_t{8} * static_cast<unsigned>(info.max_h_samp_factor);
    const std::uint64_t downBlock = std::uint64_t{8} * static_cast<unsigned>(info.max_v_samp_factor);
    const std::uint64_t across =
        (std::uint64_t{info.image_width} * static_cast<unsigned>(component.h_samp_factor) + acrossBlock - 1) /
        acrossBlock;
    const std::uint64_t down =
        (std::uint64_t{info.image_height} * static_cast<unsigned>(component.v_samp_factor) + downBlock - 1) / downBlock;
    bytes += (across + 1) * (down + 1) * 64 * sizeof(JCOEF);
  }
  return bytes;
}

// CMYK as stored (inverted when Adobe's marker says so) to RGB, in place.
void CmykToRgb(std::span<std::uint8_t> row, bool inverted) {
  for (std::size_t at = 0; at + 4 <= row.size(); at += 4) {
    std::array<unsigned, 4> ink{};
    for (std::size_t c = 0; c < 4; ++c) ink[c] = inverted ? row[at + c] : 255U - row[at + c];
    for (std::size_t c = 0; c < 3; ++c) row[at + c] = static_cast<std::uint8_t>((ink[c] * ink[3] + 127) / 255);
    row[at + 3] = 255;
  }
}

}  // namespace

JpegPicture::JpegPicture(std::unique_ptr<ByteSource> source, MemoryCheck canObtain)
    : source_(std::move(source)), canObtain_(canObtain), state_(std::make_unique<State>()) {
  State& state = *state_;
  state.info.client_data = &state;
  state.info.err = jpeg_std_error(&state.errors.manager);
  state.errors.manager.error_exit = ExitWithError;
  state.errors.manager.emit_message = IgnoreMessage;
  state.input.source = source_.get();
  state.input.manager.init_source = InitSource;
  state.input.manager.fill_input_buffer = FillInput;
  state.input.manager.skip_input_data = SkipInput;
  state.input.manager.resync_to_restart = jpeg_resync_to_restart;
  state.input.manager.term_source = TermSource;
  Check(state, Guarded(state, [&] {
          jpeg_create_decompress(&state.info);
          state.created = true;
          state.info.src = &state.input.manager;
          (void)jpeg_read_header(&state.info, TRUE);
        }));
  CheckSize("JPEG", state.info.image_width, state.info.image_height);
  const bool cmyk = state.info.jpeg_color_space == JCS_CMYK || state.info.jpeg_color_space == JCS_YCCK;
  state.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  Check(state, Guarded(state, [&] { jpeg_calc_output_dimensions(&state.info); }));
}

JpegPicture::~JpegPicture() = default;

std::uint32_t JpegPicture::Width() const noexcept {
  return state_->info.output_width;
}

std::uint32_t JpegPicture::Height() const noexcept {
  return state_->info.output_height;
}

void JpegPicture::ShrinkHint(std::uint32_t width, std::uint32_t height) {
  State& state = *state_;
  if (state.started) return;
  // The smallest eighth that stays at or above the size asked for.
  for (unsigned eighths = 1; eighths <= 8; ++eighths) {
    state.info.scale_num = eighths;
    state.info.scale_denom = 8;
    Check(state, Guarded(state, [&] { jpeg_calc_output_dimensions(&state.info); }));
    if (state.info.output_width >= width && state.info.output_height >= height) return;
  }
}

void JpegPicture::SendRgba(dotpack::RgbaRowSink& sink) {
  State& state = *state_;
  if (jpeg_has_multiple_scans(&state.info)) {
    CheckMemory(canObtain_, CoefficientBytes(state.info), "JPEG", state.info.image_width, state.info.image_height);
  }
  state.started = true;
  Check(state, Guarded(state, [&] { (void)jpeg_start_decompress(&state.info); }));
  std::vector<std::uint8_t> row(std::size_t{4} * state.info.output_width);
  const bool cmyk = state.info.out_color_space == JCS_CMYK;
  while (state.info.output_scanline < state.info.output_height) {
    JSAMPROW rows[1] = {row.data()};
    Check(state, Guarded(state, [&] { (void)jpeg_read_scanlines(&state.info, rows, 1); }));
    if (cmyk) CmykToRgb(row, state.info.saw_Adobe_marker != 0);
    sink.Row(row);
  }
}

}  // namespace formats
