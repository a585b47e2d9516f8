// The virtual-table module: SQLite's calls turned into reads of the file.
// Nothing here lets an exception reach SQLite: every call answers with a
// status and, on failure, a message that names the file and the reason.
#include "sql/kesta_module.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT3

#include "build/db_source.h"
#include "export/column_map.h"
#include "export/export_values.h"
#include "format/layout.h"
#include "read/record_walk.h"
#include "sql/key_forms.h"
#include "sql/key_probe.h"
#include "sql/module_args.h"
#include "sql/record_table.h"
#include "sql/table_function.h"

namespace kesta::dbtool {

namespace {

constexpr std::size_t SCAN_PIECE_BYTES = 256 * 1024;

// What xBestIndex chose, for xFilter: the bits of idxNum.
enum plan_bits : int {
  BY_NUMBER = 1,        // argv: the record number
  BY_KEY = 2,           // argv: the key
  LOWER = 4,            // argv: the lowest record number
  LOWER_EXCLUSIVE = 8,
  UPPER = 16,           // argv: the highest record number
  UPPER_EXCLUSIVE = 32,
  LINKS = 64,           // link columns are read: which linked records are in use is needed
};

std::atomic<std::int64_t> probes{0}, probed_records{0}, probed_slots{0}, table_reads{0}, scanned_records{0};

struct kesta_vtab {
  sqlite3_vtab base{};   // first, as SQLite sees it
  std::unique_ptr<record_table> table;
  std::string name;
};

struct kesta_cursor {
  sqlite3_vtab_cursor base{};   // first, as SQLite sees it
  std::unique_ptr<table_read> read;
  bool eof = true;
  std::int64_t number = 0;               // the current row's record number
  const std::uint8_t* bytes = nullptr;   // and its record
  bool links = false;                    // the statement reads link columns
  std::vector<export_value> values;      // the current row's, once a column is asked for
  bool filled = false;

  // Rows found by the hash table, or the range of record numbers to walk.
  bool listed = false;
  std::vector<probe_match> matches;
  std::size_t match_at = 0;
  slot_cache slots;       // of the hash table, for the statement's searches
  record_cache records;   // read by those searches
  std::int64_t next = 0, last = -1;

  // Records next .. read from the file, all in one extent.
  std::vector<std::uint8_t> piece;
  std::int64_t piece_first = 0, piece_count = 0;
  bool piece_short = false;   // the file ended inside the piece's extent
  std::string text;           // a column's text as UTF-8
};

void set_error(sqlite3_vtab* vtab, const std::string& message) {
  sqlite3_free(vtab->zErrMsg);
  vtab->zErrMsg = sqlite3_mprintf("%s", message.c_str());
}

// Runs `body`, turning what it throws into SQLite's terms.
template <typename Body>
int guarded(sqlite3_vtab* vtab, Body&& body) {
  try {
    return body();
  } catch (const source_error& e) {
    set_error(vtab, e.what());
    return SQLITE_ERROR;
  } catch (const std::bad_alloc&) {
    return SQLITE_NOMEM;
  } catch (const std::exception& e) {
    set_error(vtab, e.what());
    return SQLITE_ERROR;
  }
}

sql_operand operand_of(sqlite3_value* v) {
  sql_operand o;
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
      o.kind = sql_operand::integer;
      o.integer_value = sqlite3_value_int64(v);
      break;
    case SQLITE_FLOAT:
      o.kind = sql_operand::real;
      o.real_value = sqlite3_value_double(v);
      break;
    case SQLITE_TEXT: {
      o.kind = sql_operand::text;
      const unsigned char* text = sqlite3_value_text(v);
      if (text != nullptr) o.bytes.assign(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_value_bytes(v)));
      break;
    }
    case SQLITE_BLOB: {
      o.kind = sql_operand::blob;
      const void* blob = sqlite3_value_blob(v);
      if (blob != nullptr) o.bytes.assign(static_cast<const char*>(blob), static_cast<std::size_t>(sqlite3_value_bytes(v)));
      break;
    }
    default: break;
  }
  return o;
}

