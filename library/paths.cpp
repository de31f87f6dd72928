/*
 * Splits, joins, recognises and orders path texts, and gives PathList its indexed walk and its
 * sort. The splitting helpers take path[0] as the separator while joinPath writes a backslash, so
 * the two agree only on paths that begin with one.
 */
#include "library/paths.h"

#include "library/path_list.h"

#include <cstring>

namespace lumo {

namespace {

char16_t lowerCase(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  // 0xD7 is the multiplication sign, which has no case; adding 32 would turn it into the division
  // sign.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
  return c;
}

}  // namespace

bool isMusicFile(std::u16string_view name) {
  if (name.size() < 4) return false;
  const std::u16string_view ext = name.substr(name.size() - 4);
  if (ext[0] != u'.') return false;
  const char16_t a = lowerCase(ext[1]), b = lowerCase(ext[2]), c = lowerCase(ext[3]);
  if (a == u'm' && b == u'p') return c == u'3' || c == u'2';
  if (a == u'w') return (b == u'm' && c == u'a') || (b == u'a' && c == u'v');
  return false;
}

bool pathLess(std::u16string_view a, std::u16string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  // Paths of one library share long prefixes: skip the equal part four
  // units at a time.
  size_t i = 0;
  while (i + 4 <= n && std::memcmp(a.data() + i, b.data() + i, 4 * sizeof(char16_t)) == 0) i += 4;
  // A block that differs only in case also ends the skip, so the rest goes unit by unit: \Music\a
  // and \music\B fold alike at index 1 and are decided at index 7, where a < b.
  for (; i < n; ++i) {
    if (a[i] == b[i]) continue;
    const char16_t x = lowerCase(a[i]), y = lowerCase(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

std::u16string folderOf(std::u16string_view path) {
  if (path.size() < 3) return std::u16string();
  // path[0] itself matches, so rfind always finds something: \Music\a.mp3 gives 6 and the folder
  // \Music, \a.mp3 gives 0 and an empty text.
  const size_t last = path.rfind(path[0]);
  if (last <= 1) return std::u16string();
  return std::u16string(path.substr(0, last));
}

std::u16string fileNameOf(std::u16string_view path) {
  if (path.empty()) return std::u16string();
  const size_t last = path.rfind(path[0]);
  return std::u16string(path.substr(last + 1));
}

std::u16string joinPath(std::u16string_view folder, std::u16string_view name) {
  std::u16string out;
  out.reserve(folder.size() + 1 + name.size());
  if (folder.size() != 1) out.append(folder);
  out.push_back(u'\\');
  out.append(name);
  return out;
}

std::u16string folderPattern(std::u16string_view folder) { return joinPath(folder, u"*"); }

PathList::Node PathList::at(int32_t n) {
  if (n < 0 || n >= count()) return items_.end();
  Node it = items_.begin();
  std::advance(it, n);
  return it;
}

void PathList::sort() {
  // The list sort relinks nodes, so a Node held elsewhere keeps its entry though its place may
  // change.
  items_.sort([](const std::u16string& a, const std::u16string& b) { return pathLess(a, b); });
}

}  // namespace lumo
