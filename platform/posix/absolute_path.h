// The absolute form of a path from its text alone: joined to a directory,
// "." and ".." resolved, no symbolic link followed.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string JoinAndNormalise(std::string_view directory, std::string_view path);

}  // namespace platform
