// "Did you mean ...": the nearest known name to a misspelt one, for the
// messages of the show compiler (classes, parameters, sections).
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace pelmar::show {

// Edit distance with adjacent transpositions counted as one edit, ignoring
// case (optimal string alignment).
size_t nameDistance(std::string_view a, std::string_view b);

// The candidate nearest to `name`, when it is near enough to be a slip: at
// most one edit in short names, up to a third of the name's length in longer
// ones (the first of equally near candidates); "" otherwise.
std::string nearestName(std::string_view name, const std::vector<std::string_view>& candidates);

// "; did you mean \"X\"?" for the nearest candidate, "" when none is near.
std::string didYouMean(std::string_view name, const std::vector<std::string_view>& candidates);

// The class names of the catalogue.
std::vector<std::string_view> classNames();

}  // namespace pelmar::show
