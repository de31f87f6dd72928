/*
 * Opens non-blocking kernel event sources for network, radio and device changes, and tells whether
 * what they deliver may affect connectivity. Each drain function empties its descriptor and passes
 * every datagram to the matching judge, which works on plain bytes and needs no descriptor. The
 * result is a single yes or no, so a caller learns that something changed but not what.
 */
#include "platform/linux/kernel_events.h"

#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rfkill.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace lumo::platform {

namespace {

// Kernel event datagrams are small; a whole rtnetlink batch fits in 32 KB.
constexpr size_t kReadBuffer = 32 * 1024;

constexpr uint16_t kConnectivityMessages[] = {RTM_NEWLINK,  RTM_DELLINK,  RTM_NEWADDR,
                                              RTM_DELADDR, RTM_NEWROUTE, RTM_DELROUTE};

constexpr uint8_t kRadioTypes[] = {RFKILL_TYPE_ALL, RFKILL_TYPE_WLAN, RFKILL_TYPE_BLUETOOTH};
constexpr uint8_t kRadioOps[] = {RFKILL_OP_ADD, RFKILL_OP_DEL, RFKILL_OP_CHANGE, RFKILL_OP_CHANGE_ALL};

constexpr std::string_view kUeventSubsystems[] = {"rfkill", "bluetooth"};

template <typename T, size_t N>
bool among(T value, const T (&list)[N]) {
  for (const T& v : list) {
    if (v == value) return true;
  }
  return false;
}

std::string errnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Returns a bound descriptor that the caller must close, or -1 with the reason in *why, which may
// be null. groups is a bit mask of multicast groups.
int openNetlink(int protocol, uint32_t groups, const char* name, std::string* why) {
  const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, protocol);
  if (fd < 0) {
    if (why) *why = errnoText(name);
    return -1;
  }
  sockaddr_nl address{};
  address.nl_family = AF_NETLINK;
  address.nl_groups = groups;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // The text is made before the close, which could overwrite errno.
    if (why) *why = errnoText(name);
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads until nothing is left; `touches` judges each datagram. A buffer
// that ran over (ENOBUFS) lost notices, which counts as a change.
template <typename Judge>
bool drain(int fd, Judge touches) {
  static thread_local uint8_t buffer[kReadBuffer];
  bool changed = false;
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      // Reading goes on after the first hit, so that old notices do not wake the caller again.
      if (touches(buffer, static_cast<size_t>(n))) changed = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == ENOBUFS) {
      changed = true;
      continue;
    }
    return changed;  // EAGAIN, end of file or a fault: nothing more now
  }
}

}  // namespace

// One datagram can carry several messages, so it walks them until one matches. A length shorter
// than a header or longer than the rest ends the walk with false.
bool rtnetlinkTouchesConnectivity(const uint8_t* data, size_t size) {
  size_t offset = 0;
  while (size - offset >= sizeof(nlmsghdr)) {
    nlmsghdr header;
    std::memcpy(&header, data + offset, sizeof header);
    if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > size - offset) return false;
    if (among(header.nlmsg_type, kConnectivityMessages)) return true;
    // Messages start on 4-byte boundaries: one of 29 bytes moves the offset by 32. If the last one
    // lacks its padding the offset passes size, and the next check stops before size - offset
    // wraps around.
    offset += NLMSG_ALIGN(header.nlmsg_len);
    if (offset > size) return false;
  }
  return false;
}

bool rfkillEventTouchesConnectivity(const uint8_t* data, size_t size) {
  if (size < RFKILL_EVENT_SIZE_V1) return false;
  rfkill_event event;
  std::memcpy(&event, data, sizeof event);
  return among(event.type, kRadioTypes) && among(event.op, kRadioOps);
}

// A kernel uevent is a head such as "change@/devices/x" followed by KEY=value fields, with a zero
// byte between them. Messages starting with "libudev" come from udev in another layout and are
// skipped.
bool ueventTouchesConnectivity(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (text.rfind("libudev", 0) == 0) return false;
  const size_t headEnd = text.find('\0');
  if (headEnd == std::string_view::npos || text.substr(0, headEnd).find('@') == std::string_view::npos) return false;
  constexpr std::string_view kKey = "SUBSYSTEM=";
  for (size_t at = headEnd + 1; at < text.size();) {
    size_t end = text.find('\0', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view field = text.substr(at, end - at);
    // The first SUBSYSTEM field decides; later fields are not looked at.
    if (field.rfind(kKey, 0) == 0) return among(field.substr(kKey.size()), kUeventSubsystems);
    at = end + 1;
  }
  return false;
}

int openRtnetlinkEvents(std::string* why) {
  return openNetlink(NETLINK_ROUTE,
                     RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE,
                     "rtnetlink", why);
}

int openRfkillEvents(const std::string& path, std::string* why) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && why) *why = errnoText(path.c_str());
  return fd;
}

// Group 1 carries the kernel's own uevents.
int openUevents(std::string* why) { return openNetlink(NETLINK_KOBJECT_UEVENT, 1, "uevents", why); }

bool drainRtnetlink(int fd) { return drain(fd, rtnetlinkTouchesConnectivity); }
bool drainRfkill(int fd) { return drain(fd, rfkillEventTouchesConnectivity); }
bool drainUevents(int fd) { return drain(fd, ueventTouchesConnectivity); }

}  // namespace lumo::platform
