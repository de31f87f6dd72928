// Path and name helpers of the music library. Paths are program paths
// (absolute, '\' separated); the separator is taken to be a path's first
// character. Pure; any thread.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace lumo {

// Paths hold at most this many UTF-16 units, terminator included.
inline constexpr size_t kMaxPathUnits = 260;

// True when the name ends in a music extension in any case: ".mp3",
// ".mp2", ".wma", ".wav", ".flac", ".ogg", ".oga", ".opus" or ".m4a". Only
// the name counts (no file is opened): a folder named so passes too.
bool isMusicFile(std::u16string_view name);

// The order of every sort in the catalogue: unit by unit after Unicode
// simple case folding (mostly to lower case, for every script of the Basic
// Multilingual Plane); a prefix sorts first.
bool pathLess(std::u16string_view a, std::u16string_view b);

// Sorts [first, last) stably by pathLess of text(element), a
// std::u16string_view of each: a few elements (a folder's tracks) by
// insertion, in place, more by std::stable_sort. Equal texts keep the order
// they had.
template <typename T, typename Text>
void stableSortByPath(T* first, T* last, Text text) {
  const auto less = [&text](const T& a, const T& b) { return pathLess(text(a), text(b)); };
  if (last - first > 32) {
    std::stable_sort(first, last, less);
    return;
  }
  for (T* i = first + (first != last); i < last; ++i) {
    T moving = std::move(*i);
    T* j = i;
    for (; j > first && less(moving, j[-1]); --j) *j = std::move(j[-1]);
    *j = std::move(moving);
  }
}

// The text before the last separator; empty when that separator stands at
// index 0 or 1 or the path is shorter than 3 characters.
std::u16string folderOf(std::u16string_view path);

// The text after the last separator, with its extension.
std::u16string fileNameOf(std::u16string_view path);

// "<folder>\<name>", or "\<name>" below the one-character root.
std::u16string joinPath(std::u16string_view folder, std::u16string_view name);

// The enumeration pattern of a folder: "<folder>\*", or "\*" for the root.
std::u16string folderPattern(std::u16string_view folder);

}  // namespace lumo
