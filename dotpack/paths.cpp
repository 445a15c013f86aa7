/*
 * Splits and joins paths as plain text, without asking the file system whether they exist.
 */
#include "dotpack/paths.h"

#include "core/file_names.h"

namespace dotpack {

using platform::NativeString;

NativeString FolderDelimiters() {
  NativeString delimiters(platform::PathDelimiters());
  if (delimiters.find(platform::NativeChar('/')) == NativeString::npos) delimiters.push_back('/');
  return delimiters;
}

NativeString NameOf(const NativeString& path) {
  return NativeString(dotsmith::ExtractFileName<platform::NativeChar>(path, FolderDelimiters()));
}

NativeString FolderOf(const NativeString& path) {
  return path.substr(0, path.size() - NameOf(path).size());
}

NativeString InFolder(const NativeString& folder, const NativeString& name) {
  // An empty folder gets no delimiter, since "/" before a bare name would turn it into a path from
  // the root.
  if (folder.empty() || FolderDelimiters().find(folder.back()) != NativeString::npos) return folder + name;
  return folder + platform::PathDelimiters().front() + name;
}

}  // namespace dotpack
