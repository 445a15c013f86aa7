// dotpack on files of other formats than PNG, as a user runs it: told by
// their content whatever their names, what it says of the files it does not
// read (or that this build does not), and standard input.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/formats/picture_files.h"
#include "tests/formats/read_formats.h"
#include "tests/support/png_builder.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;
using formats_test::Bytes;
using testing_support::ProgramResult;

// Runs the built program on files written to a scratch directory and checks its exit status,
// standard output and standard error. PictureFiles gives one picture in two formats, so the output
// for the PNG file serves as the expected output for the BMP file. The fixture starts the program
// directly, while Piped goes through a shell to feed standard input. Messages are compared whole,
// with the list of readable formats taken from ReadFormats.
const fs::path kDotpack = DOTPACK_PROGRAM;

using formats_test::ReadFormats;

// The same picture as a PNG file (8-bit RGBA) and as a BMP file.
struct TwoFiles {
  Bytes png;
  Bytes bmp;
};

// The BMP file is built from the samples of the finished PNG image and not from the test picture,
// so both files hold the same blackened pixels.
TwoFiles PictureFiles() {
  const formats_test::Rgba picture = formats_test::TestPicture(21, 9, 3, true);
  auto image = testing_support::SampleImage::Filled(picture.width, picture.height, 8, 6);
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      // Some pixels black, for Dotsmith's rule.
      const bool black = (x * 7 + y * 3) % 5 == 0;
      // Black clears the three colour samples only; the fourth, alpha, keeps the picture's value.
      for (unsigned c = 0; c < 4; ++c) image.At(x, y, c) = black && c < 3 ? 0 : picture.At(x, y)[c];
    }
  }
  formats_test::Rgba same{picture.width, picture.height, {}};
  // The samples are 8 bits deep, so the cast to a byte loses nothing.
  for (const std::uint32_t sample : image.samples) same.pixels.push_back(static_cast<std::uint8_t>(sample));
  return {testing_support::PngBuilder::Encode(image), formats_test::Bmp(same, {32, false, true, 124})};
}

class DotpackFormats : public ::testing::Test {
protected:
  // The program runs in the scratch directory, so tests can pass bare file names and find its
  // outputs there.
  ProgramResult Run(const std::vector<std::string>& arguments) {
    return testing_support::RunProgram(kDotpack, arguments, Dir());
  }
  void Write(const std::string& name, const Bytes& bytes) { testing_support::WriteFile(Dir() / name, bytes); }
  // Copies by the view's length, so contents with zero bytes in them are written in full.
  void Write(const std::string& name, std::string_view text) { Write(name, Bytes(text.begin(), text.end())); }
  std::string Read(const std::string& name) { return testing_support::ReadFile(Dir() / name); }
  [[nodiscard]] const fs::path& Dir() const { return scratch_.Path(); }

private:
  // GoogleTest makes a new fixture object for each test, so no test sees files that another left
  // behind.
  testing_support::ScratchDirectory scratch_;
};

TEST_F(DotpackFormats, AFileIsReadByItsContentWhateverItsName) {
  const TwoFiles files = PictureFiles();
  Write("picture.png", files.png);
  Write("renamed.png", files.bmp);  // a BMP file named .png
  Write("picture.jpg", files.bmp);
  // The first element spells out its type because the loop deduces the list's type from it; the
  // bare braces after it could not supply one.
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, {"--threshold=90"}, {"--alpha-over=white", "--dither=atkinson"}}) {
    SCOPED_TRACE(::testing::PrintToString(options));
    std::string outputs[3];
    const char* names[] = {"picture.png", "renamed.png", "picture.jpg"};
    for (int i = 0; i < 3; ++i) {
      std::vector<std::string> arguments = options;
      // A PBM image holds no file name, unlike the C text with its array name, so outputs for
      // differently named inputs can be compared byte for byte.
      arguments.insert(arguments.end(), {"--format=pbm", "-o", "-", names[i]});
      const auto result = Run(arguments);
      ASSERT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(result.err, "");
      outputs[i] = result.out;
    }
    // outputs[0] comes from the real PNG file and is the reference for both copies of the BMP
    // file.
    EXPECT_EQ(outputs[1], outputs[0]);
    EXPECT_EQ(outputs[2], outputs[0]);
  }
}

