// An album of short silent tracks for the tests that run the real program
// through many track changes, and the settings file that plays it.
#pragma once

#include <string>

#include "tests/support/temp_dir.h"

namespace lumo::test {

// `seconds` of 8 kHz mono 8-bit silence, as a WAVE file.
inline std::string shortWave(double seconds) {
  const auto samples = static_cast<uint32_t>(seconds * 8000);
  std::string wav = "RIFF";
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) wav += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto put16 = [&](uint16_t v) {
    wav += static_cast<char>(v & 0xFF);
    wav += static_cast<char>(v >> 8);
  };
  put32(36 + samples);
  wav += "WAVEfmt ";
  put32(16);
  put16(1);
  put16(1);
  put32(8000);
  put32(8000);
  put16(1);
  put16(8);
  wav += "data";
  put32(samples);
  wav += std::string(samples, '\x80');
  return wav;
}

// The settings file's form of a path: '\' for '/', doubled.
inline std::string regPath(const std::string& path) {
  std::string out;
  for (char c : path) out += c == '/' ? std::string("\\\\") : std::string(1, c);
  return out;
}

inline int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Writes `tracks` files of `seconds` each into Music/Album and a settings
// file that resumes the album at its first track with repeat album on,
// "Gapless" as given, plus `extra` lines. Returns the album's folder.
inline std::string writeShortAlbum(const XdgSandbox& xdg, int tracks, double seconds, bool gapless,
                                   const std::string& extra = "") {
  const std::string album = xdg.music() + "/Album";
  makeDirs(album);
  makeDirs(xdg.config());
  for (int i = 0; i < tracks; ++i) {
    writeFile(album + "/" + static_cast<char>('a' + i) + ".wav", shortWave(seconds));
  }
  writeFile(xdg.userReg(), "Windows Registry Editor Version 5.00\n\n"
                           "[HKEY_CURRENT_USER\\Software\\Tavik\\Lumo]\n"
                           "\"RepeatAlbum\"=hex(4):01\n"
                           "\"Gapless\"=hex(4):0" + std::string(gapless ? "1" : "0") + "\n" + extra +
                           "\"LastFolder\"=\"" + regPath(xdg.music()) + "\"\n"
                           "\"LastMusic\"=\"" + regPath(album + "/a.wav") + "\"\n");
  return album;
}

}  // namespace lumo::test
