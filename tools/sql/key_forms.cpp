/*
 * Turns a value compared in SQL into the exact bytes a stored key would hold, so that a hash
 * search can stand in for a scan. The operand's kind and the field's type code choose the
 * conversion: numbers pass a range check and become two or four bytes, texts go through the code
 * page's reverse table and are padded. Three outcomes must stay apart: a list of forms, an empty
 * list when no key can match, and nullopt when only a scan can tell. Answering empty where nullopt
 * is due would lose rows.
 */
#include "sql/key_forms.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "format/layout.h"

namespace kesta::dbtool {

namespace {

constexpr std::uint8_t REPLACEMENT[] = {0xEF, 0xBF, 0xBD};   // U+FFFD, a byte the page leaves undefined

// Compares by bytes, with a prefix before the longer text. The sort and the binary search in
// encode must share this order, or look-ups miss.
bool utf8_less(const std::array<char, 4>& a, std::uint8_t a_length, const char* b, std::size_t b_length) {
  return std::string_view(a.data(), a_length) < std::string_view(b, b_length);
}

std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

std::optional<std::int64_t> whole_number(const sql_operand& v) {
  if (v.kind == sql_operand::integer) return v.integer_value;
  if (v.kind == sql_operand::real) {
    double d = v.real_value;
    // The negated test also turns away NaN, and the bound turns away infinities and keeps the cast
    // in range: 4.0 gives 4, 4.5 gives nothing.
    if (!(std::floor(d) == d) || std::fabs(d) > 9.0e15) return std::nullopt;
    return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}

// Digits SQLite reads as an integer when it gives the text a number's
// affinity; anything else it might read as a number is left to a scan.
std::optional<std::int64_t> plain_integer_text(const std::string& text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  // from_chars accepts a minus sign but no plus. It must also use up the whole text, so "12.0" and
  // an overflowing number end in a scan.
  if (begin != end && *begin == '+') ++begin;
  std::int64_t n = 0;
  auto [ptr, error] = std::from_chars(begin, end, n);
  if (error != std::errc() || ptr != end || begin == end) return std::nullopt;
  return n;
}

std::vector<std::string> number_form(int type_code, std::int64_t n) {
  std::string bytes(static_cast<std::size_t>(field_storage_size(type_code, 0)), '\0');
  auto* at = reinterpret_cast<std::uint8_t*>(bytes.data());
  if (bytes.size() == 2) {
    // A value too wide for the field, such as 40000 in two bytes, equals no stored key, so the
    // answer is empty and needs no scan.
    if (n < INT16_MIN || n > INT16_MAX) return {};
    put_int16(at, static_cast<std::int16_t>(n));
  } else {
    if (n < INT32_MIN || n > INT32_MAX) return {};
    put_int32(at, static_cast<std::int32_t>(n));
  }
  return {bytes};
}

}  // namespace

code_page_encoder::code_page_encoder(const host_code_page& page) {
  for (int b = 0; b < 256; ++b) {
    entry e;
    e.length = page.length[b];
    std::memcpy(e.utf8.data(), page.utf8[b], e.length);
    e.byte = static_cast<std::uint8_t>(b);
    if (e.length == sizeof REPLACEMENT && std::memcmp(e.utf8.data(), REPLACEMENT, sizeof REPLACEMENT) == 0) continue;
    sorted_.push_back(e);
  }
  std::sort(sorted_.begin(), sorted_.end(), [](const entry& a, const entry& b) {
    return utf8_less(a.utf8, a.length, b.utf8.data(), b.length);
  });
  // A character two bytes stand for cannot be turned back.
  std::vector<entry> unique;
  for (std::size_t i = 0; i < sorted_.size(); ++i) {
    // Equal characters are neighbours after the sort, so looking one place each way finds every
    // copy, and all of them are dropped, not just the extras.
    auto same = [&](std::size_t j) {
      return j < sorted_.size() && sorted_[j].length == sorted_[i].length &&
             std::memcmp(sorted_[j].utf8.data(), sorted_[i].utf8.data(), sorted_[i].length) == 0;
    };
    if (!same(i + 1) && !(i > 0 && same(i - 1))) unique.push_back(sorted_[i]);
  }
  sorted_ = std::move(unique);
}

bool code_page_encoder::encode(const std::string& utf8, std::string& bytes) const {
  bytes.clear();
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t n = sequence_length(static_cast<unsigned char>(utf8[i]));
    if (n == 0 || i + n > utf8.size()) return false;
    auto found = std::lower_bound(sorted_.begin(), sorted_.end(), utf8.data() + i, [&](const entry& e, const char* c) {
      return utf8_less(e.utf8, e.length, c, n);
    });
    if (found == sorted_.end() || found->length != n || std::memcmp(found->utf8.data(), utf8.data() + i, n) != 0)
      return false;
    bytes += static_cast<char>(found->byte);
    i += n;
  }
  return true;
}

std::optional<std::vector<std::string>> key_forms(int type_code, int size, const sql_operand& value,
                                                  const code_page_encoder& encoder) {
  if (value.kind == sql_operand::null) return std::vector<std::string>{};   // NULL equals nothing
  switch (type_code) {
    case 1: case 2: case 3: case 4: case 7: {
      std::optional<std::int64_t> n = whole_number(value);
      if (value.kind == sql_operand::text) {
        n = plain_integer_text(value.bytes);
        if (!n) return std::nullopt;
      }
      // A fraction such as 2.5 equals no whole number, and a real beyond the limit of whole_number
      // lies far outside four bytes.
      if (value.kind == sql_operand::real && !n) return std::vector<std::string>{};
      if (!n) return std::vector<std::string>{};   // a blob
      return number_form(type_code, *n);
    }
    case TYPE_TEXT: {
      std::string text;
      if (value.kind == sql_operand::integer) text = std::to_string(value.integer_value);
      else if (value.kind == sql_operand::text) text = value.bytes;
      else if (value.kind == sql_operand::real) return std::nullopt;   // its text form is SQLite's to make
      else return std::vector<std::string>{};
      std::string stored;
      // A character that several bytes stand for may still be in a stored key, so failure here
      // means a scan, not an empty answer.
      if (!encoder.encode(text, stored)) return std::nullopt;
      // A text column never ends in a blank and holds no NUL.
      if (stored.size() > static_cast<std::size_t>(size) || stored.find('\0') != std::string::npos ||
          (!stored.empty() && stored.back() == ' '))
        return std::vector<std::string>{};
      // With size 4, "AB" gives AB with two blanks and AB with two NULs; a text that fills the
      // field has one form.
      std::vector<std::string> forms{stored + std::string(static_cast<std::size_t>(size) - stored.size(), ' ')};
      if (stored.size() < static_cast<std::size_t>(size))
        forms.push_back(stored + std::string(static_cast<std::size_t>(size) - stored.size(), '\0'));
      return forms;
    }
    default:
      if (value.kind != sql_operand::blob || value.bytes.size() != static_cast<std::size_t>(size))
        return std::vector<std::string>{};
      return std::vector<std::string>{value.bytes};
  }
}

}  // namespace kesta::dbtool
