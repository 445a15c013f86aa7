// Every fault the PNG reader reports, one crafted file per row, with the
// exact failure line a user sees; the texts are written out here rather
// than taken from the program so that a changed word is caught.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cctype>
#include <functional>
#include <string>

#include "core/reader_failures.h"
#include "platform/platform.h"
#include "png/png_reader.h"
#include "png/stream/byte_source.h"
#include "tests/support/decoding.h"
#include "tests/support/png_builder.h"

namespace {

using testing_support::Bytes;
using testing_support::PngBuilder;

// Each expected line is the failure's class name, a colon and the message, so a row pins both the
// class and the words.
const std::string kInvalidFileHeader =
    "EPNGInvalidFileHeader: The file being read is not a valid \"Portable Network Graphics\" image because it "
    "contains an invalid header. This file may be corrupted, try obtaining it again";
const std::string kUnexpectedEnd =
    "EPngUnexpectedEnd: This \"Portable Network Graphics\" image is invalid because the decoder found an "
    "unexpected end of the file.";
const std::string kIhdrNotFirst =
    "EPNGIHDRNotFirst: This \"Portable Network Graphics\" image is not supported or it might be invalid.\r\n"
    "(IHDR chunk is not the first)";
const std::string kUnknownCritical =
    "EPNGUnknownCriticalChunk: This \"Portable Network Graphics\" image contains an unknown critical part which "
    "could not be decoded.";
const std::string kInvalidCrc =
    "EPngInvalidCRC: This \"Portable Network Graphics\" image is not valid because it contains invalid pieces of "
    "data (crc error)";
const std::string kInvalidIhdr =
    "EPngInvalidIHDR: The \"Portable Network Graphics\" image could not be loaded because one of its main piece of "
    "data (ihdr) might be corrupted";
const std::string kSizeExceeds =
    "EPNGSizeExceeds: This \"Portable Network Graphics\" image is not supported because either its width or "
    "height exceeds the maximum size of 65535 pixels.";
const std::string kUnknownCompression =
    "EPNGUnknownCompression: This \"Portable Network Graphics\" image is encoded with an unknown compression "
    "scheme which could not be decoded.";
const std::string kUnknownInterlace =
    "EPNGUnknownInterlace: This \"Portable Network Graphics\" image uses an unknown interlace scheme which could "
    "not be decoded.";
const std::string kInvalidPalette =
    "EPNGInvalidPalette: The \"Portable Network Graphics\" image contains an invalid palette.";
// Only the start of the line: a row appends the decompressor's description, such as "data error
// (-3)".
const std::string kZlibError =
    "EPNGZLIBError: Could not decompress the image because it contains invalid compressed data.\r\n"
    " Description: ";
const std::string kMissingIdat =
    "EPNGMissingMultipleIDAT: This \"Portable Network Graphics\" image is invalid because it has missing image "
    "parts.";
const std::string kNoImageData = "EPNGNoImageData: This \"Portable Network Graphics\" image contains no data.";
// The verdict for a file that decodes, so that good and bad files can share one table and one
// comparison.
const std::string& kLoads = testing_support::kNoFailure;
using testing_support::DecodeVerdict;

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Takes the bytes from `from` up to but not including `to`. Nothing is checked: `from` must not
// exceed `to`, nor `to` the size.
Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t to) {
  return {bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to)};
}

// Builds the 13 bytes of IHDR data, with the filter method fixed at 0. Compression comes before
// interlace here, as in the chunk; the rows below give PngBuilder::Header these two in the
// opposite order.
Bytes IhdrData(std::uint32_t width, std::uint32_t height, std::uint8_t depth = 8, std::uint8_t colour = 0,
               std::uint8_t compression = 0, std::uint8_t interlace = 0) {
  return Concat(Concat(testing_support::BigEndian32(width), testing_support::BigEndian32(height)),
                {depth, colour, compression, 0, interlace});
}

// The image most rows use: 8 x 2 grey pixels at 8 bits, all black.
constexpr std::uint32_t kWidth = 8;
constexpr std::uint32_t kHeight = 2;
// Each row is a filter byte and 8 pixels, so this is 2 x 9 = 18 bytes, and the first 9 of them are
// exactly one row.
const Bytes kRows(std::size_t{kHeight} * (kWidth + 1), 0);

// Moves the builder out before the temporary ends, so that a row can go on adding chunks to a
// builder of its own.
PngBuilder WithHeader() {
  return std::move(PngBuilder().Header(kWidth, kHeight, 8, 0));
}
Bytes Good() {
  return testing_support::Compress(kRows);
}

