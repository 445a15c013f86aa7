// Array names: from any file name a C identifier, and only identifiers as given names.
#include <gtest/gtest.h>

#include "dotpack/identifier.h"

namespace {

// Runs file name stems through IdentifierFromFileName, compares the names with fixed expectations
// and passes them back to IsCIdentifier, then tests that checker alone on valid and invalid names.
TEST(Identifier, FromFileNames) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"logo", "logo"},
      {"my logo-1", "my_logo_1"},
      {"logo.old", "logo_old"},
      {"a__b", "a_b"},
      {"_hidden", "image_hidden"},
      {"1st", "image_1st"},
      {"", "image"},
      {"---", "image"},
      {"trailing-", "trailing"},
      {"int", "int_image"},
      {"class", "class_image"},
      {"caf\xc3\xa9 cr\xc3\xa8me", "caf_cr_me"},
      {"Splash_Screen", "Splash_Screen"},
  };
  for (const auto& [stem, expected] : cases) {
    SCOPED_TRACE(stem);
    const std::string name = dotpack::IdentifierFromFileName(std::string_view(stem));
    EXPECT_EQ(name, expected);
    // A table entry whose expected text is itself no identifier fails here, even when the function
    // returns exactly that text.
    EXPECT_TRUE(dotpack::IsCIdentifier(name));
  }
  // UTF-16 names give what UTF-8 names give.
  EXPECT_EQ(dotpack::IdentifierFromFileName(std::wstring_view(L"caf\u00e9 cr\u00e8me")), "caf_cr_me");
}

TEST(Identifier, Checking) {
  for (const char* valid : {"a", "_x", "X9_", "logo_bits", "integer"})
    EXPECT_TRUE(dotpack::IsCIdentifier(valid)) << valid;
  // The refused names cover empty text, a leading digit, a hyphen, a space and reserved words,
  // among them restrict from C and char8_t from C++.
  for (const char* invalid : {"", "9a", "a-b", "a b", "int", "_Bool", "constexpr", "char8_t", "restrict"}) {
    EXPECT_FALSE(dotpack::IsCIdentifier(invalid)) << invalid;
  }
}

}  // namespace
