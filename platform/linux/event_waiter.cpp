/*
 * Blocks in poll on an eventfd and the watched descriptors, then runs the callbacks of the ready
 * ones on the thread that called wait. Writing to the eventfd through wake ends the wait early.
 * Poll sources are asked separately through pollSources, whose result has the form of a timeout
 * for wait.
 */
#include "platform/event_waiter.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace lumo::platform {

PollWaiter::PollWaiter() { wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

PollWaiter::~PollWaiter() {
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

void PollWaiter::wake() {
  const uint64_t one = 1;
  // A full counter only means a wake-up is already pending.
  [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

int PollWaiter::watchFd(int fd, short events, std::function<void(short)> callback) {
  const int id = nextId_++;
  watches_.push_back(Watch{id, fd, events, std::move(callback)});
  return id;
}

void PollWaiter::unwatch(int id) {
  watches_.erase(std::remove_if(watches_.begin(), watches_.end(),
                                [id](const Watch& w) { return w.id == id; }),
                 watches_.end());
}

void PollWaiter::addPollSource(PollSource* source) { sources_.push_back(source); }

void PollWaiter::removePollSource(PollSource* source) {
  sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

int PollWaiter::pollSources() {
  // -1 means no limit: answers of -1, 40 and 15 give 15.
  int limit = -1;
  const auto sources = sources_;  // a source may remove itself
  for (PollSource* s : sources) {
    const int l = s->pollEvents();
    if (l >= 0 && (limit < 0 || l < limit)) limit = l;
  }
  return limit;
}

void PollWaiter::wait(int timeoutMs) {
  std::vector<pollfd> fds;
  fds.push_back(pollfd{wakeFd_, POLLIN, 0});
  for (const auto& w : watches_) fds.push_back(pollfd{w.fd, w.events, 0});
  const int n = ::poll(fds.data(), fds.size(), timeoutMs);
  if (n <= 0) return;
  // Reading resets the counter, so many wake calls before this point end only one wait.
  if (fds[0].revents & POLLIN) {
    uint64_t count;
    [[maybe_unused]] const ssize_t r = ::read(wakeFd_, &count, sizeof count);
  }
  // Callbacks may change the watch list; look each one up again by fd order.
  std::vector<std::pair<int, short>> ready;
  // Slot 0 is the eventfd, so fds[i] matches watches_[i - 1]; this holds because no callback has
  // run yet.
  for (size_t i = 1; i < fds.size(); ++i) {
    if (fds[i].revents) ready.emplace_back(watches_[i - 1].id, fds[i].revents);
  }
  for (const auto& [id, revents] : ready) {
    auto it = std::find_if(watches_.begin(), watches_.end(),
                           [id = id](const Watch& w) { return w.id == id; });
    if (it == watches_.end()) continue;
    // The copy keeps the function alive when the callback removes its own watch.
    auto cb = it->callback;
    cb(revents);
  }
}

}  // namespace lumo::platform
