// A database file as a JSON source that `dbtool create` accepts again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace kesta::dbtool {

// Header, volumes, descriptors, schema tables and texts of `file`. Entry 0 of
// the tables is not carried. Throws source_error for a file whose counts do
// not fit its length.
nlohmann::ordered_json dump_image(const std::vector<std::uint8_t>& file);

// The length of a file whose layout takes `laid_out` bytes, in the header
// of its dump when it is another: zeros after the last extent, or a last
// extent the file ends inside, come back as they were.
void note_file_length(nlohmann::ordered_json& dumped, std::int64_t laid_out, std::int64_t size);

// Records and hash entries of a file, in the source form that parse_records
// takes: adds "records" to the record types of `dumped` and "hash_entries"
// (and the file's length, as note_file_length does).
void dump_records(const std::vector<std::uint8_t>& file, nlohmann::ordered_json& dumped);

// `count` bytes of the file at byte `at` (which lie within it), valid until
// the next read; a reader that cannot read them throws source_error.
using dump_reader = std::function<const std::uint8_t*(std::int64_t at, std::size_t count)>;

// The records of record type `r` of a file of `size` bytes, one at a time, in
// source form. `front` holds the file from its start to the end of its texts
// at least, and `dumped` the dump_image of it. The values of the fields
// marked in `hidden` (by field number; empty: none) are left out.
void dump_type_records(const std::vector<std::uint8_t>& front, const nlohmann::ordered_json& dumped,
                       std::int64_t size, const dump_reader& read, int r,
                       const std::function<void(nlohmann::ordered_json)>& record,
                       const std::vector<bool>& hidden = {});

// The same records as text, each as `dump(2)` of its source form prints it,
// every line begun with `indent` and the last without a line end: the form
// of dump_type_records, made without building a JSON value for each record.
// `item` gets a buffer that the next record reuses.
void write_type_records(const std::vector<std::uint8_t>& front, const nlohmann::ordered_json& dumped,
                        std::int64_t size, const dump_reader& read, int r, const std::vector<bool>& hidden,
                        const std::string& indent, const std::function<void(const std::string&)>& item);

// The hash slots that are not all zero, one at a time, in source form.
void dump_hash_entries(const std::vector<std::uint8_t>& front, std::int64_t size, const dump_reader& read,
                       const std::function<void(nlohmann::ordered_json)>& entry);

struct dump_options {
  // The values of fields that upasswd beside the file protects too; without
  // it they are left out (an upasswd that cannot be read refuses the dump)
  // and `warn` is told which, as such a dump cannot rebuild them.
  bool all = false;
  std::function<void(const std::string& warning)> warn{};
};

// The same hash slots as text, as write_type_records writes records.
void write_hash_entries(const std::vector<std::uint8_t>& front, std::int64_t size, const dump_reader& read,
                        const std::string& indent, const std::function<void(const std::string&)>& item);

// Writes the dump of the file at `path` to `out` as it is read, piece by
// piece, in the text dump_database gives; source_error before anything is
// written when create would refuse its schema.
void dump_database_to(const std::string& path, const std::function<void(const std::string&)>& out,
                      const dump_options& options = {});

// The file at `path` as JSON text (indented by 2) that create_database accepts.
// A file whose values create would refuse (an all-zero file, say) is refused
// with create's reason rather than dumped as a source that cannot be built.
std::string dump_database(const std::string& path, const dump_options& options = {});

}  // namespace kesta::dbtool
