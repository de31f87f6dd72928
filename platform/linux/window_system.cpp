/*
 * Runs a window and message system in which one UI thread calls the window procedures. Posted
 * messages, calls sent from other threads and timers meet in takeMessage, which serves them in the
 * order sent, posted, timer; getMessage and peekMessage feed it after polling the waiter. mutex_
 * guards the two queues and the timers, not the windows or classes, and is released before a
 * window procedure runs, because that procedure may post, send or set timers itself. Code that
 * adds work wakes the waiter so that a sleeping loop notices.
 */
#include "platform/window_system.h"

#include <algorithm>

#include "platform/text_codec.h"

namespace lumo::platform {

// An HWND is the address of this object. A destroyed window is marked by alive and its object
// stays in windows_, so an old handle still points at valid memory and its address is not given to
// a new window.
struct WindowObject {
  std::u16string className;
  std::u16string title;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  HWND parent = nullptr;
  int x = 0, y = 0, width = 0, height = 0;
  intptr_t userData = 0;
  bool alive = true;
  bool visible = false;
  bool minimized = false;
};

// The constructing thread counts as the UI thread until bindToCurrentThread names another.
WindowSystem::WindowSystem(Clock& clock, EventWaiter& waiter)
    : clock_(clock), waiter_(waiter), uiThread_(std::this_thread::get_id()) {}

WindowSystem::~WindowSystem() = default;

// uiThread_ has no lock, so call this before other threads start using sendMessage.
void WindowSystem::bindToCurrentThread() { uiThread_ = std::this_thread::get_id(); }

bool WindowSystem::onUiThread() const { return std::this_thread::get_id() == uiThread_; }

// Reads through the pointer, so it needs null or a handle that came from windows_. isWindow takes
// arbitrary values, as it compares addresses before it reads.
bool WindowSystem::liveWindow(const WindowObject* w) { return w && w->alive; }

bool WindowSystem::registerClass(const WNDCLASS& wc) {
  // Refusing duplicates, compared without case, means a name matches at most one class in
  // createWindow and unregisterClass.
  if (wc.className.empty() || !wc.proc || classRegistered(wc.className)) return false;
  classes_.push_back(wc);
  return true;
}

bool WindowSystem::unregisterClass(std::u16string_view name) {
  for (auto it = classes_.begin(); it != classes_.end(); ++it) {
    if (equalsIgnoreCase(it->className, name)) {
      classes_.erase(it);
      return true;
    }
  }
  return false;
}

bool WindowSystem::classRegistered(std::u16string_view name) const {
  return std::any_of(classes_.begin(), classes_.end(),
                     [&](const WNDCLASS& c) { return equalsIgnoreCase(c.className, name); });
}

HWND WindowSystem::createWindow(std::u16string_view className, std::u16string_view title,
                                DWORD style, int x, int y, int width, int height, HWND parent,
                                void* createParam) {
  const WNDCLASS* cls = nullptr;
  for (const auto& c : classes_) {
    if (equalsIgnoreCase(c.className, className)) cls = &c;
  }
  if (!cls) return nullptr;
  auto w = std::make_unique<WindowObject>();
  w->className = cls->className;
  w->title = std::u16string(title);
  // The procedure is copied into the window, so unregistering the class later does not affect it.
  // What is needed from cls must be read before WM_CREATE, whose handler may register a class and
  // thereby move the elements of classes_.
  w->proc = cls->proc;
  w->style = style;
  w->parent = parent;
  w->x = x;
  w->y = y;
  w->width = width;
  w->height = height;
  w->visible = (style & WS_VISIBLE) != 0;
  HWND h = w.get();
  // The window is listed before WM_CREATE is sent, so that isWindow and the calls built on it work
  // inside the handler.
  windows_.push_back(std::move(w));
  if (h->proc(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(createParam)) == -1) {
    destroyWindow(h);
    return nullptr;
  }
  // The handler may have destroyed the window itself without returning -1; the caller then gets
  // null, not a dead handle.
  return liveWindow(h) ? h : nullptr;
}

bool WindowSystem::destroyWindow(HWND hwnd) {
  if (!liveWindow(hwnd)) return false;
  // WM_DESTROY goes out while the window is still alive, so the handler can read its text and user
  // data. Timers and messages are cleared afterwards, which also catches those the handler adds.
  // The lock waits until then because the handler may need it.
  hwnd->proc(hwnd, WM_DESTROY, 0, 0);
  hwnd->alive = false;
  if (foreground_ == hwnd) foreground_ = nullptr;
  std::lock_guard lock(mutex_);
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                               [hwnd](const Timer& t) { return t.hwnd == hwnd; }),
                timers_.end());
  posted_.erase(std::remove_if(posted_.begin(), posted_.end(),
                               [hwnd](const Posted& p) { return p.msg.hwnd == hwnd; }),
                posted_.end());
  return true;
}