// --- the table ---

int connect(sqlite3* db, void*, int argc, const char* const* argv, sqlite3_vtab** out, char** error) {
  try {
    std::vector<std::string> arguments(argv + 3, argv + argc);
    auto vtab = std::make_unique<kesta_vtab>();
    vtab->name = argv[2];
    vtab->table = std::make_unique<record_table>(parse_module_arguments(arguments));
    int status = sqlite3_declare_vtab(db, vtab->table->declaration().c_str());
    if (status != SQLITE_OK) {
      *error = sqlite3_mprintf("kesta: %s: cannot declare its columns: %s", vtab->name.c_str(), sqlite3_errmsg(db));
      return status;
    }
    // The table reads a file named in SQL: never from a trigger or a view
    // that a database file brought with it.
    sqlite3_vtab_config(db, SQLITE_VTAB_DIRECTONLY);
    *out = &vtab.release()->base;
    return SQLITE_OK;
  } catch (const source_error& e) {
    *error = sqlite3_mprintf("%s", e.what());
  } catch (const std::bad_alloc&) {
    return SQLITE_NOMEM;
  } catch (const std::exception& e) {
    *error = sqlite3_mprintf("kesta: %s", e.what());
  }
  return SQLITE_ERROR;
}

int disconnect(sqlite3_vtab* vtab) {
  delete reinterpret_cast<kesta_vtab*>(vtab);
  return SQLITE_OK;
}

// The rowid, or column 0 that shows it.
bool is_record_number(int column) { return column == -1 || column == 0; }

int best_index(sqlite3_vtab* base, sqlite3_index_info* info) {
  auto* vtab = reinterpret_cast<kesta_vtab*>(base);
  const record_table& t = *vtab->table;
  int by_number = -1, by_key = -1, lower = -1, upper = -1;
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& c = info->aConstraint[i];
    if (!c.usable) continue;
    if (is_record_number(c.iColumn)) {
      if (c.op == SQLITE_INDEX_CONSTRAINT_EQ) by_number = i;
      else if (c.op == SQLITE_INDEX_CONSTRAINT_GT || c.op == SQLITE_INDEX_CONSTRAINT_GE) lower = i;
      else if (c.op == SQLITE_INDEX_CONSTRAINT_LT || c.op == SQLITE_INDEX_CONSTRAINT_LE) upper = i;
    } else if (t.key_column() != 0 && c.iColumn == t.key_column() && c.op == SQLITE_INDEX_CONSTRAINT_EQ) {
      // The table holds the key's bytes: only a comparison of bytes can be searched for.
      const char* collation = sqlite3_vtab_collation(info, i);
      if (collation == nullptr || sqlite3_stricmp(collation, "BINARY") == 0) by_key = i;
    }
  }
  const double rows = static_cast<double>(std::max<std::int64_t>(t.records_estimate(), 1));
  int plan = 0, argument = 0;
  // Each constraint used is still checked by SQLite on the rows given: the
  // rows are those that can match, SQLite's comparison decides.
  auto use = [&](int i) { info->aConstraintUsage[i].argvIndex = ++argument; };
  if (by_number >= 0) {
    plan = BY_NUMBER;
    use(by_number);
    info->estimatedCost = 1;
    info->estimatedRows = 1;
    info->idxFlags = SQLITE_INDEX_SCAN_UNIQUE;
    info->idxStr = const_cast<char*>("record_number: by position");
  } else if (by_key >= 0) {
    plan = BY_KEY;
    use(by_key);
    info->estimatedCost = 2;
    info->estimatedRows = 1;
    info->idxStr = sqlite3_mprintf("%s: hash probe", t.key_name().c_str());
    info->needToFreeIdxStr = 1;
  } else if (lower >= 0 || upper >= 0) {
    if (lower >= 0) {
      plan |= LOWER | (info->aConstraint[lower].op == SQLITE_INDEX_CONSTRAINT_GT ? LOWER_EXCLUSIVE : 0);
      use(lower);
    }
    if (upper >= 0) {
      plan |= UPPER | (info->aConstraint[upper].op == SQLITE_INDEX_CONSTRAINT_LT ? UPPER_EXCLUSIVE : 0);
      use(upper);
    }
    double share = lower >= 0 && upper >= 0 ? 0.1 : 0.3;
    info->estimatedCost = 10 + rows * share;
    info->estimatedRows = static_cast<sqlite3_int64>(rows * share) + 1;
    info->idxStr = const_cast<char*>("record_number: range by position");
  } else {
    info->estimatedCost = 10 + rows;
    info->estimatedRows = static_cast<sqlite3_int64>(rows);
    info->idxStr = const_cast<char*>("scan in record_number order");
  }
  // Link values are checked against the records they name: only when read.
  for (std::size_t i = 0; i < t.columns().type_codes.size(); ++i) {
    sqlite3_uint64 bit = i < 63 ? sqlite3_uint64{1} << i : sqlite3_uint64{1} << 63;
    if (t.columns().type_codes[i] == 0 && (info->colUsed & bit) != 0) plan |= LINKS;
  }
  info->idxNum = plan;
  // Every plan gives the rows in ascending record numbers.
  if (info->nOrderBy == 1 && is_record_number(info->aOrderBy[0].iColumn) && info->aOrderBy[0].desc == 0)
    info->orderByConsumed = 1;
  return SQLITE_OK;
}

