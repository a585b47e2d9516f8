// A small valid file.db in the scratch folder, built once by our builder,
// for the harnesses that fuzz the files beside a database.
#pragma once

namespace kesta_fuzz {

// Builds it on the first call. Four record types, keyed and not, text and
// number fields, a link.
void ensure_fixed_database();

}  // namespace kesta_fuzz
