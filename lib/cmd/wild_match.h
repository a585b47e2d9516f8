// Wildcard patterns: "*", "?" and bracketed classes with ranges.
#pragma once

namespace kesta {

// 1 when the whole text matches the whole pattern, else 0. Blanks at the end
// of the text are ignored. A class has no negation and no escape; the first
// "]" ends it. The first text character of each match step is compared by its
// low seven bits.
int wild_match(const char* text, const char* pattern);

}  // namespace kesta