TEST_F(DotpackFormats, WhatItSaysOfFilesItDoesNotRead) {
  using namespace std::string_view_literals;
  const std::string formats = ReadFormats();
  // Several names contradict the contents, such as a TIFF header in scan.png, so the right message
  // can come only from the bytes. The sv suffix keeps the length of contents that hold zero bytes;
  // without it they would end at the first one.
  const std::vector<std::tuple<std::string, std::string_view, std::string>> cases{
      {"logo.svg", "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n",
       "an SVG drawing, which dotpack does not read; it reads " + formats +
           " (convert it first, e.g. rsvg-convert or ImageMagick)"},
      {"scan.png", "II*\0\x08\0\0\0"sv,
       "a TIFF image, which dotpack does not read; it reads " + formats + " (convert it first, e.g. with ImageMagick)"},
      {"manual.pdf", "%PDF-1.4\n",
       "a PDF document, which dotpack does not read; it reads " + formats +
           " (convert a page first, e.g. pdftoppm or ImageMagick)"},
      {"favicon.ico", "\0\0\x01\0\x01\0\x10\x10\0\0"sv,
       "a Windows icon (ICO), which dotpack does not read; it reads " + formats +
           " (convert it first, e.g. with ImageMagick)"},
      {"photo.heic",
       "\0\0\0\x18"
       "ftypheic\0\0\0\0mif1heic"sv,
       "a HEIC image, which dotpack does not read; it reads " + formats +
           " (convert it first, e.g. heif-convert or ImageMagick)"},
      {"icons.png", "PK\x03\x04\x14\0\0\0"sv,
       "a ZIP archive, which dotpack does not read; it reads " + formats + " (unpack the image from it first)"},
      {"notes.png", "not a picture\n", "a text file, not an image; dotpack reads " + formats},
      {"empty.png", "", "an empty file; dotpack reads " + formats},
      {"noise.png", "\x01\x02\x03\xF0\xF1"sv,
       "not an image that dotpack recognises; it reads " + formats + " (convert it first, e.g. with ImageMagick)"},
  };
  // All the files go into a single run. The expected text has one message for each file in the
  // order of the arguments, so a file that cannot be read must not stop the ones after it.
  std::vector<std::string> arguments;
  std::string expected;
  for (const auto& [name, bytes, message] : cases) {
    Write(name, bytes);
    arguments.push_back(name);
    expected += "dotpack: " + name + ": " + message + "\n";
  }
  const auto result = Run(arguments);
  // The status is 1 for the run as a whole, however many files failed.
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, expected);
}

#if !DOTPACK_READS_JPEG || !DOTPACK_READS_GIF || !DOTPACK_READS_WEBP
// The formats a build without their libraries still names; the Windows build is one.
TEST_F(DotpackFormats, AFormatThisBuildDoesNotReadIsNamed) {
  using namespace std::string_view_literals;
  // The bool says whether this build reads the format; the description is the one the message must
  // use if it does not.
  const std::vector<std::tuple<std::string, std::string_view, bool, std::string>> cases{
      {"logo.jpg", "\xFF\xD8\xFF\xE0\0\x10JFIF\0"sv, DOTPACK_READS_JPEG, "a JPEG file"},
      {"logo.gif", "GIF89a\x01\0\x01\0\0\0\0"sv, DOTPACK_READS_GIF, "a GIF file"},
      {"logo.webp", "RIFF\x1a\0\0\0WEBPVP8L\x0d\0\0\0\x2f\0\0\0\0"sv, DOTPACK_READS_WEBP, "a WebP file"},
  };
  for (const auto& [name, bytes, reads, description] : cases) {
    // The test is compiled as soon as one of the three formats is missing, so those the build does
    // read are passed over. With only WebP missing, logo.webp alone is run.
    if (reads) continue;
    Write(name, bytes);
    const auto result = Run({name});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "dotpack: " + name + ": " + description + "; this build reads " + ReadFormats() + " only\n");
  }
}
#endif

