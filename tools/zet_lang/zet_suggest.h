// "did you mean": the known word nearest to a misspelt one.
#pragma once

#include <string>
#include <vector>

namespace kesta::dbtool {

// The candidate within a small edit distance of `word` (one edit for short
// words, two from 5 bytes, three from 9; a swap of two neighbours is one
// edit), the nearest and then the first listed; empty when none is that
// close. Keywords compare in any case; for names, which compare exactly,
// one that differs only in case comes first.
std::string nearest_word(const std::string& word, const std::vector<std::string>& candidates,
                         bool any_case = false);

// "; did you mean "NAME"?" for the nearest candidate, or "".
std::string did_you_mean(const std::string& word, const std::vector<std::string>& candidates,
                         bool any_case = false);

}  // namespace kesta::dbtool