// A chunk's bytes with one data bit flipped but the check value of the original.
Bytes Damaged(std::string_view type, const Bytes& data, std::size_t byte) {
  // The index must lie inside the data. The check value is taken from the untouched data, so the
  // chunk's length and type stay right and only the check fails.
  Bytes flipped = data;
  flipped[byte] ^= 0x04;
  PngBuilder chunk;
  chunk.ChunkWithCrc(type, flipped, testing_support::Crc32(type, data));
  // A new builder starts with the 8 signature bytes; dropping them leaves a bare chunk that Raw
  // can add to another file.
  return Slice(chunk.Data(), 8, chunk.Data().size());
}

// A stored (uncompressed) zlib stream: every data byte can change and it still inflates.
Bytes Stored() {
  return testing_support::Compress(kRows, 0);
}

// One file and the line it must give. The file is a function, so its bytes are built when the test
// runs and not when the tables are registered.
struct Row {
  const char* fault;
  std::function<Bytes()> file;
  std::string expected;
};

// GoogleTest finds this through the namespace of Row and prints the fault's name for a failed row
// instead of the raw bytes of the object.
void PrintTo(const Row& row, std::ostream* out) {
  *out << row.fault;
}

// The fault as the test's name, letters and digits only.
std::string RowName(const ::testing::TestParamInfo<Row>& row) {
  // GoogleTest wants unique names within one table, so two faults there must differ in more than
  // punctuation: "12 bytes" and "12-bytes" would both become "12_bytes".
  std::string name;
  for (const char c : std::string_view(row.param.fault))
    name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
  return name;
}

// The tables give their tests prefixed suite names such as Header/ReaderFailure, which keeps them
// apart from the plain TESTs below that also use the name ReaderFailure.
class ReaderFailure : public ::testing::TestWithParam<Row> {};

TEST_P(ReaderFailure, GivesTheExpectedLine) {
  EXPECT_EQ(DecodeVerdict(GetParam().file()), GetParam().expected);
}

const Bytes kSignature{137, 80, 78, 71, 13, 10, 26, 10};

INSTANTIATE_TEST_SUITE_P(
    Header, ReaderFailure,
    ::testing::Values(Row{"empty file", [] { return Bytes{}; }, kInvalidFileHeader},
                      Row{"seven bytes", [] { return Slice(kSignature, 0, 7); }, kInvalidFileHeader},
                      Row{"wrong signature byte",
                          [] {
                            // The rest of the file is good, so the signature byte alone can cause
                            // the failure.
                            Bytes file = WithHeader().ImageData(Good()).End().Data();
                            file[1] = 'Q';
                            return file;
                          },
                          kInvalidFileHeader},
                      Row{"signature alone", [] { return kSignature; }, kUnexpectedEnd},
                      Row{"ends after a complete chunk", [] { return WithHeader().Data(); }, kUnexpectedEnd},
                      Row{"ends after image data", [] { return WithHeader().ImageData(Good()).Data(); },
                          kUnexpectedEnd},
                      Row{"ends inside a length",
                          [] {
                            // Two of the four length bytes.
                            return WithHeader().Raw({0, 0}).Data();
                          },
                          kUnexpectedEnd},
                      Row{"ends inside a type",
                          [] {
                            // The length is complete, but only two of the four type bytes follow.
                            return WithHeader().Raw({0, 0, 0, 0, 'I', 'E'}).Data();
                          },
                          kUnexpectedEnd},
                      Row{"ends inside the first chunk's type",
                          [] {
                            // With the type incomplete, the reader cannot tell whether the chunk
                            // is IHDR, and the end of the file is what gets reported.
                            return PngBuilder().Raw({0, 0, 0, 13, 'I'}).Data();
                          },
                          kUnexpectedEnd}),
    RowName);

