/*
 * Builds SQL text from finished table shapes and runs none of it. Each table goes through three
 * steps: creation, comments, and what must wait for the rows. SQLite gets its comments and foreign
 * keys inside CREATE TABLE, PostgreSQL as separate statements. Names arrive already unique, so
 * they are only quoted here.
 */
#include "export/sql_schema.h"

#include "format/layout.h"

namespace kesta::dbtool {

namespace {

// Text for a comment: one line, no control characters.
std::string comment_text(std::string text) {
  // A line break would end a `--` comment and leave the rest to be read as SQL. The cast keeps
  // UTF-8 bytes from 0x80 up from counting as negative, and so as control characters, where char
  // is signed.
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  return text;
}

// A string constant that means the same whatever standard_conforming_strings is.
std::string escaped_literal(const std::string& text) {
  std::string out = "E'";
  for (char c : comment_text(text)) {
    // In an E'' string the backslash escapes too, so both are doubled: it's a\b becomes E'it''s
    // a\\b'.
    if (c == '\'' || c == '\\') out += c;
    out += c;
  }
  return out + "'";
}

std::string table_comment(const table_shape& t) {
  return "record type " + std::to_string(t.number) + (t.text.empty() ? "" : ": " + t.text);
}

}  // namespace

std::string quoted_identifier(const std::string& utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

const char* sql_type(int type_code, sql_dialect dialect) {
  bool pg = dialect == sql_dialect::postgres;
  switch (type_code) {
    case 1: case 3: case 7: return pg ? "smallint" : "INTEGER";
    // SQLite makes a primary key the table's own row id only when its type is spelled exactly
    // INTEGER.
    case RECORD_NUMBER_COLUMN: case 0: case 2: case 4: return pg ? "integer" : "INTEGER";
    case TYPE_TEXT: return pg ? "text" : "TEXT";
    default: return pg ? "bytea" : "BLOB";
  }
}

std::string qualified_table(const table_shape& t, const std::string& schema) {
  return (schema.empty() ? "" : quoted_identifier(schema) + ".") + quoted_identifier(t.table);
}

std::string create_table_sql(const table_shape& t, sql_dialect dialect, const std::string& schema) {
  const bool pg = dialect == sql_dialect::postgres;
  std::string sql = "CREATE TABLE " + qualified_table(t, schema) + " (";
  if (!pg) sql += "  -- " + comment_text(table_comment(t));
  // Holds the previous column's comment until its comma is out; a comma written after `--` would
  // be lost in the comment.
  std::string note;
  for (std::size_t i = 0; i < t.columns.size(); ++i) {
    const table_column& c = t.columns[i];
    sql += (i ? "," : "") + note + "\n  " + quoted_identifier(c.name) + " " + sql_type(c.type_code, dialect);
    if (c.type_code == RECORD_NUMBER_COLUMN)
      sql += pg ? " CONSTRAINT " + quoted_identifier(t.primary_key) + " PRIMARY KEY" : " PRIMARY KEY";
    // SQLite takes foreign keys only here; PostgreSQL's come after the rows.
    if (!pg && !c.references.empty())
      sql += " REFERENCES " + quoted_identifier(c.references) + " (" + quoted_identifier(t.columns[0].name) + ")";
    // A column's comment ends its line, after the comma that follows it.
    note = pg || c.note.empty() ? "" : "  -- " + comment_text(c.note);
  }
  // The last column has no comma after it, so its comment is added here, and the line break keeps
  // the closing bracket out of it.
  return sql + note + "\n);\n";
}

std::string comments_sql(const table_shape& t, sql_dialect dialect, const std::string& schema) {
  if (dialect != sql_dialect::postgres) return "";
  std::string table = qualified_table(t, schema);
  std::string sql = "COMMENT ON TABLE " + table + " IS " + escaped_literal(table_comment(t)) + ";\n";
  for (const table_column& c : t.columns)
    if (!c.note.empty())
      sql += "COMMENT ON COLUMN " + table + "." + quoted_identifier(c.name) + " IS " + escaped_literal(c.note) + ";\n";
  return sql;
}

std::string after_data_sql(const table_shape& t, sql_dialect dialect, const std::string& schema) {
  std::string sql, table = qualified_table(t, schema);
  // The index name carries no schema: PostgreSQL puts an index in its table's schema and accepts
  // none in this place.
  if (t.key_column >= 0)
    sql += "CREATE INDEX " + quoted_identifier(t.key_index) + " ON " + table + " (" +
           quoted_identifier(t.columns[static_cast<std::size_t>(t.key_column)].name) + ");\n";
  // SQLite cannot add a foreign key to a table that exists, so its part ends with the index.
  if (dialect != sql_dialect::postgres) return sql;
  for (const table_column& c : t.columns) {
    if (c.references.empty()) continue;
    std::string target = (schema.empty() ? "" : quoted_identifier(schema) + ".") + quoted_identifier(c.references);
    // The target's key column is named through this table's own column 0, which relies on column 0
    // having the same name in every table.
    sql += "ALTER TABLE " + table + " ADD FOREIGN KEY (" + quoted_identifier(c.name) + ") REFERENCES " + target +
           " (" + quoted_identifier(t.columns[0].name) + ");\n";
  }
  return sql;
}

std::string schema_sql(const std::vector<table_shape>& tables, sql_dialect dialect, const std::string& schema) {
  std::string sql;
  for (const table_shape& t : tables) sql += create_table_sql(t, dialect, schema) + comments_sql(t, dialect, schema);
  // A second pass, since a foreign key may name a table later in the list, or two tables may name
  // each other.
  for (const table_shape& t : tables) sql += after_data_sql(t, dialect, schema);
  return sql;
}

}  // namespace kesta::dbtool
