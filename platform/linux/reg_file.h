// The registry editor's text format, as kept in user.reg, classes.reg and
// machine.reg:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Tavik\Lumo]
//   "MusicVolume"=dword:00000050
//   "OffLCD"=hex(4):19
//   "LastFolder"="\\home\\ann\\Music"
//
// The text is UTF-8. Value forms: "text" (REG_SZ, escapes \\ and \"),
// dword:XXXXXXXX (4-byte REG_DWORD), hex:bytes (REG_BINARY) and
// hex(N):bytes (any type N, so a one-byte DWORD is hex(4):NN). A hex list
// may go on over lines that end in '\'. @ names the default value. Lines
// starting with ';' are comments; each is kept with the value or section
// below it (those after the last section with the hive's root), so that a
// rewrite keeps what a person wrote. Serialising keeps every value's type
// and bytes exactly: a REG_SZ that is not a clean terminated string is
// written in its hex(1) form.
//
// Parsing takes time in proportion to the text, however long its hex lists
// and however many values a key holds. A section nested deeper than
// kMaxKeyDepth is refused.
#pragma once

#include <string>
#include <string_view>

#include "platform/registry.h"

namespace lumo::platform {

struct RegFileSection {
  Hive hive;
  std::u16string keyPath;  // below the hive, '\' separated
};

// Parses a file's text. Each section's values are merged into the tree of
// its hive in `roots` (indexed by Hive). Sections of hives not in `allowed`
// (a bit mask of 1 << Hive) are refused. On failure returns false and puts
// "line N: fault" into *error.
bool parseRegFile(std::string_view text, RegKeyNode* roots[3], unsigned allowed,
                  std::string* error);

// Writes one hive's tree as text, header included. Keys without values and
// without children are written too, so that an empty program key survives.
std::string serializeRegFile(Hive hive, const RegKeyNode& root);

}  // namespace lumo::platform