INSTANTIATE_TEST_SUITE_P(
    ChunkWalk, ReaderFailure,
    ::testing::Values(
        Row{"IDAT first", [] { return PngBuilder().ImageData(Good()).End().Data(); }, kIhdrNotFirst},
        Row{"IEND first", [] { return PngBuilder().End().Data(); }, kIhdrNotFirst},
        Row{"cHRM first", [] { return PngBuilder().Chunk("cHRM", Bytes(32, 0)).Header(8, 2, 8, 0).Data(); },
            kIhdrNotFirst},
        Row{"ABCD with a correct check value",
            [] { return WithHeader().Chunk("ABCD", {1}).ImageData(Good()).End().Data(); }, kUnknownCritical},
        Row{"ABCD with a wrong check value, data unread",
            [] { return WithHeader().ChunkWithCrc("ABCD", {1}, 0).ImageData(Good()).End().Data(); }, kUnknownCritical},
        Row{"ABCD declaring more than the file holds",
            [] {
              // Declares 0x7F000000 bytes and holds one. The expected line shows that an unknown
              // critical chunk is refused by its type, before its data is read.
              return WithHeader().Raw({0x7F, 0, 0, 0, 'A', 'B', 'C', 'D', 1}).Data();
            },
            kUnknownCritical},
        Row{"ABCD after the image data", [] { return WithHeader().ImageData(Good()).Chunk("ABCD", {}).End().Data(); },
            kUnknownCritical},
        Row{"abcd with a correct check value",
            [] {
              // The small first letter marks the chunk as ancillary, so an unknown type is passed
              // over once its check value proves right.
              return WithHeader().Chunk("abcd", {1, 2}).ImageData(Good()).End().Data();
            },
            kLoads},
        Row{"abcd with a wrong check value",
            [] {
              // Unknown ancillary data is not used but is still read and checked, unlike the data
              // of ABCD above.
              return WithHeader().ChunkWithCrc("abcd", {1, 2}, 7).ImageData(Good()).End().Data();
            },
            kInvalidCrc},
        Row{"type byte 0 counts as ancillary",
            [] {
              // The length 4 keeps the leading zero byte in the type. A critical chunk would be
              // refused unread, so the crc failure shows that this one took the ancillary path.
              return WithHeader().ChunkWithCrc(std::string_view("\0BCD", 4), {1}, 7).ImageData(Good()).End().Data();
            },
            kInvalidCrc},
        Row{"damaged tEXt",
            [] {
              // Flips a bit in the 'b' after the separator; the chunk would be well formed but for
              // its check value.
              return WithHeader().Raw(Damaged("tEXt", {'a', 0, 'b'}, 2)).ImageData(Good()).End().Data();
            },
            kInvalidCrc},
        Row{"damaged cHRM is skipped unread",
            [] { return WithHeader().ChunkWithCrc("cHRM", Bytes(32, 1), 0).ImageData(Good()).End().Data(); }, kLoads},
        Row{"cHRM declaring more than the file holds is skipped",
            [] {
              // Skipping past the end of the file is no fault in itself. The failure comes when
              // the next chunk header is wanted, hence an unexpected end and not a crc error.
              return WithHeader().Raw({0x7F, 0, 0, 0, 'c', 'H', 'R', 'M', 1, 2}).Data();
            },
            kUnexpectedEnd},
        Row{"damaged IDAT after the image data is skipped unread",
            [] {
              // Once the rows are complete, a further IDAT chunk is passed over with neither its
              // data nor its check value looked at.
              return WithHeader().ImageData(Good()).ChunkWithCrc("IDAT", {9, 9, 9}, 0).End().Data();
            },
            kLoads},
        Row{"damaged IEND", [] { return WithHeader().ImageData(Good()).ChunkWithCrc("IEND", {}, 1).Data(); },
            kInvalidCrc},
        Row{"IEND ends the walk; what follows is ignored",
            [] {
              // The bytes after IEND are a chunk cut off inside its type, which would be an
              // unexpected end if the walk went on.
              return WithHeader().ImageData(Good()).End().Raw({0, 0, 0, 1, 'A', 'B'}).Data();
            },
            kLoads},
        Row{"IEND straight after IHDR", [] { return WithHeader().End().Data(); }, kNoImageData},
        Row{"IEND after other chunks but no IDAT",
            [] {
              return WithHeader().Chunk("tEXt", {'a', 0}).End().Data();
            },
            kNoImageData},
        Row{"long tEXt in a tiny file",
            [] {
              // Declares 16777214 bytes and holds three. Data cut short counts as a failed check,
              // not as an unexpected end.
              return WithHeader().Raw({0x00, 0xFF, 0xFF, 0xFE, 't', 'E', 'X', 't', 1, 2, 3}).Data();
            },
            kInvalidCrc},
        Row{"file ends inside a check value",
            [] {
              // The single data byte is there, but only two of the four check bytes are. This too
              // is reported as a crc error.
              return WithHeader().Raw({0, 0, 0, 1, 't', 'E', 'X', 't', 'a', 0, 0}).Data();
            },
            kInvalidCrc}),
    RowName);

