// The hooks of programs that never use the field index.
#include "dict/field_index_hooks.h"
#include "platform/link_seam.h"

KESTA_LINK_SEAM(field_index, none)

namespace kesta {

std::int16_t field_index_header[FIELD_INDEX_HEADER_SIZE / 2] = {};

std::int16_t field_index_load() { return 0; }

std::int16_t recbtcnt(std::int16_t) { return 0; }

void btree_buffers_init() {}

}  // namespace kesta
