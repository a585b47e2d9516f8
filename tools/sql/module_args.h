// The arguments of CREATE VIRTUAL TABLE ... USING kesta(file='...', ...),
// and SQL text made from outside names.
#pragma once

#include <string>
#include <vector>

#include "sql/record_table.h"

namespace kesta::dbtool {

// file= (required), type= or number= (one of them), encoding=, all=0|1;
// each value bare or in single or double quotes (doubled inside). Throws
// source_error naming the argument at fault.
table_options parse_module_arguments(const std::vector<std::string>& arguments);

// A text made into an SQL string literal: 'it''s'.
std::string sql_string_literal(const std::string& text);

}  // namespace kesta::dbtool