// The largest image of the widest pixels: 34 GB of rows, more than a 32-bit
// size can count. Only its first rows are present; the pixel store (536 MB)
// may be refused on a 32-bit system, but nothing may wrap around.
TEST(ReaderFailure, LargestHeaderWithFewRowsCountsItsSizesWithoutOverflow) {
  // At 16 bits and four channels a pixel takes 8 bytes, so a row is 65535 x 8 + 1 = 524281 bytes
  // with its filter byte. Three such rows are present.
  const Bytes rows(std::size_t{3} * (65535 * 8 + 1), 0);
  const Bytes file = PngBuilder().Header(65535, 65535, 16, 6).ImageData(testing_support::Compress(rows)).End().Data();
  const std::string verdict = DecodeVerdict(file);
  const std::string outOfMemory = "EPNGOutMemory: ";
  // A 64-bit system must get as far as noticing the missing rows. Only with 4-byte pointers may
  // the reader give up earlier for lack of memory.
  EXPECT_TRUE(verdict == kMissingIdat || (sizeof(void*) == 4 && verdict.starts_with(outOfMemory))) << verdict;
}

// Rows with two faults fix the order of the content checks: length, size, compression, interlace,
// then colour type with bit depth. Many files stop after IHDR, because the fault must be found
// there.
INSTANTIATE_TEST_SUITE_P(
    HeaderContent, ReaderFailure,
    ::testing::Values(
        Row{"12 bytes", [] { return PngBuilder().Chunk("IHDR", Slice(IhdrData(8, 2), 0, 12)).Data(); }, kInvalidIhdr},
        Row{"14 bytes are accepted",
            [] { return PngBuilder().Chunk("IHDR", Concat(IhdrData(8, 2), {7})).ImageData(Good()).End().Data(); },
            kLoads},
        Row{"damaged header, checked before its content",
            [] { return PngBuilder().Raw(Damaged("IHDR", IhdrData(8, 2), 10)).Data(); }, kInvalidCrc},
        Row{"width 65535",
            [] {
              // The largest width allowed. At 1 bit its row takes 8192 bytes, and the filter byte
              // makes 8193.
              return PngBuilder()
                  .Header(65535, 1, 1, 0)
                  .ImageData(testing_support::Compress(Bytes(8193, 0)))
                  .End()
                  .Data();
            },
            kLoads},
        Row{"width 65536", [] { return PngBuilder().Header(65536, 1, 1, 0).Data(); }, kSizeExceeds},
        Row{"height 65536", [] { return PngBuilder().Header(1, 65536, 1, 0).Data(); }, kSizeExceeds},
        Row{"width 4294967295 is not negative", [] { return PngBuilder().Header(4294967295U, 1, 1, 0).Data(); },
            kSizeExceeds},
        Row{"compression 1", [] { return PngBuilder().Header(8, 2, 8, 0, 0, 1).Data(); }, kUnknownCompression},
        Row{"interlace 2", [] { return PngBuilder().Header(8, 2, 8, 0, 2).Data(); }, kUnknownInterlace},
        Row{"size before compression", [] { return PngBuilder().Header(70000, 2, 8, 0, 0, 1).Data(); }, kSizeExceeds},
        Row{"compression before interlace", [] { return PngBuilder().Header(8, 2, 8, 0, 2, 1).Data(); },
            kUnknownCompression},
        Row{"12 bytes before everything else",
            [] { return PngBuilder().Chunk("IHDR", Slice(IhdrData(70000, 2, 8, 0, 1, 2), 0, 12)).Data(); },
            kInvalidIhdr},
        Row{"truecolour at 4 bits", [] { return PngBuilder().Header(8, 2, 4, 2).Data(); }, kInvalidIhdr},
        Row{"grey at 3 bits", [] { return PngBuilder().Header(8, 2, 3, 0).Data(); }, kInvalidIhdr},
        Row{"colour type 5", [] { return PngBuilder().Header(8, 2, 8, 5).Data(); }, kInvalidIhdr},
        Row{"interlace before the colour type test", [] { return PngBuilder().Header(8, 2, 4, 2, 2).Data(); },
            kUnknownInterlace},
        Row{"a repeated header is tested too",
            [] { return WithHeader().Header(8, 2, 8, 0, 0, 1).ImageData(Good()).End().Data(); }, kUnknownCompression}),
    RowName);

// An indexed image at 8 bits has the same row length as the grey one, so the usual image data fits
// it as well.
Bytes PaletteFile(std::size_t paletteBytes) {
  return PngBuilder().Header(8, 2, 8, 3).Chunk("PLTE", Bytes(paletteBytes, 0)).ImageData(Good()).End().Data();
}
// Has no PLTE before the tRNS chunk, so the number of transparency bytes is tested against the
// fixed limit of 256 alone.
Bytes TransparencyFile(std::size_t bytes) {
  return PngBuilder().Header(8, 2, 8, 3).Chunk("tRNS", Bytes(bytes, 0)).ImageData(Good()).End().Data();
}