int refuse_change(sqlite3_vtab* base, int, sqlite3_value**, sqlite3_int64*) {
  auto* vtab = reinterpret_cast<kesta_vtab*>(base);
  set_error(base, vtab->name + ": the table is read-only (" + vtab->table->options().file +
                      " is read through it, never written)");
  return SQLITE_READONLY;
}

// --- the cursor ---

int open_cursor(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
  try {
    *out = &(new kesta_cursor)->base;
    return SQLITE_OK;
  } catch (const std::bad_alloc&) {
    return SQLITE_NOMEM;
  }
}

int close_cursor(sqlite3_vtab_cursor* cursor) {
  delete reinterpret_cast<kesta_cursor*>(cursor);   // gives the lock back
  return SQLITE_OK;
}

// Reads records from `n` on, in the extent that holds it; false (with
// `next` moved past the extent) when the extent has none in the file.
bool load_piece(kesta_cursor& c, std::int64_t n) {
  table_read& r = *c.read;
  const record_descriptor& d = r.layout().descriptors[static_cast<std::size_t>(r.record_type())];
  const std::int64_t extent_end = ((n - 1) / d.per_extent + 1) * d.per_extent;
  const auto record_bytes = static_cast<std::size_t>(2 * r.record_words());
  const std::int64_t position = record_position(r.layout(), r.record_type(), n);
  c.piece_count = 0;
  if (position < 0) {
    c.next = extent_end + 1;
    return false;
  }
  std::int64_t per_piece = std::max<std::int64_t>(1, static_cast<std::int64_t>(SCAN_PIECE_BYTES / record_bytes));
  std::int64_t want = std::min({per_piece, extent_end - n + 1, c.last - n + 1});
  c.piece.resize(static_cast<std::size_t>(want) * record_bytes);
  std::int64_t got = static_cast<std::int64_t>(r.file().read_at(position, c.piece.data(), c.piece.size()) / record_bytes);
  r.check_reads();
  c.piece_first = n;
  c.piece_count = got;
  c.piece_short = got < want && n + got <= extent_end;
  if (got == 0) {
    c.next = extent_end + 1;
    return false;
  }
  return true;
}

