// Building database files from JSON text: what `dbtool` and the tests use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "build/db_records.h"
#include "build/db_source.h"
#include "build/file_replace.h"
#include "build/foreign_order.h"

namespace kesta::dbtool {

// The files of a checked source, laid out and not yet written: the database
// at `out_path` with its records, and `upasswd` (readable by its owner only)
// and `field.idx` beside it when the source has them. Throws source_error
// when the source does not fit the layout. Numbers are in `order`, those of
// field.idx in `index_order`.
// The database source and its records from JSON text; source_error naming
// the item when the text is not a source that create accepts.
db_source parse_json(const std::string& json_text, records_source& records);

std::vector<built_file> build_files(db_source& db, const records_source& records,
                                    const std::string& out_path,
                                    byte_order order = byte_order::native,
                                    byte_order index_order = byte_order::native);

// Parses `json_text`, builds the file at `out_path` and, when the source has
// them, `upasswd` and `field.idx` beside it. Throws source_error (message
// naming the item) before anything is written; a failed write leaves the
// files as they were (see replace_files). Numbers are written in `order`,
// those of field.idx in `index_order`. Returns the source's schema.
db_source create_database(const std::string& json_text, const std::string& out_path,
                     byte_order order = byte_order::native,
                     byte_order index_order = byte_order::native);

// The largest JSON source create reads: the parsed source takes several
// times its size in memory, and the builder stops at a 1 GiB file anyway.
constexpr std::uintmax_t JSON_SOURCE_LIMIT = std::uintmax_t{256} << 20;

// The whole file at `path`, at most `limit` bytes (a pipe or a device such as
// /dev/zero is cut off there, not read for ever); source_error naming the
// path and the reason when it cannot be read (a folder, no permission, a
// read failure, larger than the limit).
std::string read_file_text(const std::string& path, std::uintmax_t limit = UINTMAX_MAX);

}  // namespace kesta::dbtool