// A palette holds at most 256 entries of 3 bytes, or 768 bytes. 770 and 4 are not multiples of 3;
// 771 is one, but makes 257 entries.
INSTANTIATE_TEST_SUITE_P(
    Palette, ReaderFailure,
    ::testing::Values(
        Row{"PLTE of 0 bytes", [] { return PaletteFile(0); }, kLoads},
        Row{"PLTE of 768 bytes", [] { return PaletteFile(768); }, kLoads},
        Row{"PLTE of 770 bytes", [] { return PaletteFile(770); }, kInvalidPalette},
        Row{"PLTE of 771 bytes", [] { return PaletteFile(771); }, kInvalidPalette},
        Row{"PLTE of 4 bytes", [] { return PaletteFile(4); }, kInvalidPalette},
        Row{"PLTE in a grey image is tested too",
            [] { return WithHeader().Chunk("PLTE", Bytes(5, 0)).ImageData(Good()).End().Data(); }, kInvalidPalette},
        Row{"damaged PLTE, checked before its length",
            [] { return WithHeader().Raw(Damaged("PLTE", Bytes(5, 0), 1)).Data(); }, kInvalidCrc},
        Row{"tRNS of 256 bytes", [] { return TransparencyFile(256); }, kLoads},
        Row{"tRNS of 257 bytes", [] { return TransparencyFile(257); }, kInvalidPalette},
        Row{"damaged tRNS", [] { return WithHeader().Raw(Damaged("tRNS", Bytes(300, 0), 299)).Data(); }, kInvalidCrc},
        Row{"damaged gAMA",
            [] {
              // Unlike cHRM, gAMA is read and checked. The flip turns its last byte from 0x8F into
              // 0x8B.
              return WithHeader().Raw(Damaged("gAMA", {0, 0, 0xB1, 0x8F}, 3)).Data();
            },
            kInvalidCrc},
        Row{"indexed image without PLTE", [] { return PngBuilder().Header(8, 2, 8, 3).ImageData(Good()).End().Data(); },
            kLoads}),
    RowName);

