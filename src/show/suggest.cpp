// Nearest-name suggestions for misspelt classes, parameters and sections.
#include "show/suggest.h"

#include <algorithm>
#include <cctype>

#include "graph/catalogue.h"
#include "show/json_source.h"

namespace pelmar::show {

// Case-folded optimal string alignment: each cell takes the cheapest of a deletion, an insertion
// or a substitution, or a swap of two adjacent characters taken from two rows back, so "Colro" is
// one edit from "color".
size_t nameDistance(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return char(std::tolower(static_cast<unsigned char>(c))); };
  const size_t n = a.size(), m = b.size();
  // Three rows of the table: two back for transpositions.
  std::vector<size_t> before(m + 1), previous(m + 1), current(m + 1);
  for (size_t j = 0; j <= m; ++j) previous[j] = j;
  for (size_t i = 1; i <= n; ++i) {
    current[0] = i;
    for (size_t j = 1; j <= m; ++j) {
      const size_t cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
      if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1]))
        current[j] = std::min(current[j], before[j - 2] + 1);
    }
    // Rotating the rows leaves the row just filled in previous; the old before becomes current,
    // whose cells are all rewritten in the next pass.
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return previous[m];
}

std::string nearestName(std::string_view name, const std::vector<std::string_view>& candidates) {
  // Names of up to five characters may differ by one edit; "interpolation" (13 characters) may
  // differ by four.
  const size_t limit = std::max<size_t>(1, name.size() / 3);
  size_t best = limit + 1;
  std::string_view found;
  for (std::string_view c : candidates) {
    // Names far apart in length cannot be near: skip the table for them.
    const size_t gap = c.size() > name.size() ? c.size() - name.size() : name.size() - c.size();
    // The length gap is a lower bound on the distance, so such a candidate cannot beat best. An
    // exact match is never suggested, and the strict comparison keeps the first of equally near
    // names.
    if (gap >= best || c == name) continue;
    const size_t d = nameDistance(name, c);
    if (d < best) best = d, found = c;
  }
  return std::string(found);
}

std::string didYouMean(std::string_view name, const std::vector<std::string_view>& candidates) {
  const std::string near = nearestName(name, candidates);
  return near.empty() ? "" : "; did you mean " + quoteString(near) + "?";
}

std::vector<std::string_view> classNames() {
  std::vector<std::string_view> names;
  const ClassInfo* all = catalogue();
  for (int i = 0; i < catalogueSize(); ++i) names.push_back(all[i].name);
  return names;
}

}  // namespace pelmar::show
