// The SQL that makes the export's tables, for SQLite and for PostgreSQL: one
// table a record type, the key index, the foreign keys of link values, and
// the record type's text as a comment.
#pragma once

#include <string>
#include <vector>

#include "export/table_writer.h"

namespace kesta::dbtool {

enum class sql_dialect { sqlite, postgres };

// A name made into a quoted SQL identifier: "a""b".
std::string quoted_identifier(const std::string& utf8);

// The column type of a type code (0 for link values, RECORD_NUMBER_COLUMN).
const char* sql_type(int type_code, sql_dialect dialect);

// The table's name with its schema before it when `schema` is not empty.
std::string qualified_table(const table_shape& table, const std::string& schema);

// CREATE TABLE, with the record number as primary key; in SQLite the
// foreign keys and the comments are part of it. Ends in ";\n".
std::string create_table_sql(const table_shape& table, sql_dialect dialect, const std::string& schema = "");

// PostgreSQL's COMMENT statements of a table: its record type and the link
// columns' other types. Empty for SQLite.
std::string comments_sql(const table_shape& table, sql_dialect dialect, const std::string& schema = "");

// What is made once the rows are in, as loaders do: the key index, and in
// PostgreSQL the foreign keys.
std::string after_data_sql(const table_shape& table, sql_dialect dialect, const std::string& schema = "");

// All of it for the tables in turn: the schema `dbtool schema` prints.
std::string schema_sql(const std::vector<table_shape>& tables, sql_dialect dialect, const std::string& schema = "");

}  // namespace kesta::dbtool