bool WindowSystem::isWindow(HWND hwnd) const {
  for (const auto& w : windows_) {
    if (w.get() == hwnd) return w->alive;
  }
  return false;
}

// Finds the first match in creation order among live windows without a parent. A null argument
// matches anything; the class is compared without case, the title exactly.
HWND WindowSystem::findWindow(const char16_t* className, const char16_t* title) const {
  for (const auto& w : windows_) {
    if (!w->alive || w->parent) continue;
    if (className && !equalsIgnoreCase(w->className, className)) continue;
    if (title && w->title != title) continue;
    return w.get();
  }
  return nullptr;
}

std::u16string WindowSystem::windowText(HWND hwnd) const {
  return isWindow(hwnd) ? hwnd->title : std::u16string();
}

bool WindowSystem::setWindowText(HWND hwnd, std::u16string_view text) {
  if (!isWindow(hwnd)) return false;
  hwnd->title = std::u16string(text);
  return true;
}

std::u16string WindowSystem::className(HWND hwnd) const {
  return isWindow(hwnd) ? hwnd->className : std::u16string();
}

DWORD WindowSystem::style(HWND hwnd) const { return isWindow(hwnd) ? hwnd->style : 0; }

// Returns whether the window was disabled before the call, not whether the call succeeded. The
// observer is told after the style has changed.
bool WindowSystem::enableWindow(HWND hwnd, bool enable) {
  if (!isWindow(hwnd)) return false;
  const bool wasDisabled = (hwnd->style & WS_DISABLED) != 0;
  if (enable) hwnd->style &= ~WS_DISABLED;
  else hwnd->style |= WS_DISABLED;
  if (observer_) observer_->onEnable(hwnd, enable);
  return wasDisabled;
}

bool WindowSystem::showWindow(HWND hwnd, int command) {
  if (!isWindow(hwnd)) return false;
  const bool wasVisible = hwnd->visible;
  // A minimized window still counts as visible: SW_MINIMIZE sets both flags, and another command
  // clears minimized. The WS_VISIBLE bit is kept in step with the flag.
  hwnd->visible = command != SW_HIDE;
  hwnd->minimized = command == SW_MINIMIZE;
  if (hwnd->visible) hwnd->style |= WS_VISIBLE;
  else hwnd->style &= ~WS_VISIBLE;
  if (observer_) observer_->onShow(hwnd, command);
  return wasVisible;
}

bool WindowSystem::isVisible(HWND hwnd) const { return isWindow(hwnd) && hwnd->visible; }
bool WindowSystem::isMinimized(HWND hwnd) const { return isWindow(hwnd) && hwnd->minimized; }

bool WindowSystem::setForegroundWindow(HWND hwnd) {
  if (!isWindow(hwnd)) return false;
  foreground_ = hwnd;
  hwnd->minimized = false;
  if (observer_) observer_->onForeground(hwnd);
  return true;
}

HWND WindowSystem::foregroundWindow() const { return foreground_; }

intptr_t WindowSystem::userData(HWND hwnd) const { return isWindow(hwnd) ? hwnd->userData : 0; }

void WindowSystem::setUserData(HWND hwnd, intptr_t value) {
  if (isWindow(hwnd)) hwnd->userData = value;
}

// The folded name is the key, so spellings that differ in case share one id and repeated calls
// return it again.
UINT WindowSystem::registerWindowMessage(std::u16string_view name) {
  std::u16string key;
  for (char16_t c : name) key.push_back(foldCase(c));
  auto it = registeredMessages_.find(key);
  if (it != registeredMessages_.end()) return it->second;
  const UINT id = nextRegisteredMessage_++;
  registeredMessages_[key] = id;
  return id;
}

bool WindowSystem::postMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  {
    std::lock_guard lock(mutex_);
    // The serial is drawn under the same lock as the push, so serials rise from front to back of
    // the queue; runPosted relies on that.
    posted_.push_back(Posted{MSG{hwnd, msg, wParam, lParam, clock_.tickCount()}, ++postedSerial_});
  }
  waiter_.wake();
  return true;
}

void WindowSystem::postQuitMessage(int exitCode) {
  postMessage(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0);
}

// On the UI thread this is a plain call that overtakes posted messages. From another thread it
// blocks until the UI thread takes messages, so the caller must not hold a lock that thread needs.
LRESULT WindowSystem::sendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (onUiThread()) {
    if (!isWindow(hwnd)) return 0;
    return hwnd->proc(hwnd, msg, wParam, lParam);
  }
  // The queue holds a pointer to this local object, so the function must not return before done is
  // set.
  SentCall call{MSG{hwnd, msg, wParam, lParam, clock_.tickCount()}};
  std::unique_lock lock(mutex_);
  sent_.push_back(&call);
  lock.unlock();
  waiter_.wake();
  lock.lock();
  // The call may finish before this wait begins; the predicate sees done and returns at once.
  sentDone_.wait(lock, [&] { return call.done; });
  return call.result;
}

