// Edit distance with neighbour swaps (optimal string alignment), cut off
// early: names may be long, and only near misses matter.
#include "zet_lang/zet_suggest.h"

#include <algorithm>
#include <cctype>

#include "zet_lang/zet_shown.h"

namespace kesta::dbtool {

namespace {

std::string folded(const std::string& word, bool any_case) {
  std::string out = word;
  if (any_case)
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

int allowed_edits(std::size_t length) { return length < 5 ? 1 : length < 9 ? 2 : 3; }

// The distance of a and b, or limit + 1 when it is larger than limit.
int distance(const std::string& a, const std::string& b, int limit) {
  std::size_t n = a.size(), m = b.size();
  if ((n > m ? n - m : m - n) > static_cast<std::size_t>(limit)) return limit + 1;
  std::vector<int> before(m + 1), row(m + 1), now(m + 1);
  for (std::size_t j = 0; j <= m; ++j) row[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= n; ++i) {
    now[0] = static_cast<int>(i);
    int smallest = now[0];
    for (std::size_t j = 1; j <= m; ++j) {
      int cost = a[i - 1] == b[j - 1] ? 0 : 1;
      now[j] = std::min({row[j] + 1, now[j - 1] + 1, row[j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        now[j] = std::min(now[j], before[j - 2] + 1);
      smallest = std::min(smallest, now[j]);
    }
    if (smallest > limit) return limit + 1;
    before.swap(row);
    row.swap(now);
  }
  return row[m];
}

}  // namespace

std::string nearest_word(const std::string& word, const std::vector<std::string>& candidates,
                         bool any_case) {
  if (word.empty()) return {};
  // Names compare exactly: one that differs only in case is the nearest.
  if (!any_case)
    for (const auto& c : candidates)
      if (c != word && folded(c, true) == folded(word, true)) return c;
  std::string w = folded(word, any_case);
  int best = allowed_edits(w.size()) + 1;
  std::string found;
  for (const auto& c : candidates) {
    std::string f = folded(c, any_case);
    if (f == w) continue;
    int d = distance(w, f, best - 1);
    // A one-byte word is near anything of one byte: say nothing then.
    if (d < best && d < static_cast<int>(std::max(w.size(), f.size()))) {
      best = d;
      found = c;
    }
  }
  return found;
}

std::string did_you_mean(const std::string& word, const std::vector<std::string>& candidates,
                         bool any_case) {
  std::string found = nearest_word(word, candidates, any_case);
  return found.empty() ? std::string() : "; did you mean " + shown(found) + "?";
}

}  // namespace kesta::dbtool