// In these rows Slice(kRows, 0, 9) is the first of the two pixel rows: its stream is sound and
// properly ended, but one row short.
INSTANTIATE_TEST_SUITE_P(
    ImageData, ReaderFailure,
    ::testing::Values(
        Row{"one row too few, then IEND",
            [] { return WithHeader().ImageData(testing_support::Compress(Slice(kRows, 0, 9))).End().Data(); },
            kMissingIdat},
        Row{"one row too few in a damaged chunk: its check value first",
            [] {
              // The data inflates without an error, so the chunk is read to its end and its check
              // value is tested before the lack of a row can be reported.
              const Bytes short_ = testing_support::Compress(Slice(kRows, 0, 9));
              return WithHeader().ChunkWithCrc("IDAT", short_, 0).End().Data();
            },
            kInvalidCrc},
        Row{"one row too few, the file ending after the chunk",
            [] { return WithHeader().ImageData(testing_support::Compress(Slice(kRows, 0, 9))).Data(); }, kMissingIdat},
        Row{"tEXt between IDAT chunks while rows need data",
            [] {
              // All the image data is in the file, but the first four bytes complete no row. The
              // chunk that follows must then be another IDAT, and tEXt is taken as missing data.
              const Bytes data = Good();
              return WithHeader()
                  .Chunk("IDAT", Slice(data, 0, 4))
                  .Chunk("tEXt", {'a', 0})
                  .Chunk("IDAT", Slice(data, 4, data.size()))
                  .End()
                  .Data();
            },
            kMissingIdat},
        Row{"first IDAT piece damaged",
            [] {
              // The four bytes are too few to complete the rows. The first piece must pass its own
              // check before the second is used, although the second is sound.
              const Bytes data = Good();
              return WithHeader()
                  .ChunkWithCrc("IDAT", Slice(data, 0, 4), 0)
                  .Chunk("IDAT", Slice(data, 4, data.size()))
                  .End()
                  .Data();
            },
            kInvalidCrc},
        Row{"zlib header check fails",
            [] {
              // The first two bytes, read as one number, must be a multiple of 31. For example,
              // 0x789C is 996 x 31, and changing its last bit breaks that.
              Bytes data = Good();
              data[1] ^= 1;
              return WithHeader().ImageData(data).End().Data();
            },
            kZlibError + "data error (-3)"},
        Row{"undecodable data reported before the damaged check value",
            [] {
              // Byte 2 follows the two-byte zlib header and starts the first block; 0x06 sets both
              // of its type bits. Inflating fails there, before the reader gets to the check
              // value, which belongs to the unchanged data and is wrong as well.
              const Bytes good = Good();
              Bytes data = good;
              data[2] |= 0x06;  // block type 3 does not exist
              return WithHeader().ChunkWithCrc("IDAT", data, testing_support::Crc32("IDAT", good)).End().Data();
            },
            kZlibError + "data error (-3)"},
        Row{"preset dictionary",
            [] {
              // The trailing bytes are the preset dictionary. The decompressor then stops with a
              // positive result, which must count as a failure all the same.
              return WithHeader()
                  .ImageData(testing_support::Compress(kRows, 6, Z_DEFAULT_STRATEGY, 15, {1, 2, 3, 4, 5, 6, 7, 8}))
                  .End()
                  .Data();
            },
            kZlibError + "need dictionary (2)"},
        Row{"wrong Adler-32 with complete rows",
            [] {
              // The chunk's own check value is made from the changed data and is right. Only the
              // checksum that ends the zlib stream is wrong, and it does not matter once both rows
              // are there.
              Bytes data = Good();
              data.back() ^= 0xFF;
              return WithHeader().ImageData(data).End().Data();
            },
            kLoads},
        Row{"undecodable data in the same inflate call that completes the rows",
            [] {
              // A zlib header, the rows as one stored block that is not the
              // last, then a block of the type that does not exist.
              Bytes data{0x78, 0x01,
                         0x00, static_cast<std::uint8_t>(kRows.size()),
                         0x00, static_cast<std::uint8_t>(~kRows.size()),
                         0xFF};
              // The block gives its length 18 as the bytes 12 00 and the complement as ED FF, in
              // hexadecimal. Only the low bytes are computed, so the rows must stay under 256
              // bytes.
              data.insert(data.end(), kRows.begin(), kRows.end());
              // Sets the last-block bit and both type bits. The decompressor reports an error
              // here, but all 18 bytes are already out, and complete rows win.
              data.push_back(0x07);
              return WithHeader().ImageData(data).End().Data();
            },
            kLoads},
        Row{"interlaced width 0: the image data is never inflated",
            [] {
              // The three bytes are no zlib stream and would fail if read. With a width of 0 no
              // interlace pass has a row, so nothing asks for them.
              return PngBuilder().Header(0, 5, 8, 0, 1).ImageData({1, 2, 3}).End().Data();
            },
            kLoads},
        Row{"plain width 0 inflates its filter bytes",
            [] {
              // Without interlacing, the five empty rows still have a filter byte each, so the
              // data is read. Its first two bytes make 258, which is no multiple of 31.
              return PngBuilder().Header(0, 5, 8, 0).ImageData({1, 2, 3}).End().Data();
            },
            kZlibError + "data error (-3)"},
        Row{"no Adler-32 at all with complete rows",
            [] {
              // Cuts off just the four bytes of the closing checksum; the compressed rows before
              // it stay whole.
              const Bytes data = Good();
              return WithHeader().ImageData(Slice(data, 0, data.size() - 4)).End().Data();
            },
            kLoads},
        Row{"flipped bit in data that still inflates",
            [] {
              // The zlib header takes 2 bytes, the block header 1 and the two lengths 4, so byte 7
              // is the first filter byte and byte 8 the first pixel. The change leaves a valid row
              // with a wrong pixel, which the chunk's check value has to catch.
              const Bytes good = Stored();
              Bytes data = good;
              data[8] ^= 0x10;  // a stored row byte
              return WithHeader().ChunkWithCrc("IDAT", data, testing_support::Crc32("IDAT", good)).End().Data();
            },
            kInvalidCrc},
        Row{"stream ends before the last row, bytes remaining",
            [] {
              // The three extra bytes come after a properly ended stream and must not be taken for
              // the start of a second one.
              return WithHeader()
                  .ImageData(Concat(testing_support::Compress(Slice(kRows, 0, 9)), {1, 2, 3}))
                  .End()
                  .Data();
            },
            kMissingIdat},
        Row{"stream ends before the last row, more IDAT following",
            [] {
              // The same with the extra bytes in a chunk of their own: further IDAT data cannot
              // continue a stream that has ended.
              return WithHeader()
                  .ImageData(testing_support::Compress(Slice(kRows, 0, 9)))
                  .Chunk("IDAT", {1, 2, 3})
                  .End()
                  .Data();
            },
            kMissingIdat},
        Row{"file ends inside the image data",
            [] {
              // Declares the full length but holds 10 bytes: 7 of headers and 3 of the first row.
              // The chunk cut short is reported before the missing rows.
              const Bytes data = Stored();
              return WithHeader()
                  .Raw(testing_support::BigEndian32(static_cast<std::uint32_t>(data.size())))
                  .Raw({'I', 'D', 'A', 'T'})
                  .Raw(Slice(data, 0, 10))
                  .Data();
            },
            kInvalidCrc},
        Row{"file ends inside the last IDAT check value",
            [] {
              // The image data is whole and its rows complete, yet the chunk they end in must
              // still have a full check value.
              const Bytes file = WithHeader().ImageData(Good()).Data();
              return Slice(file, 0, file.size() - 2);
            },
            kInvalidCrc},
        Row{"huge IDAT in a tiny file",
            [] {
              // The largest length that the field can hold, which would be -1 if taken as signed.
              // The rows inflate, then the file ends long before the declared data does.
              return WithHeader().Raw({0xFF, 0xFF, 0xFF, 0xFF, 'I', 'D', 'A', 'T'}).Raw(Good()).Data();
            },
            kInvalidCrc},
        Row{"empty IDAT chunks between the pieces",
            [] {
              // An empty chunk adds no input and must not be taken for the end of the data,
              // whether it comes first or while the stream is half read.
              const Bytes data = Good();
              return WithHeader()
                  .Chunk("IDAT", {})
                  .Chunk("IDAT", Slice(data, 0, 5))
                  .Chunk("IDAT", {})
                  .Chunk("IDAT", Slice(data, 5, data.size()))
                  .End()
                  .Data();
            },
            kLoads}),
    RowName);

