// Writes the WAVE files the player is given, and reads what mpv's
// recording output ("pcm") wrote: a RIFF WAVE file of 16-bit integer or
// 32-bit float samples (formats 1 and 3, or the extensible format with
// either subformat), interleaved as the channels come, as floats (16-bit
// samples / 32768).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace lumo::test {

// A mono 16-bit PCM WAVE file of `samples` at `rate`.
inline std::string monoWave(const std::vector<int16_t>& samples, uint32_t rate) {
  const uint32_t dataSize = static_cast<uint32_t>(samples.size() * 2);
  std::string b;
  auto u32 = [&b](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  auto u16 = [&b](uint16_t v) {
    b.push_back(static_cast<char>(v & 0xFF));
    b.push_back(static_cast<char>(v >> 8));
  };
  b += "RIFF";
  u32(36 + dataSize);
  b += "WAVEfmt ";
  u32(16);
  u16(1);         // PCM
  u16(1);         // mono
  u32(rate);
  u32(rate * 2);  // bytes per second
  u16(2);         // block align
  u16(16);        // bits per sample
  b += "data";
  u32(dataSize);
  for (const int16_t v : samples) u16(static_cast<uint16_t>(v));
  return b;
}

// False when the file is not such a WAVE file. The samples of every
// channel, interleaved; a data chunk cut short (or of size 0 or −1, as a
// recording still being written has) runs to the end of the file.
inline bool readRecording(const std::string& path, std::vector<float>* samples, uint16_t* channels = nullptr) {
  const std::string b = readFile(path);
  auto u16 = [&b](size_t at) { return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8); };
  auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | static_cast<uint32_t>(u16(at + 2)) << 16); };
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return false;
  bool isFloat = false, isShort = false;
  for (size_t at = 12; at + 8 <= b.size();) {
    const std::string id = b.substr(at, 4);
    const uint32_t size = u32(at + 4);
    const size_t body = at + 8;
    if (id == "fmt " && body + 16 <= b.size()) {
      const uint16_t tag = u16(body);
      if (channels) *channels = u16(body + 2);
      const uint16_t format = tag == 0xFFFE && body + 26 <= b.size() ? u16(body + 24) : tag;
      isFloat = u16(body + 14) == 32 && format == 3;
      isShort = u16(body + 14) == 16 && format == 1;
    } else if (id == "data") {
      if (!isFloat && !isShort) return false;
      const size_t left = b.size() - body;
      const size_t bytes = size == 0 || size == 0xFFFFFFFFu || size > left ? left : size;
      if (isFloat) {
        samples->resize(bytes / 4);
        std::memcpy(samples->data(), b.data() + body, samples->size() * 4);
      } else {
        samples->resize(bytes / 2);
        for (size_t i = 0; i < samples->size(); ++i) {
          (*samples)[i] = static_cast<float>(static_cast<int16_t>(u16(body + 2 * i))) / 32768.0f;
        }
      }
      return true;
    }
    at = body + size + (size & 1);
  }
  return false;
}

}  // namespace lumo::test
