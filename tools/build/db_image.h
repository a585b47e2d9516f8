// The bytes of a database file and of its companions, from a checked source.
#pragma once

#include <cstdint>
#include <vector>

#include "build/db_source.h"

namespace kesta::dbtool {

// The largest file the builder writes: a sanity bound of its own.
constexpr long long FILE_SIZE_LIMIT = 1LL << 30;

// Lays out header, descriptors, schema tables, texts, an empty hash table and
// zeroed extents (and zeros to a longer header.file_length; a shorter one
// is cut_to_length's). Throws source_error when the source does not fit the
// layout.
std::vector<std::uint8_t> build_image(const db_source& source);

// The same without its tail of zeros (hash table and extents of a file
// without records): the bytes up to the end of the texts, and in `zeros`
// how many zero bytes follow them to the end of the file.
std::vector<std::uint8_t> build_image_head(const db_source& source, std::uint64_t& zeros);

// What build_image refuses, found without laying the file out (so in little
// memory, whatever size the file would have); the builder's limit of 1 GiB
// only when `size_limit`.
void check_image(const db_source& source, bool size_limit = true);

// The bytes the layout of the source takes (its hash table and extents
// whole), whatever header.file_length says.
std::int64_t laid_out_size(const db_source& source);

// A file longer than its layout keeps the zeros after it and one shorter
// ends inside its last extent: `image` is given the source's file_length,
// after the records are written. Throws source_error when what would be cut
// is not zeros.
void cut_to_length(std::vector<std::uint8_t>& image, const db_source& source);

// 51-byte records: field column, password, second column, blank padded.
std::vector<std::uint8_t> upasswd_bytes(const std::vector<upasswd_source>& records);

// 12-byte header (w0..w5), then the word arrays, then the 32-bit array.
std::vector<std::uint8_t> field_idx_bytes(const field_idx_source& index);

}  // namespace kesta::dbtool
