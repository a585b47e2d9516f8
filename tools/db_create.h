// Building database files from JSON text: what `dbtool` and the tests use.
#pragma once

#include <string>
#include <vector>

#include "db_records.h"
#include "db_source.h"
#include "file_replace.h"
#include "foreign_order.h"

namespace kesta::dbtool {

// The files of a checked source, laid out and not yet written: the database
// at `out_path` with its records, and `upasswd` (readable by its owner only)
// and `field.idx` beside it when the source has them. Throws source_error
// when the source does not fit the layout. Numbers are in `order`, those of
// field.idx in `index_order`.
std::vector<built_file> build_files(db_source& db, const records_source& records,
                                    const std::string& out_path,
                                    byte_order order = byte_order::native,
                                    byte_order index_order = byte_order::native);

// Parses `json_text`, builds the file at `out_path` and, when the source has
// them, `upasswd` and `field.idx` beside it. Throws source_error (message
// naming the item) before anything is written; a failed write leaves the
// files as they were (see replace_files). Numbers are written in `order`,
// those of field.idx in `index_order`.
void create_database(const std::string& json_text, const std::string& out_path,
                     byte_order order = byte_order::native,
                     byte_order index_order = byte_order::native);

// The file at `path` as JSON text (indented by 2) that create_database accepts.
// A file whose values create would refuse (an all-zero file, say) is refused
// with create's reason rather than dumped as a source that cannot be built.
std::string dump_database(const std::string& path);

// The whole file at `path`; source_error naming the path and the reason when
// it cannot be read (a folder, no permission, a read failure).
std::string read_file_text(const std::string& path);

}  // namespace kesta::dbtool
