// The registration switches: -RegServer writes the class registration of the
// substitute player object (ProgID "dummy.WMPCore") into
// HKEY_CLASSES_ROOT and flushes it; -UnregServer removes it.
#pragma once

namespace lumo {

inline constexpr char16_t kDummyCoreClsid[] = u"{B6A993E4-BFAA-452C-998F-BB4F6D6E0725}";
inline constexpr char16_t kDummyCoreProgId[] = u"dummy.WMPCore";

// Both return 0 on success, else the failure code of the registry.
[[nodiscard]] int registerServer();
[[nodiscard]] int unregisterServer();

}  // namespace lumo