void WindowSystem::runSentCalls() {
  while (true) {
    SentCall* call;
    {
      std::lock_guard lock(mutex_);
      if (sent_.empty()) return;
      call = sent_.front();
      sent_.pop_front();
    }
    const LRESULT r = isWindow(call->msg.hwnd)
                          ? call->msg.hwnd->proc(call->msg.hwnd, call->msg.message,
                                                 call->msg.wParam, call->msg.lParam)
                          : 0;
    std::lock_guard lock(mutex_);
    call->result = r;
    // Once done is set and the lock released, the sender may return and its call object vanish, so
    // nothing may touch call after this block. notify_all is needed because waiting senders share
    // one condition variable.
    call->done = true;
    sentDone_.notify_all();
  }
}

bool WindowSystem::takeMessage(MSG* msg) {
  runSentCalls();
  std::lock_guard lock(mutex_);
  while (!posted_.empty()) {
    *msg = posted_.front().msg;
    posted_.pop_front();
    if (msg->message == WM_QUIT) quitCode_ = static_cast<int>(msg->wParam);
    return true;
  }
  const uint32_t now = clock_.tickCount();
  Timer* best = nullptr;
  for (auto& t : timers_) {
    // The signed difference keeps working when the tick count wraps: with due 0xFFFFFFF0 and now
    // 5, the timer is 21 ms late. It needs the two to lie less than 2^31 ms apart.
    if (t.parked || static_cast<int32_t>(now - t.due) < 0) continue;
    if (!best || static_cast<int32_t>(t.due - best->due) < 0 ||
        (t.due == best->due && t.order < best->order)) {
      best = &t;
    }
  }
  if (!best) return false;
  *msg = MSG{best->hwnd, WM_TIMER, best->id, 0, now};
  // Counted from now, not from the old due time, so missed ticks collapse into one. A 100 ms timer
  // due at 1000 and taken at 1350 gives one message and is next due at 1450.
  best->due = now + best->period;
  return true;
}

// Zero means work is waiting, -1 that no running timer sets a limit.
int WindowSystem::nextTimerWaitMs() {
  std::lock_guard lock(mutex_);
  if (!posted_.empty() || !sent_.empty()) return 0;
  const uint32_t now = clock_.tickCount();
  int best = -1;
  for (const auto& t : timers_) {
    if (t.parked) continue;
    const int32_t left = static_cast<int32_t>(t.due - now);
    const int wait = left < 0 ? 0 : left;
    if (best < 0 || wait < best) best = wait;
  }
  return best;
}

// The descriptors (signals, the control socket, the session bus) and the
// poll sources are read on every turn, before a message is taken, not only
// when the queue has run dry: when every message keeps the loop busy for a
// while, what they bring still waits for one message at most.
bool WindowSystem::getMessage(MSG* msg) {
  bool justWaited = false;  // the blocking wait below has read the descriptors
  while (true) {
    const int sourceLimit = waiter_.pollSources();
    if (!justWaited) waiter_.wait(0);
    if (takeMessage(msg)) return msg->message != WM_QUIT;
    int wait = nextTimerWaitMs();
    // A negative value on either side means no limit, otherwise the shorter wait wins: a timer in
    // 40 ms with a source limit of 15 waits 15.
    if (sourceLimit >= 0 && (wait < 0 || sourceLimit < wait)) wait = sourceLimit;
    if (clock_.manual() && wait > 0) wait = -1;  // time moves only when a test says so
    waiter_.wait(wait);
    justWaited = true;
  }
}

// Returns true for WM_QUIT as well, unlike getMessage, so callers must look at the message.
bool WindowSystem::peekMessage(MSG* msg) {
  waiter_.pollSources();
  waiter_.wait(0);
  return takeMessage(msg);
}

