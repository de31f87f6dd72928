// Path and name helpers of the music library. Paths are program paths
// (absolute, '\' separated); the separator is taken to be a path's first
// character. Pure; any thread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The four units of `text` from `at` on, folded as pathLess folds them and
// packed into one word (0 for each unit past the end): of two texts equal
// in their first `at` units, the one with the smaller word orders first;
// equal words leave it to pathLess.
uint64_t pathSortWord(std::u16string_view text, size_t at);

// Sorts [first, last) stably by pathLess of text(element), a
// std::u16string_view of each. The texts of a sort often share a long
// beginning (the root, the artist's folder): each is given the word of its
// four units after what all of them share, and pathLess is asked only when
// two words are equal. A few elements (a folder's tracks) are sorted by
// insertion on the stack, more by std::stable_sort. Equal texts keep the
// order they had.
template <typename T, typename Text>
void stableSortByPath(T* first, T* last, Text text) {
  const size_t n = static_cast<size_t>(last - first);
  if (n < 2) return;
  const std::u16string_view head = text(*first);
  size_t shared = head.size();
  for (T* p = first + 1; p < last && shared > 0; ++p) {
    const std::u16string_view t = text(*p);
    size_t k = 0;
    const size_t most = shared < t.size() ? shared : t.size();
    while (k < most && t[k] == head[k]) ++k;
    shared = k;
  }
  struct Keyed {
    uint64_t word;
    T item;
  };
  constexpr size_t kOnStack = 32;
  Keyed onStack[kOnStack];
  std::vector<Keyed> onHeap;
  if (n > kOnStack) onHeap.resize(n);
  Keyed* keys = n > kOnStack ? onHeap.data() : onStack;
  for (size_t i = 0; i < n; ++i) keys[i] = {pathSortWord(text(first[i]), shared), std::move(first[i])};
  const auto less = [&text](const Keyed& a, const Keyed& b) {
    return a.word != b.word ? a.word < b.word : pathLess(text(a.item), text(b.item));
  };
  if (n > kOnStack) {
    std::stable_sort(keys, keys + n, less);
  } else {
    for (size_t i = 1; i < n; ++i) {
      Keyed moving = std::move(keys[i]);
      size_t j = i;
      for (; j > 0 && less(moving, keys[j - 1]); --j) keys[j] = std::move(keys[j - 1]);
      keys[j] = std::move(moving);
    }
  }
  for (size_t i = 0; i < n; ++i) first[i] = std::move(keys[i].item);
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
