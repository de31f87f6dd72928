// Which kernel notices make the connection facts be read again: rtnetlink
// datagrams, /dev/rfkill events and uevents, as bytes the way the kernel
// delivers them (host byte order for netlink and rfkill).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/linux/kernel_events.h"

namespace lumo::platform {
namespace {

using Bytes = std::vector<uint8_t>;

// One netlink message: the 16-byte header (length, type, flags, sequence,
// port) and `payload` zero bytes, padded to four.
Bytes netlinkMessage(uint16_t type, uint32_t payload, uint32_t statedLength = 0) {
  // A stated length other than 0 goes into the header while the buffer keeps its true size, which
  // makes the malformed rows. Otherwise the header counts the payload without padding: a payload
  // of 5 states 21 in a buffer of 24 bytes.
  const uint32_t length = statedLength ? statedLength : 16 + payload;
  Bytes b(16 + ((payload + 3) & ~3u), 0);
  std::memcpy(&b[0], &length, 4);
  std::memcpy(&b[4], &type, 2);
  return b;
}

// Adds no padding of its own; the parts already end on a multiple of four, where the next header
// is expected.
Bytes join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// struct rfkill_event: idx, type, op, soft, hard (8 bytes), then the newer
// kernels' hard_block_reasons when `extended`.
Bytes rfkillEvent(uint8_t type, uint8_t op, bool extended = false) {
  // The index 7 is written low byte first, as on a little-endian machine. The last two bytes say
  // blocked by software and not by hardware, the same in every event here.
  Bytes b = {7, 0, 0, 0, type, op, 1, 0};
  if (extended) b.push_back(0);
  return b;
}

// Works on its own copy, so the shortened event or message leaves the caller's bytes alone.
Bytes cut(Bytes b, size_t size) {
  b.resize(size);
  return b;
}

// Copies by the string's size, so zeros inside it are kept.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// One message that counts is enough, wherever it stands in the datagram. Malformed input must read
// as no change: 64 bytes stated with 20 present, 8 stated where the header alone takes 16, and 10
// bytes that end within the header.
TEST(KernelEvents, RtnetlinkMessagesThatMayChangeAFact) {
  // RTM_NEWLINK 16, DELLINK 17, NEWADDR 20, DELADDR 21, NEWROUTE 24,
  // DELROUTE 25, NEWNEIGH 28, NLMSG_DONE 3.
  struct Case {
    const char* name;
    Bytes bytes;
    bool touches;
  } cases[] = {
      {"a link comes up", netlinkMessage(16, 16), true},
      {"a link goes", netlinkMessage(17, 16), true},
      {"an address is added", netlinkMessage(20, 8), true},
      {"an address is deleted", netlinkMessage(21, 8), true},
      {"a route is added", netlinkMessage(24, 12), true},
      {"a route is deleted", netlinkMessage(25, 12), true},
      {"a neighbour only", netlinkMessage(28, 12), false},
      {"a route after a neighbour in one datagram", join({netlinkMessage(28, 12), netlinkMessage(24, 12)}), true},
      {"an odd payload is padded before the next", join({netlinkMessage(28, 5), netlinkMessage(16, 16)}), true},
      {"the end of a dump", netlinkMessage(3, 4), false},
      {"a header longer than the datagram", netlinkMessage(16, 4, 64), false},
      {"a header shorter than itself", netlinkMessage(16, 4, 8), false},
      {"a cut header", cut(netlinkMessage(16, 16), 10), false},
      {"nothing", {}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rtnetlinkTouchesConnectivity(c.bytes.data(), c.bytes.size()), c.touches) << c.name;
  }
}

// Both the type and the operation have to fit: operation 9 is refused even for Bluetooth. Seven
// bytes are too few while nine are accepted, so the size is a minimum and not an exact match.
TEST(KernelEvents, RfkillEventsOfTheRadiosThatAreShown) {
  // Types: 0 all, 1 WLAN, 2 Bluetooth, 5 WWAN, 8 NFC. Ops: 0 add, 1 del,
  // 2 change, 3 change all.
  struct Case {
    const char* name;
    Bytes bytes;
    bool touches;
  } cases[] = {
      {"Bluetooth blocked", rfkillEvent(2, 2), true},
      {"a Bluetooth switch appears", rfkillEvent(2, 0), true},
      {"a Wi-Fi switch goes", rfkillEvent(1, 1), true},
      {"every radio at once", rfkillEvent(0, 3), true},
      {"the newer kernels' longer event", rfkillEvent(2, 2, true), true},
      {"a mobile data radio", rfkillEvent(5, 2), false},
      {"an NFC radio", rfkillEvent(8, 0), false},
      {"an unknown operation", rfkillEvent(2, 9), false},
      {"a short read", cut(rfkillEvent(2, 2), 7), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rfkillEventTouchesConnectivity(c.bytes.data(), c.bytes.size()), c.touches) << c.name;
  }
}

// A uevent is a heading, action@path, followed by KEY=value fields separated by zeros. The
// SUBSYSTEM value must match as a whole, so rfkill2 does not count, and a message without such a
// heading is refused even if it names rfkill.
TEST(KernelEvents, UeventsOfTheRadioSubsystems) {
  using namespace std::string_literals;
  // The s suffix gives a std::string of the literal's full length; a conversion from const char*
  // would end at the first \0 and lose the fields. A digit from 0 to 7 placed right after \0 would
  // become part of that escape.
  struct Case {
    const char* name;
    Bytes bytes;
    bool touches;
  } cases[] = {
      {"an rfkill switch changes",
       text("change@/devices/pci0000:00/bluetooth/hci0/rfkill3\0ACTION=change\0"
            "DEVPATH=/devices/pci0000:00/bluetooth/hci0/rfkill3\0SUBSYSTEM=rfkill\0RFKILL_STATE=0\0SEQNUM=9\0"s),
       true},
      {"an hci device is added",
       text("add@/devices/virtual/bluetooth/hci0\0ACTION=add\0DEVPATH=/devices/virtual/bluetooth/hci0\0"
            "SUBSYSTEM=bluetooth\0DEVTYPE=host\0"s),
       true},
      {"a network interface (rtnetlink tells of those)",
       text("add@/devices/virtual/net/d0\0ACTION=add\0SUBSYSTEM=net\0INTERFACE=d0\0"s), false},
      {"a subsystem whose name only begins alike", text("add@/x\0ACTION=add\0SUBSYSTEM=rfkill2\0"s), false},
      {"the last field without its zero", text("change@/x\0ACTION=change\0SUBSYSTEM=rfkill"s), true},
      {"udev's own message", text("libudev\0\xfe\xed\xca\xfe SUBSYSTEM=rfkill\0"s), false},
      {"no action heading", text("SUBSYSTEM=rfkill\0ACTION=add\0"s), false},
      {"nothing", {}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ueventTouchesConnectivity(c.bytes.data(), c.bytes.size()), c.touches) << c.name;
  }
}

}  // namespace
}  // namespace lumo::platform
