// The settings file parser on arbitrary text: it must never crash, and what
// it accepts must serialise and parse back to the same tree.
//
// Its faults hide in long inputs: keys nested hundreds of levels deep (two
// bytes a level) and hex lists continued over thousands of lines. So the
// target lets inputs grow to 64 KB unless -max_len says otherwise, and its
// seeds hold both.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/linux/reg_file.h"

using namespace lumo::platform;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i) {
    if (std::strncmp((*argv)[i], "-max_len=", 9) == 0) return 0;
  }
  static char maxLen[] = "-max_len=65536";
  static std::vector<char*> args;
  args.assign(*argv, *argv + *argc);
  args.insert(args.begin() + 1, maxLen);
  args.push_back(nullptr);
  *argc += 1;
  *argv = args.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  RegKeyNode roots[3];
  RegKeyNode* ptrs[3] = {&roots[0], &roots[1], &roots[2]};
  std::string error;
  if (!parseRegFile(text, ptrs, 7, &error)) return 0;
  for (Hive h : {Hive::ClassesRoot, Hive::CurrentUser, Hive::LocalMachine}) {
    const RegKeyNode& root = roots[static_cast<int>(h)];
    const std::string again = serializeRegFile(h, root);
    RegKeyNode back[3];
    RegKeyNode* backPtrs[3] = {&back[0], &back[1], &back[2]};
    if (!parseRegFile(again, backPtrs, 7, &error)) std::abort();
    // Serialising what was read back gives the same text again, comments
    // included.
    if (serializeRegFile(h, back[static_cast<int>(h)]) != again) std::abort();
  }
  return 0;
}