LRESULT WindowSystem::dispatchMessage(const MSG& msg) {
  // The window may have been destroyed between taking the message and dispatching it.
  if (!msg.hwnd || !isWindow(msg.hwnd)) return 0;
  return msg.hwnd->proc(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

int WindowSystem::runUntilIdle(bool* quit) { return runWhile([] { return true; }, quit); }

// Handles the messages queued at the time of the call, however long they take, then carries on
// with later work until graceMs has passed since the start. It ends sooner if nothing is ready.
int WindowSystem::runPosted(uint32_t graceMs, bool* quit) {
  uint64_t mark;
  {
    std::lock_guard lock(mutex_);
    mark = postedSerial_;
  }
  const uint32_t start = clock_.tickCount();
  return runWhile(
      [&] {
        std::lock_guard lock(mutex_);
        // With a mark of 7, a front serial of 8 shows that the older messages are gone.
        const bool ownDone = posted_.empty() || posted_.front().serial > mark;
        return !ownDone || clock_.tickCount() - start < graceMs;
      },
      quit);
}

// Counts dispatched messages, leaving out WM_QUIT and dropped ones. *quit is written just when
// WM_QUIT arrives, so the caller must set it to false beforehand.
int WindowSystem::runWhile(const std::function<bool()>& goOn, bool* quit) {
  int n = 0;
  MSG msg;
  while (goOn() && peekMessage(&msg)) {
    if (msg.message == WM_QUIT) {
      if (quit) *quit = true;
      return n;
    }
    if (msg.hwnd && !isWindow(msg.hwnd)) continue;  // dropped: its window is gone
    dispatchMessage(msg);
    ++n;
  }
  return n;
}

// Setting an existing pair of window and id restarts it with the new period, ends parking and
// keeps its place among timers due at the same moment. The wake makes a sleeping loop work out its
// wait again.
uintptr_t WindowSystem::setTimer(HWND hwnd, uintptr_t id, UINT periodMs) {
  {
    std::lock_guard lock(mutex_);
    const uint32_t due = clock_.tickCount() + periodMs;
    bool found = false;
    for (auto& t : timers_) {
      if (t.hwnd == hwnd && t.id == id) {
        t.period = periodMs;
        t.due = due;
        t.parked = false;
        found = true;
      }
    }
    if (!found) timers_.push_back(Timer{hwnd, id, periodMs, due, timerOrder_++});
  }
  waiter_.wake();
  return id;
}

// WM_TIMER is made on demand in takeMessage and not queued, so a killed timer leaves no message
// behind in posted_.
bool WindowSystem::killTimer(HWND hwnd, uintptr_t id) {
  std::lock_guard lock(mutex_);
  const auto before = timers_.size();
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                               [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; }),
                timers_.end());
  return timers_.size() != before;
}

bool WindowSystem::timerRunning(HWND hwnd, uintptr_t id) const { return timerPeriod(hwnd, id) >= 0; }

// The wider signed type holds the full range of periods and leaves -1 for no such timer; a period
// of 0 counts as running.
int64_t WindowSystem::timerPeriod(HWND hwnd, uintptr_t id) const {
  std::lock_guard lock(mutex_);
  for (const auto& t : timers_) {
    if (t.hwnd == hwnd && t.id == id) return t.period;
  }
  return -1;
}

// A parked timer keeps its due time and still counts as running, but neither fires nor shortens
// the loop's wait.
void WindowSystem::parkTimer(HWND hwnd, uintptr_t id) {
  std::lock_guard lock(mutex_);
  for (auto& t : timers_) {
    if (t.hwnd == hwnd && t.id == id) t.parked = true;
  }
}

void WindowSystem::unparkTimer(HWND hwnd, uintptr_t id) {
  bool woke = false;
  {
    std::lock_guard lock(mutex_);
    const uint32_t now = clock_.tickCount();
    for (auto& t : timers_) {
      if (t.hwnd != hwnd || t.id != id || !t.parked) continue;
      t.parked = false;
      woke = true;
      const int32_t late = static_cast<int32_t>(now - t.due);
      if (late > 0 && t.period > 0) {
        // Rounds the missed periods up so that the timer keeps its old rhythm and skips what it
        // missed. With period 100, due 1000 and now 1250, three periods are added and it is due at
        // 1300; at exactly 1200 it is due at once.
        const uint32_t periods = (static_cast<uint32_t>(late) + t.period - 1) / t.period;
        t.due += periods * t.period;
      } else if (late > 0) {
        t.due = now;
      }
    }
  }
  if (woke) waiter_.wake();
}

bool WindowSystem::timerParked(HWND hwnd, uintptr_t id) const {
  std::lock_guard lock(mutex_);
  for (const auto& t : timers_) {
    if (t.hwnd == hwnd && t.id == id) return t.parked;
  }
  return false;
}

// A window procedure that handles WM_CLOSE without passing it here keeps its window open.
LRESULT defWindowProc(HWND hwnd, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_CLOSE) windows().destroyWindow(hwnd);
  return 0;
}

template <>
WindowSystem& fallbackService<WindowSystem>() {
  // The thread that makes the first call becomes the UI thread, since the constructor records it.
  static WindowSystem* const fallback = new WindowSystem(clock(), *new PollWaiter);
  return *fallback;
}

}  // namespace lumo::platform