// A file with two faults reports the one met first.
INSTANTIATE_TEST_SUITE_P(
    FirstFaultWins, ReaderFailure,
    ::testing::Values(
        Row{"bad signature before a missing header", [] { return Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9}; },
            kInvalidFileHeader},
        Row{"header not first before an unknown critical chunk", [] { return PngBuilder().Chunk("ABCD", {}).Data(); },
            kIhdrNotFirst},
        Row{"damaged abcd before ABCD",
            [] { return WithHeader().ChunkWithCrc("abcd", {}, 0).Chunk("ABCD", {}).Data(); }, kInvalidCrc},
        Row{"ABCD before damaged abcd",
            [] { return WithHeader().Chunk("ABCD", {}).ChunkWithCrc("abcd", {}, 0).Data(); }, kUnknownCritical},
        Row{"bad palette before bad image data",
            [] {
              // Both faults are real: the first byte of the zlib header is spoilt too, but PLTE
              // comes earlier in the file.
              Bytes data = Good();
              data[0] = 0;
              return WithHeader().Chunk("PLTE", {1}).ImageData(data).End().Data();
            },
            kInvalidPalette},
        Row{"bad image data before a bad palette after it",
            [] {
              // The mirror of the row above: now the image data comes first, so the bad palette is
              // never reached.
              Bytes data = Good();
              data[1] ^= 1;
              return WithHeader().ImageData(data).Chunk("PLTE", {1}).End().Data();
            },
            kZlibError + "data error (-3)"},
        Row{"damaged header before its bad size",
            [] { return PngBuilder().Raw(Damaged("IHDR", IhdrData(70000, 2), 0)).Data(); }, kInvalidCrc},
        Row{"missing image parts before no image data",
            [] { return WithHeader().ImageData(testing_support::Compress(Slice(kRows, 0, 9))).End().Data(); },
            kMissingIdat}),
    RowName);

}  // namespace

