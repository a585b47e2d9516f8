// Building database files from JSON text: what `dbtool` and the tests use.
#pragma once

#include <string>

#include "db_source.h"
#include "foreign_order.h"

namespace kesta::dbtool {

// Parses `json_text`, builds the file at `out_path` and, when the source has
// them, `upasswd` and `field.idx` beside it. Throws source_error (message
// naming the item) before anything is written; a failed write removes what
// was written. Numbers are written in `order`, those of field.idx in
// `index_order`.
void create_database(const std::string& json_text, const std::string& out_path,
                     byte_order order = byte_order::native,
                     byte_order index_order = byte_order::native);

// The file at `path` as JSON text (indented by 2) that create_database accepts.
std::string dump_database(const std::string& path);

}  // namespace kesta::dbtool
