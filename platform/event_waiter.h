// What the message loop blocks on when it has nothing to do.
//
// PollWaiter is the Linux back end: poll() on an eventfd (wake()) and on the
// file descriptors that back ends register (signals, the control socket,
// the session bus, the framebuffer's input devices). A watched descriptor's
// callback runs on the UI thread, inside wait(), and typically posts a
// message. Event sources without a descriptor (SDL's event queue) register
// as a PollSource: it is asked before every wait to move its pending events
// into the queue and to say how long the loop may sleep.
//
// Thread safety: wake() may be called from any thread; everything else only
// from the UI thread.
#pragma once

#include <functional>
#include <vector>

namespace lumo::platform {

class PollSource {
 public:
  virtual ~PollSource() = default;
  // Moves pending events into the message queue. Returns the longest time
  // in ms the loop may then block without missing events (-1: no limit).
  virtual int pollEvents() = 0;
};

class EventWaiter {
 public:
  virtual ~EventWaiter() = default;
  // Blocks at most timeoutMs (-1 forever) until woken or a watched
  // descriptor is ready, whose callbacks then run.
  virtual void wait(int timeoutMs) = 0;
  virtual void wake() = 0;
  // Watches fd for `events` (POLLIN …). Returns an id for unwatch().
  virtual int watchFd(int fd, short events, std::function<void(short revents)> callback) = 0;
  virtual void unwatch(int id) = 0;
  virtual void addPollSource(PollSource* source) = 0;
  virtual void removePollSource(PollSource* source) = 0;
  // Runs the poll sources once and returns the smallest limit they gave.
  virtual int pollSources() = 0;
};

class PollWaiter : public EventWaiter {
 public:
  PollWaiter();
  ~PollWaiter() override;
  void wait(int timeoutMs) override;
  void wake() override;
  int watchFd(int fd, short events, std::function<void(short)> callback) override;
  void unwatch(int id) override;
  void addPollSource(PollSource* source) override;
  void removePollSource(PollSource* source) override;
  int pollSources() override;

 private:
  struct Watch {
    int id;
    int fd;
    short events;
    std::function<void(short)> callback;
  };
  int wakeFd_ = -1;
  int nextId_ = 1;
  std::vector<Watch> watches_;
  std::vector<PollSource*> sources_;
};

}  // namespace lumo::platform
