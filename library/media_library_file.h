// Setting the media player's own library database aside while the program
// runs: "XMEMediaLibrary.mlb" in the device's application-data folder and
// in "MSMETADATA" on the storage card is renamed to ".bak" before the
// player control is created and renamed back at the end. The contents are
// never read or written; only the names move. A rename that fails (the
// target exists, the file is in use) is not retried: both files stay.
//
// The paths are program paths like any other and reach the system through
// platform::fileSystem(); on a system without that player they simply don't
// exist and are only tested for.
//
// UI thread only.
#pragma once

#include <string>

namespace lumo {

inline constexpr char16_t kDeviceMediaLibrary[] =
    u"\\Application Data\\Microsoft\\Media Player\\XMEMediaLibrary.mlb";
inline constexpr char16_t kDeviceMediaLibraryAside[] =
    u"\\Application Data\\Microsoft\\Media Player\\XMEMediaLibrary.bak";

// "<card>\MSMETADATA\XMEMediaLibrary.mlb" / ".bak" for a storage card folder.
std::u16string cardMediaLibrary(const std::u16string& card);
std::u16string cardMediaLibraryAside(const std::u16string& card);

// Before the player control is created.
void setAsideMediaLibrary();
// At shutdown (after the media file reader is closed) and when start-up fails.
void restoreMediaLibrary();

}  // namespace lumo
