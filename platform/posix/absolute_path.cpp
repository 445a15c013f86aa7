/*
 * Joins the texts, cuts the result at slashes into a stack of segments and writes that back:
 * "/a/b" with "../c//d/" gives "/a/c/d/".
 */
#include "platform/posix/absolute_path.h"

#include <vector>

namespace platform {

std::string JoinAndNormalise(std::string_view directory, std::string_view path) {
  std::string joined;
  if (path.empty() || path.front() != '/') {
    joined.append(directory);
    joined.push_back('/');
  }
  joined.append(path);

  // These views point into joined, which must stay unchanged until the result is built.
  std::vector<std::string_view> segments;
  std::string_view rest = joined;
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();  // above the root stays at the root
      continue;
    }
    segments.push_back(segment);
  }

  std::string result;
  for (const std::string_view segment : segments) {
    result.push_back('/');
    result.append(segment);
  }
  // With no segments left the result is "/", never empty; otherwise a slash ending path is kept.
  if (result.empty() || (!path.empty() && path.back() == '/')) result.push_back('/');
  return result;
}

}  // namespace platform
