#include "platform/command_line.h"

namespace dotsmith {
namespace {

bool IsSeparator(wchar_t c) {
  return c >= 1 && c <= 32;
}

}  // namespace

std::vector<std::wstring> SplitCommandLine(std::wstring_view line) {
  // The character with code 0 ends the line.
  line = line.substr(0, line.find(L'\0'));
  std::vector<std::wstring> items;
  std::size_t i = 0;
  for (;;) {
    // Separators and empty quote pairs (with the separators behind them) are passed over.
    for (;;) {
      while (i < line.size() && IsSeparator(line[i])) ++i;
      if (i + 1 < line.size() && line[i] == L'"' && line[i + 1] == L'"') {
        i += 2;
        continue;
      }
      break;
    }
    std::wstring item;
    bool quoted = false;
    for (; i < line.size(); ++i) {
      const wchar_t c = line[i];
      if (c == L'"') {
        quoted = !quoted;
      } else if (!quoted && IsSeparator(c)) {
        break;
      } else {
        item.push_back(c);
      }
    }
    if (item.empty()) return items;
    items.push_back(std::move(item));
  }
}

}  // namespace dotsmith