#ifndef _WIN32
// Standard input through a real pipe: `cat FILE | dotpack ARGUMENTS`.
ProgramResult Piped(const fs::path& directory, const std::string& file, const std::string& arguments) {
  // The file and the program path are in single quotes, so they may hold spaces but no single
  // quote. The arguments are left bare for the shell to split into words. The status of a pipeline
  // is that of its last command, here dotpack.
  return testing_support::RunProgram("/bin/sh", {"-c", "cat '" + file + "' | '" + kDotpack.string() + "' " + arguments},
                                     directory);
}

TEST_F(DotpackFormats, StandardInputThroughAPipe) {
  const TwoFiles files = PictureFiles();
  Write("picture.png", files.png);
  Write("picture.bmp", files.bmp);
  // Each set of options is one string, since the shell does the splitting.
  for (const std::string options : {"--format=pbm", "--format=pbm --dither=floyd-steinberg"}) {
    SCOPED_TRACE(options);
    // The reference run goes through the shell as well, so it can take the same option string as
    // the piped runs.
    const auto fromFile = testing_support::RunProgram(
        "/bin/sh", {"-c", "'" + kDotpack.string() + "' " + options + " -o - picture.png"}, Dir());
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;
    // A PNG read twice (its RGBA rows), a BMP read from its last row: both from memory.
    for (const std::string name : {"picture.png", "picture.bmp"}) {
      // The final "-" names standard input as the input file. No -o is given, so the result is
      // expected on standard output.
      const auto piped = Piped(Dir(), name, options + " -");
      EXPECT_EQ(piped.status, 0) << piped.err;
      EXPECT_EQ(piped.err, "");
      EXPECT_EQ(piped.out, fromFile.out) << name;
    }
  }
  // The array is "image"; -o names a file; the other inputs are written beside themselves.
  const auto toStandardOutput = Piped(Dir(), "picture.bmp", "-");
  EXPECT_EQ(toStandardOutput.status, 0) << toStandardOutput.err;
  // The picture is 21 x 9: 21 pixels take 3 bytes, and 9 rows of 3 make 27.
  EXPECT_NE(toStandardOutput.out.find("unsigned char image[27] = {"), std::string::npos) << toStandardOutput.out;
  const auto named = Piped(Dir(), "picture.bmp", "--name=splash --header -o out.c -");
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.out, "");
  EXPECT_NE(Read("out.c").find("unsigned char splash[27] = {"), std::string::npos);
  // The header takes its name from --name and not from the output file, so it is splash.h beside
  // out.c.
  EXPECT_TRUE(fs::exists(Dir() / "splash.h"));
  const auto mixed = Piped(Dir(), "picture.bmp", "--format=bin - picture.png");
  EXPECT_EQ(mixed.status, 0) << mixed.err;
  // Standard output carries the bytes for "-" alone, while picture.png goes to picture.bin. Both
  // inputs hold the same picture, so the two results must be equal.
  EXPECT_EQ(mixed.out, Read("picture.bin"));
  // What it says of standard input names it "-".
  Write("notes.txt", "some text\n");
  const auto text = Piped(Dir(), "notes.txt", "-");
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(text.err, "dotpack: -: a text file, not an image; dotpack reads " + ReadFormats() + "\n");
}

TEST_F(DotpackFormats, StandardInputWithoutOutputFileRefusesWhatNeedsOne) {
  // No file is written in this test, not even a.png, so the refusal has to come from the arguments
  // alone. These are usage errors with status 2, unlike the status 1 for input that is not an
  // image.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {{"--header", "-"}, "--header needs an output file for standard input; name one with -o FILE"},
      {{"--preview", "a.png", "-"},
       "--preview and the array from standard input would both use standard output; name a file with -o FILE"},
  };
  for (const auto& [arguments, message] : cases) {
    const auto result = Run(arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "dotpack: " + message + "\nTry 'dotpack --help' for more information.\n");
  }
}
#endif

}  // namespace
