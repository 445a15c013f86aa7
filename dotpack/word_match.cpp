/*
 * Resolves a possibly shortened word against a list reached through callbacks. An exact match
 * wins, then a sole candidate; otherwise the candidates are returned for the caller to list.
 */
#include "dotpack/word_match.h"

#include <algorithm>

namespace dotpack {
namespace {

char Folded(char c, bool anyCase) {
  return anyCase && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool Begins(std::string_view word, std::string_view written, bool anyCase) {
  // Must come first: std::equal reads as many characters from word as written has.
  if (written.size() > word.size()) return false;
  return std::equal(written.begin(), written.end(), word.begin(),
                    [anyCase](char a, char b) { return Folded(a, anyCase) == Folded(b, anyCase); });
}

}  // namespace

WordMatch MatchWord(std::string_view written, std::size_t count,
                    const std::function<std::string_view(std::size_t)>& textOf,
                    const std::function<bool(std::size_t, std::size_t)>& sameMeaning, bool anyCase) {
  WordMatch match;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view word = textOf(i);
    if (!Begins(word, written, anyCase)) continue;
    // Returns even after candidates were gathered, so a full word that also begins a longer one is
    // never ambiguous.
    if (word.size() == written.size()) return {i, {}};
    // Synonyms count once, under the first index, so they alone cause no ambiguity.
    const bool known = std::any_of(match.candidates.begin(), match.candidates.end(),
                                   [&](std::size_t earlier) { return sameMeaning(earlier, i); });
    if (!known) match.candidates.push_back(i);
  }
  // A number stands for itself: "27" is not short for "270".
  const bool number =
      !written.empty() && std::all_of(written.begin(), written.end(), [](char c) { return c >= '0' && c <= '9'; });
  // Exact numbers returned inside the loop; shortened ones get no candidates either.
  if (number) return {std::nullopt, {}};
  if (match.candidates.size() == 1) return {match.candidates.front(), {}};
  return match;
}

std::string ListPossibilities(const std::vector<std::string>& words) {
  std::string list;
  for (const std::string& word : words) list += (list.empty() ? "'" : " '") + word + "'";
  return list;
}

}  // namespace dotpack