void advance(kesta_cursor& c) {
  c.filled = false;
  if (c.listed) {
    if (c.match_at < c.matches.size()) {
      c.number = c.matches[c.match_at].number;
      c.bytes = c.matches[c.match_at].bytes.data();
      ++c.match_at;
      return;
    }
    c.eof = true;
    return;
  }
  const table_read& r = *c.read;
  const auto record_bytes = static_cast<std::size_t>(2 * r.record_words());
  const std::int64_t per_extent = r.layout().descriptors[static_cast<std::size_t>(r.record_type())].per_extent;
  while (c.next <= c.last) {
    if (c.next < c.piece_first || c.next >= c.piece_first + c.piece_count) {
      // Past what the file holds of an extent: on to the next extent.
      if (c.piece_short && c.next == c.piece_first + c.piece_count) {
        c.piece_short = false;
        c.next = ((c.next - 1) / per_extent + 1) * per_extent + 1;
        continue;
      }
      if (!load_piece(c, c.next)) continue;
    }
    const std::uint8_t* bytes = c.piece.data() + static_cast<std::size_t>(c.next - c.piece_first) * record_bytes;
    std::int64_t n = c.next++;
    ++scanned_records;
    if (!record_in_use(bytes)) continue;
    c.number = n;
    c.bytes = bytes;
    return;
  }
  c.eof = true;
}

// The whole record number a bound or an equality asks for; nullopt when the
// value is no number (then every record can match as far as it goes).
std::optional<double> number_of(sqlite3_value* v) {
  int type = sqlite3_value_type(v);
  if (type == SQLITE_INTEGER) return static_cast<double>(sqlite3_value_int64(v));
  if (type == SQLITE_FLOAT) return sqlite3_value_double(v);
  return std::nullopt;
}

void filter_by_key(kesta_cursor& c, const record_table& t, sqlite3_value* value) {
  table_read& r = *c.read;
  const field_entry& key = r.layout().fields[static_cast<std::size_t>(
      r.plan().sources[static_cast<std::size_t>(t.key_column())].field)];
  const int size = field_storage_size(key.type_code, key.length);
  std::optional<std::vector<std::string>> forms = key_forms(key.type_code, size, operand_of(value), t.encoder());
  if (!forms) {   // not to be told from the value: every record is looked at
    c.next = 1;
    c.last = r.allocated();
    return;
  }
  c.listed = true;
  probe_counts counts;
  for (const std::string& form : *forms) {
    std::vector<probe_match> found = probe_key(r.file(), r.layout(), r.record_type(),
                                               reinterpret_cast<const std::uint8_t*>(form.data()), size, c.slots, c.records, counts);
    for (probe_match& m : found) c.matches.push_back(std::move(m));
  }
  r.check_reads();
  std::sort(c.matches.begin(), c.matches.end(), [](const probe_match& a, const probe_match& b) { return a.number < b.number; });
  probes += counts.probes;
  probed_records += counts.records;
  probed_slots += counts.slots;
  table_reads += counts.reads + counts.record_reads;
}

int filter(sqlite3_vtab_cursor* base, int plan, const char*, int argc, sqlite3_value** argv) {
  auto& c = *reinterpret_cast<kesta_cursor*>(base);
  const record_table& t = *reinterpret_cast<kesta_vtab*>(base->pVtab)->table;
  return guarded(base->pVtab, [&] {
    // Once a statement: the lock, and the file as it is now.
    if (!c.read) c.read = std::make_unique<table_read>(t);
    c.eof = false;
    c.links = (plan & LINKS) != 0;
    c.listed = false;
    c.matches.clear();
    c.match_at = 0;
    c.next = 1;
    c.last = c.read->allocated();
    int at = 0;
    if ((plan & BY_NUMBER) != 0 && at < argc) {
      sqlite3_value* v = argv[at++];
      std::optional<double> n = number_of(v);
      if (n && std::floor(*n) == *n && *n >= 1 && *n <= static_cast<double>(c.last))
        c.next = c.last = static_cast<std::int64_t>(*n);
      else if (n || sqlite3_value_type(v) == SQLITE_NULL)
        c.last = 0;   // no record has it
    }
    if ((plan & BY_KEY) != 0 && at < argc) filter_by_key(c, t, argv[at++]);
    if ((plan & LOWER) != 0 && at < argc) {
      sqlite3_value* v = argv[at++];
      std::optional<double> n = number_of(v);
      if (sqlite3_value_type(v) == SQLITE_NULL) c.last = 0;
      if (n) {
        double from = (plan & LOWER_EXCLUSIVE) != 0 ? std::floor(*n) + 1 : std::ceil(*n);
        if (from > static_cast<double>(c.last)) c.last = 0;
        else if (from > static_cast<double>(c.next)) c.next = static_cast<std::int64_t>(from);
      }
    }
    if ((plan & UPPER) != 0 && at < argc) {
      sqlite3_value* v = argv[at++];
      std::optional<double> n = number_of(v);
      if (sqlite3_value_type(v) == SQLITE_NULL) c.last = 0;
      if (n) {
        double to = (plan & UPPER_EXCLUSIVE) != 0 ? std::ceil(*n) - 1 : std::floor(*n);
        if (to < static_cast<double>(c.next)) c.last = 0;
        else if (to < static_cast<double>(c.last)) c.last = static_cast<std::int64_t>(to);
      }
    }
    advance(c);
    return SQLITE_OK;
  });
}

