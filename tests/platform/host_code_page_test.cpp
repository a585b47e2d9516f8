// The characters of a code page, as the exports turn old texts into UTF-8:
// a wrong byte here is a wrong letter in every exported text.
#include "platform/host_code_page.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string character(const kesta::host_code_page& page, unsigned char byte) {
  return std::string(page.utf8[byte], page.length[byte]);
}

TEST(host_code_page, bytes_become_their_characters) {
  struct row {
    const char* page;
    unsigned char byte;
    const char* utf8;
  } rows[] = {
      {"CP437", 'A', "A"},
      {"CP437", 0x80, "\xC3\x87"},        // C with cedilla
      {"CP437", 0xB3, "\xE2\x94\x82"},    // box drawing, three bytes
      {"CP437", 0xFF, "\xC2\xA0"},        // no-break space
      {"cp850", 0xD5, "\xC4\xB1"},        // dotless i
      {"latin1", 0xE9, "\xC3\xA9"},
      {"CP1252", 0x80, "\xE2\x82\xAC"},   // the euro sign
      {"CP1252", 0x81, "\xEF\xBF\xBD"},   // undefined: the replacement character
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.page) + " byte " + std::to_string(r.byte));
    kesta::host_code_page page{};
    std::string reason;
    ASSERT_TRUE(kesta::host_load_code_page(r.page, page, reason)) << reason;
    EXPECT_EQ(character(page, r.byte), r.utf8);
  }
}

TEST(host_code_page, only_known_single_byte_pages_are_taken) {
  for (const char* name : {"NO-SUCH-PAGE", "UTF-8", "SHIFT_JIS"}) {
    SCOPED_TRACE(name);
    kesta::host_code_page page{};
    std::string reason;
    EXPECT_FALSE(kesta::host_load_code_page(name, page, reason));
    EXPECT_FALSE(reason.empty());
  }
}

}  // namespace
