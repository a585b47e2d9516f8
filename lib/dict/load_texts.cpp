#include <new>
#include <string>

#include "core/reporting.h"
#include "dict/db_file_reads.h"
#include "dict/db_open.h"
#include "dict/dictionary.h"

namespace kesta {

namespace {

// What an entry points at when it has no text of its own: a blank name, a
// name that does not fit its stored size, a string missing from its block.
constexpr const char empty_text[] = "";

template <typename T>
void allocate(std::vector<T>& table, std::size_t size) {
  try {
    table.assign(size, T{});
  } catch (const std::bad_alloc&) {
    dbherr("Insufficient memory for additional dictionary information");
  }
}

// Trimmed length of a fixed-width text: trailing blanks and NULs removed,
// then cut at the first NUL.
std::size_t trimmed_length(const char* text, std::size_t width) {
  std::size_t end = width;
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\0')) --end;
  for (std::size_t i = 0; i < end; ++i)
    if (text[i] == '\0') return i;
  return end;
}

// Fixed-width texts (44-byte field names, 16-byte record-type texts) packed
// into one buffer of the stored size. A text that would overflow the stored
// size gets the empty text rather than a cut one, which could match a
// shorter name.
void load_fixed_texts(text_table& table, long position, std::size_t width, int count,
                      std::int16_t stored_size) {
  std::vector<char> raw;
  allocate(raw, width * static_cast<std::size_t>(count));
  db_read_at(position, raw.data(), static_cast<file_position>(raw.size()));

  std::size_t capacity = stored_size > 0 ? static_cast<std::size_t>(stored_size) : 0;
  allocate(table.buffer, capacity);
  allocate(table.entries, static_cast<std::size_t>(count) + 1);
  table.entries[0] = empty_text;
  std::size_t used = 0;
  for (int i = 1; i <= count; ++i) {
    const char* text = raw.data() + width * static_cast<std::size_t>(i - 1);
    std::size_t length = trimmed_length(text, width);
    if (length == 0 || used + length + 1 > capacity) {
      table.entries[i] = empty_text;
      continue;
    }
    char* into = table.buffer.data() + used;
    std::copy(text, text + length, into);
    into[length] = '\0';
    table.entries[i] = into;
    used += length + 1;
  }
}

// A block of NUL-terminated strings, one per entry. Entries past the last
// complete string get the empty text; the buffer carries one NUL more than
// the block so that nothing reads past it.
void load_string_block(text_table& table, long position, std::int16_t stored_size, int count,
                       long file_length, const char* block_name) {
  allocate(table.entries, static_cast<std::size_t>(count) + 1);
  std::size_t size = stored_size > 0 ? static_cast<std::size_t>(stored_size) : 0;
  if (position + static_cast<long>(size) > file_length)
    db_damaged(" is too short for its " + std::string(block_name) + " (" +
               std::to_string(file_length) + " bytes, the block ends at byte " +
               std::to_string(position + static_cast<file_position>(size)) + ")");
  allocate(table.buffer, size + 1);
  db_read_at(position, table.buffer.data(), static_cast<file_position>(size));

  std::size_t at = 0;
  for (int i = 1; i <= count; ++i) {
    std::size_t end = at;
    while (end < size && table.buffer[end] != '\0') ++end;
    if (end >= size) {
      table.entries[i] = empty_text;   // no complete string left
      at = size;
      continue;
    }
    table.entries[i] = table.buffer.data() + at;
    at = end + 1;
  }
  table.entries[0] = count >= 1 ? table.entries[1] : empty_text;
}

void load_empty(text_table& table, int count) {
  allocate(table.entries, static_cast<std::size_t>(count) + 1);
  for (auto& entry : table.entries) entry = empty_text;
}

}  // namespace

void load_texts(int flags) {
  long x = text_area_x(dict.NREC, dict.NFLD, dict.NLINK);
  long y = text_area_y(dict.NREC, dict.NFLD, dict.NLINK);
  file_position length = db_file_length();
  if (length < y + 4)
    db_damaged(" is too short for its text area (" + std::to_string(length) +
               " bytes, the text sizes end at byte " + std::to_string(y + 4) + ")");
  std::uint8_t sizes[4];
  db_read_at(x, sizes, 4);
  std::int16_t names_size = get_int16(sizes);
  std::int16_t texts_size = get_int16(sizes + 2);
  db_read_at(y, sizes, 4);
  std::int16_t strings_size = get_int16(sizes);
  std::int16_t record_names_size = get_int16(sizes + 2);

  if (flags & LOAD_FIELD_STRINGS)
    load_string_block(dict.field_strings, field_strings_position(y), strings_size, dict.NFLD,
                      length, "field string block");
  if (flags & LOAD_FIELD_NAMES)
    load_fixed_texts(dict.field_names, field_names_position(x), FIELD_NAME_WIDTH, dict.NFLD,
                     names_size);
  if (flags & LOAD_RECORD_NAMES) {
    // A negative field-string size leaves no sound place for the names after it.
    if (strings_size < 0)
      load_empty(dict.record_names, dict.NREC);
    else
      load_string_block(dict.record_names, record_names_position(y, strings_size),
                        record_names_size, dict.NREC, length, "record-type name block");
  }
  if (flags & LOAD_RECORD_TEXTS)
    load_fixed_texts(dict.record_texts, record_texts_position(x, dict.NFLD), RECORD_TEXT_WIDTH,
                     dict.NREC, texts_size);
}

}  // namespace kesta