int next(sqlite3_vtab_cursor* base) {
  auto& c = *reinterpret_cast<kesta_cursor*>(base);
  return guarded(base->pVtab, [&] {
    advance(c);
    return SQLITE_OK;
  });
}

int eof(sqlite3_vtab_cursor* base) { return reinterpret_cast<kesta_cursor*>(base)->eof ? 1 : 0; }

int column(sqlite3_vtab_cursor* base, sqlite3_context* context, int i) {
  auto& c = *reinterpret_cast<kesta_cursor*>(base);
  return guarded(base->pVtab, [&] {
    if (i <= 0) {
      sqlite3_result_int64(context, c.number);
      return SQLITE_OK;
    }
    if (!c.filled) {
      c.read->fill(c.number, c.bytes, c.links, c.values);
      c.filled = true;
    }
    const export_value& v = c.values.at(static_cast<std::size_t>(i));
    switch (v.kind) {
      case export_value::null: sqlite3_result_null(context); break;
      case export_value::integer: sqlite3_result_int64(context, v.number); break;
      case export_value::text:
        c.text.clear();
        append_utf8(c.text, reinterpret_cast<kesta_vtab*>(base->pVtab)->table->page(), v.at, v.size);
        sqlite3_result_text(context, c.text.data(), static_cast<int>(c.text.size()), SQLITE_TRANSIENT);
        break;
      case export_value::bytes:
        sqlite3_result_blob(context, v.at, static_cast<int>(v.size), SQLITE_TRANSIENT);
        break;
    }
    return SQLITE_OK;
  });
}

int rowid(sqlite3_vtab_cursor* base, sqlite3_int64* out) {
  *out = reinterpret_cast<kesta_cursor*>(base)->number;
  return SQLITE_OK;
}

sqlite3_module make_module() {
  sqlite3_module m{};
  m.iVersion = 1;
  m.xCreate = connect;
  m.xConnect = connect;
  m.xBestIndex = best_index;
  m.xDisconnect = disconnect;
  m.xDestroy = disconnect;
  m.xOpen = open_cursor;
  m.xClose = close_cursor;
  m.xFilter = filter;
  m.xNext = next;
  m.xEof = eof;
  m.xColumn = column;
  m.xRowid = rowid;
  m.xUpdate = refuse_change;
  return m;
}

const sqlite3_module kesta_vtab_module = make_module();

}  // namespace

int register_kesta_module(sqlite3* db, char** error) {
  int status = sqlite3_create_module_v2(db, "kesta", &kesta_vtab_module, nullptr, nullptr);
  if (status == SQLITE_OK) status = register_table_function(db);
  if (status != SQLITE_OK && error != nullptr)
    *error = sqlite3_mprintf("kesta: cannot register the module: %s", sqlite3_errmsg(db));
  return status;
}

module_counts kesta_module_counts() {
  return {probes.load(), probed_records.load(), probed_slots.load(), table_reads.load(), scanned_records.load()};
}

}  // namespace kesta::dbtool
