/*
 * Turns a failed open or write into an exception whose message says what is wrong and, where it
 * can, what to do. Both raising functions look at the path again after the failure, so a folder or
 * a missing parent is named as such. The system's words for the error code are used when the path
 * explains nothing. The path "-" means a standard stream and skips those lookups.
 */
#include "dotpack/file_failures.h"

#include "core/failures.h"
#include "dotpack/paths.h"

namespace dotpack {
namespace {

using platform::FromAscii;
using platform::NativeString;

// The numbering of platform::ErrorCode.
constexpr platform::ErrorCode kAccessDenied = 5;
constexpr platform::ErrorCode kDiskFull = 112;

// The system's description, as a clause: never its number.
NativeString SystemWords(platform::ErrorCode code) {
  // Trailing blanks and full stops go because callers may append "; ..." to these words.
  NativeString words = dotsmith::WithoutTrailingBlanksAndFullStops(platform::SystemErrorText(code));
  return words.empty() ? FromAscii("the system gives no reason") : words;
}

// What the folder of a path is; "out/" is asked about as "out", which a file of that name fails otherwise.
platform::PathKind KindOfFolder(NativeString folder) {
  // A lone "/" must stay, or nothing would be left to ask about; a folder ending in a colon, such
  // as "C:", has no separator to drop.
  if (folder.size() > 1 && folder.back() != platform::NativeChar(':')) folder.pop_back();
  return platform::KindOfPath(folder);
}

bool HasWildcard(const NativeString& path) {
  return NameOf(path).find_first_of(FromAscii("*?")) != NativeString::npos;
}

}  // namespace

void RaiseOpenFailure(const NativeString& path, platform::ErrorCode code) {
  if (path == FromAscii("-"))
    throw dotsmith::EFOpenError(FromAscii("cannot read standard input: ") + SystemWords(code));
  const platform::PathKind kind = platform::KindOfPath(path);
  if (kind == platform::PathKind::Folder) {
    throw dotsmith::EFOpenError(FromAscii("is a folder, not a picture; name the pictures in it, e.g. ") +
                                InFolder(path, FromAscii("*.png")));
  }
  // The kind is tested too, so an existing file with "*" in its name still gets the system's
  // reason.
  if (kind == platform::PathKind::Missing && HasWildcard(path)) {
    throw dotsmith::EFOpenError(FromAscii("no file matches this pattern"));
  }
  throw dotsmith::EFOpenError(FromAscii("cannot open it: ") + SystemWords(code));
}

void RaiseWriteFailure(const NativeString& path, platform::ErrorCode code) {
  const bool standardOutput = path == FromAscii("-");
  NativeString what = standardOutput ? FromAscii("cannot write to standard output: ")
                                     : FromAscii("cannot write ") + path + FromAscii(": ");
  const NativeString folder = FolderOf(path);
  if (!standardOutput && platform::KindOfPath(path) == platform::PathKind::Folder) {
    // The path itself is judged before its parent, and the system's words come last.
    what += FromAscii("it is a folder; remove it, or name the output with -o");
  } else if (!standardOutput && !folder.empty() && KindOfFolder(folder) == platform::PathKind::Missing) {
    what += FromAscii("the folder ") + folder + FromAscii(" does not exist; create it first");
  } else if (!standardOutput && !folder.empty() && KindOfFolder(folder) == platform::PathKind::Other) {
    what += folder + FromAscii(" is not a folder");
  } else {
    what += SystemWords(code);
    if (code == kAccessDenied && !standardOutput) {
      // Not offered for standard output, which has no file or folder to check; the disk-full
      // advice below applies to both.
      what += FromAscii("; check the permissions of the file and its folder, or write elsewhere with -o");
    } else if (code == kDiskFull) {
      what += FromAscii("; make room and run again");
    }
  }
  throw dotsmith::EInOutError(what, code);
}

}  // namespace dotpack
