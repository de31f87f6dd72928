// The kernel's change notices that the connection facts wait on instead of
// reading sysfs again on a timer:
//
//   rtnetlink (NETLINK_ROUTE, groups link, IPv4/IPv6 address and route):
//     an interface appears, goes, goes up or down, or its addresses or
//     routes change (the Wi-Fi fact and the default routes);
//   /dev/rfkill, opened read-only: one event per radio switch added,
//     removed or changed (the Bluetooth fact: an hci device and its switch);
//   where /dev/rfkill is missing, the kernel's uevents (NETLINK_KOBJECT_UEVENT)
//     of the "rfkill" and "bluetooth" subsystems say the same.
//
// The parsers only say whether what was read may change a fact; the facts
// themselves are read again from sysfs and procfs (status_providers.h).
// Any thread; the descriptors belong to the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lumo::platform {

// One datagram of the rtnetlink socket: true when it holds a link, address
// or route message (new or deleted). A truncated message ends the walk.
bool rtnetlinkTouchesConnectivity(const uint8_t* data, size_t size);

// One read of /dev/rfkill (struct rfkill_event: idx, type, op, soft, hard,
// and newer kernels' extra bytes): true for an add, delete or change of a
// switch of all radios, Wi-Fi or Bluetooth. A short read is false.
bool rfkillEventTouchesConnectivity(const uint8_t* data, size_t size);

// One kernel uevent ("ACTION@DEVPATH" then "KEY=VALUE" fields, each ended
// by a zero byte): true when its SUBSYSTEM is "rfkill" or "bluetooth".
// udev's own messages (which begin "libudev") are false.
bool ueventTouchesConnectivity(const uint8_t* data, size_t size);

// Non-blocking, close-on-exec descriptors; -1 with *why set when the
// source cannot be opened.
int openRtnetlinkEvents(std::string* why);
int openRfkillEvents(const std::string& path, std::string* why);
int openUevents(std::string* why);

// Reads every datagram (or event) waiting on fd and returns true when one
// of them may change a fact, or when some were lost (the socket's buffer
// ran over), so that the facts are read again.
bool drainRtnetlink(int fd);
bool drainRfkill(int fd);
bool drainUevents(int fd);

}  // namespace lumo::platform
