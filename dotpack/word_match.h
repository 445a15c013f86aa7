// How the command line names a word of a list, an option or an option's
// value, as GNU programs take them: the word itself or any abbreviation that
// leaves one meaning; the words of equal meaning (an option's aliases) count
// as one.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dotpack {

struct WordMatch {
  std::optional<std::size_t> found;     // the index of the word named
  std::vector<std::size_t> candidates;  // when ambiguous: the first word of each meaning it abbreviates
};

// `count` words, the i-th `textOf(i)`; `sameMeaning(i, j)` when two words
// mean the same. A word written in full wins over the longer words it
// begins; with `anyCase` letters match in either case.
WordMatch MatchWord(std::string_view written, std::size_t count,
                    const std::function<std::string_view(std::size_t)>& textOf,
                    const std::function<bool(std::size_t, std::size_t)>& sameMeaning, bool anyCase);

// "'a' 'b' 'c'": the way GNU programs list the possibilities of an ambiguity.
std::string ListPossibilities(const std::vector<std::string>& words);

}  // namespace dotpack
