// Folders in the paths dotpack writes: the system's delimiters, and '/',
// which Windows takes as well.
#pragma once

#include "platform/platform.h"

namespace dotpack {

platform::NativeString FolderDelimiters();

// The folder part of a path, its last delimiter kept ("out/" of "out/a.c");
// empty for a name alone.
platform::NativeString FolderOf(const platform::NativeString& path);

// The name after the path's last delimiter.
platform::NativeString NameOf(const platform::NativeString& path);

// `name` in `folder`, with the system's delimiter between them unless the
// folder's name ends with one.
platform::NativeString InFolder(const platform::NativeString& folder, const platform::NativeString& name);

}  // namespace dotpack