// Image data whose rows are complete before the end of the first IDAT chunk's
// data, also where the decompressor still holds the end of the last row back
// when the decoder's window is full; the damaged IDAT chunk after it must
// then stay unread.
TEST(ReaderFailure, RowsCompleteWithinAChunkLeaveTheNextOneUnread) {
  // 16384 bytes, handed to ReadPng below as its window, so that the sizes chosen here and the
  // decoder's window agree.
  constexpr std::size_t kWindow = std::size_t{1} << 14;
  int tried = 0;
  for (std::uint32_t height = 900; height < 1100 && tried < 12; ++height) {
    // The smallest row length, filter byte included, whose total exceeds the window. Height 911
    // gives 17295 / 911 = 18 and 16398 bytes, 14 more than the window holds.
    const std::uint32_t rowLength = static_cast<std::uint32_t>((kWindow + height) / height);
    const std::size_t size = std::size_t{height} * rowLength;
    // The limit of 200 stays below deflate's longest match of 258 bytes. Height 910 needs rows of
    // 19 bytes, 17290 in all, and is passed over.
    if (size <= kWindow || size > kWindow + 200) continue;  // the last match must straddle the window's end
    ++tried;
    const Bytes rows(size, 0);
    const Bytes data = testing_support::Compress(rows, 9);
    // The shortest prefix of the stream that already yields every row.
    auto yieldsAll = [&](std::size_t prefix) {
      Bytes out(rows.size());
      uLongf produced = static_cast<uLongf>(out.size());
      uLong taken = static_cast<uLong>(prefix);
      (void)uncompress2(out.data(), &produced, data.data(), &taken);
      // A stream cut short makes uncompress2 return an error but still store how many bytes it
      // wrote, so the count decides and the result is dropped.
      return produced == rows.size();
    };
    // Throughout the search a prefix of `low` bytes is too short and one of `high` bytes suffices.
    // It ends with the two one apart, so `high` is the shortest that works.
    std::size_t low = 0;
    std::size_t high = data.size();
    while (high - low > 1) {
      const std::size_t middle = (low + high) / 2;
      (yieldsAll(middle) ? high : low) = middle;
    }
    // The split leaves no spare byte in the first chunk. The second gets a wrong check value, so a
    // decoder that reads on for the held-back end of the last row fails with a crc error.
    const Bytes file = PngBuilder()
                           .Header(rowLength - 1, height, 8, 0)
                           .Chunk("IDAT", Slice(data, 0, high))
                           .ChunkWithCrc("IDAT", Slice(data, high, data.size()), 0)
                           .End()
                           .Data();
    dotsmith::png::MemorySource source(file);
    EXPECT_EQ(testing_support::FailureLine(
                  [&] { (void)dotsmith::png::ReadPng(source, platform::CanReserveAddressSpace, kWindow); }),
              kLoads)
        << rowLength - 1 << "x" << height << ", first chunk " << high << " bytes";
  }
  // Without this the test would pass unseen if every height were skipped, for example after a
  // change to the window size.
  EXPECT_GT(tried, 0);
}

namespace {

// dotpack's sentences beside Dotsmith's: the same class, words of their own
// for every fault, and zlib's words without its number.
TEST(ReaderFailure, EveryFaultHasASentenceForPeopleOfTheSameClass) {
  // Counts through the enumeration by number, so OutOfMemory must stay its last value and the
  // values must have no gaps; a kind added after it would not be tested.
  for (int kind = 0; kind <= static_cast<int>(dotsmith::png::FaultKind::OutOfMemory); ++kind) {
    SCOPED_TRACE(kind);
    // The code -3 gives a ZlibError words to include.
    const dotsmith::png::Fault fault{static_cast<dotsmith::png::FaultKind>(kind), -3};
    const dotsmith::ReaderFailure dotsmithsWords = dotsmith::FailureOf(fault);
    const dotsmith::ReaderFailure plain = dotsmith::PlainFailureOf(fault);
    EXPECT_EQ(plain.ClassName(), dotsmithsWords.ClassName());
    const std::string text(plain.Message().begin(), plain.Message().end());
    // Equal texts would mean that a fault was given no plain sentence of its own.
    EXPECT_NE(text, std::string(dotsmithsWords.Message().begin(), dotsmithsWords.Message().end()));
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find("Portable Network Graphics"), std::string::npos) << text;
    // Plain sentences stay on one line, and a percent sign would point to a placeholder that was
    // never filled in.
    EXPECT_EQ(text.find_first_of("\r\n%"), std::string::npos) << text;
    // The cast is needed because std::islower is undefined for negative values, which a plain char
    // can hold.
    EXPECT_TRUE(std::islower(static_cast<unsigned char>(text.front()))) << text;
  }
  const auto zlib = [](int code) {
    const auto message = dotsmith::PlainFailureOf({dotsmith::png::FaultKind::ZlibError, code}).Message();
    return std::string(message.begin(), message.end());
  };
  EXPECT_EQ(zlib(Z_DATA_ERROR),
            "damaged PNG file: its compressed image data cannot be unpacked (zlib: data error); copy it again");
  EXPECT_EQ(zlib(Z_NEED_DICT),
            "damaged PNG file: its compressed image data cannot be unpacked (zlib: need dictionary); copy it again");
  // Z_OK and the unknown code -100 have no words, so the whole bracket is left out and neither an
  // empty one nor a number is shown.
  EXPECT_EQ(zlib(Z_OK), "damaged PNG file: its compressed image data cannot be unpacked; copy it again");
  EXPECT_EQ(zlib(-100), "damaged PNG file: its compressed image data cannot be unpacked; copy it again");
}

}  // namespace
