#include "dict/db_open.h"

#include <cstring>

#include "core/reporting.h"
#include "dict/dictionary.h"
#include "dict/field_index_hooks.h"
#include "platform/host_environment.h"

namespace kesta {

void set_date_type() {
  const char* value = host_environment("DATETP");
  if (value == nullptr) value = "AM";
  // At most two characters; a shorter value ends where it ends.
  std::size_t length = 0;
  while (length < 2 && value[length] != '\0') ++length;
  std::memcpy(dict.date_type, value, length);
  dict.date_type[length] = '\0';
}

// Runs the field-index hooks of a user database and maps their failures.
static void start_field_index() {
  std::int16_t result = field_index_load();
  if (result == FIELD_INDEX_NO_MEMORY) dbherr("Insufficient memory for data dictionary");
  if (result != 0) dbherr("Unable to read field.idx: the (B-tree) indexed fields index.");
  result = recbtcnt(static_cast<std::int16_t>(dict.NREC + 1));
  if (result == FIELD_INDEX_NO_MEMORY) dbherr("Insufficient memory for data dictionary");
  if (result != 0) dbherr("The (B-tree) indexed fields index, field.idx, is invalid.");
  btree_buffers_init();
}

namespace {

void open_and_load(const char* name, int flags, bool long_name_allowed) {
  if (dict.open) {
    // Later calls work on the database opened first, whatever the name.
    int fresh = flags & ~dict.loaded_flags & LOAD_ALL_TEXTS;
    dict.loaded_flags |= flags;
    if (fresh != 0) load_texts(fresh);
    return;
  }
  set_date_type();
  dict.is_dictionary = open_database(name, long_name_allowed) == 1;
  load_dictionary();
  dict.open = true;
  if (flags != 0) {
    dict.loaded_flags = flags;
    load_texts(flags);
  }
  if (!dict.is_dictionary) read_passwords();
  std::memset(field_index_header, 0, sizeof field_index_header);
  if (!dict.is_dictionary) start_field_index();
}

}  // namespace

void db_open(const char* name, int flags) { open_and_load(name, flags, false); }

void db_open_long_name(const char* name, int flags) { open_and_load(name, flags, true); }

}  // namespace kesta
