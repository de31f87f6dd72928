// Windows, window classes, the message queue and timers.
//
// There is one UI thread, the one that created the WindowSystem (or last
// called bindToCurrentThread()). Window procedures run only on it. The
// queue is the program's own: postMessage() is safe from any thread and
// wakes the loop through the EventWaiter; input back ends (SDL, evdev),
// mpv's wakeup callback, the signal handler and the control socket all
// arrive as posted messages.
//
// Lifetime: the window system outlives every thread that may post to it.
// Whoever makes one (the composition root, a test) ends those threads, or
// detaches them from it (mpv's wakeup callback goes when the player
// closes), before it is destroyed.
//
// Every turn of getMessage()/peekMessage() first reads the watched
// descriptors and the poll sources (their callbacks run then), so that a
// signal, a control request or a bus call waits for one message at most,
// however busy the queue. Retrieval order: messages sent from other
// threads first, then posted messages in the order posted (WM_QUIT among
// them, in order), then due timers. A timer produces at most one WM_TIMER
// per turn; a late timer is not caught up, its next tick is one period after
// it fired. Period 0 fires on the next turn of the loop.
//
// Timers belong to a window and an id. setTimer() with a pair that runs
// already restarts it with the new period. setTimer()/killTimer() may be
// called from any thread (the power watcher starts and stops timers of the
// main window directly).
//
// Destroyed windows stay allocated, marked dead, until the WindowSystem
// goes away, so a stale handle in a queued message is harmless: such
// messages are dropped.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/event_waiter.h"
#include "platform/service.h"
#include "platform/win_types.h"

namespace lumo::platform {

struct WNDCLASS {
  std::u16string className;
  WNDPROC proc = nullptr;
  UINT style = 0;
};

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;

// Told about window-state changes that a display back end must mirror
// (bring its window to the front, minimise it). Called on the UI thread.
class WindowObserver {
 public:
  virtual ~WindowObserver() = default;
  virtual void onShow(HWND, int /*command*/) {}
  virtual void onForeground(HWND) {}
  virtual void onEnable(HWND, bool) {}
};

class WindowSystem {
 public:
  WindowSystem(Clock& clock, EventWaiter& waiter);
  ~WindowSystem();
  WindowSystem(const WindowSystem&) = delete;
  WindowSystem& operator=(const WindowSystem&) = delete;

  void bindToCurrentThread();
  bool onUiThread() const;
  Clock& clock() { return clock_; }
  EventWaiter& waiter() { return waiter_; }

  // Classes. registerClass fails (false) when the name is taken.
  [[nodiscard]] bool registerClass(const WNDCLASS& wc);
  bool unregisterClass(std::u16string_view name);
  bool classRegistered(std::u16string_view name) const;

  // Creates a window and sends it WM_CREATE (lParam = createParam) before
  // returning. A procedure that answers WM_CREATE with -1 fails creation.
  [[nodiscard]] HWND createWindow(std::u16string_view className, std::u16string_view title, DWORD style, int x,
                    int y, int width, int height, HWND parent, void* createParam = nullptr);
  // Sends WM_DESTROY, kills the window's timers and drops its queued messages.
  bool destroyWindow(HWND hwnd);
  bool isWindow(HWND hwnd) const;
  // By class and/or title; a null view matches any. Only live top-level windows.
  HWND findWindow(const char16_t* className, const char16_t* title) const;

  std::u16string windowText(HWND hwnd) const;
  bool setWindowText(HWND hwnd, std::u16string_view text);
  std::u16string className(HWND hwnd) const;
  DWORD style(HWND hwnd) const;
  bool enableWindow(HWND hwnd, bool enable);
  bool showWindow(HWND hwnd, int command);
  bool isVisible(HWND hwnd) const;
  bool isMinimized(HWND hwnd) const;
  bool setForegroundWindow(HWND hwnd);
  HWND foregroundWindow() const;  // any thread
  intptr_t userData(HWND hwnd) const;
  void setUserData(HWND hwnd, intptr_t value);
  void setObserver(WindowObserver* observer) { observer_ = observer; }

  // Registered messages: the same name gives the same number (0xC000…).
  UINT registerWindowMessage(std::u16string_view name);

  // Queue.
  bool postMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);  // any thread
  // On the UI thread calls the procedure directly. From another thread it
  // queues the call ahead of posted messages and waits for the result.
  LRESULT sendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void postQuitMessage(int exitCode);  // any thread
  // Blocks until a message is available; false when it is WM_QUIT.
  [[nodiscard]] bool getMessage(MSG* msg);
  // Does not block; false when nothing is available.
  [[nodiscard]] bool peekMessage(MSG* msg);
  LRESULT dispatchMessage(const MSG& msg);
  // Dispatches everything available now, without blocking (tests, manual
  // clock). Returns the number dispatched; stops at WM_QUIT (and sets
  // *quit when given).
  int runUntilIdle(bool* quit = nullptr);
  // The same for someone who has just posted messages and wants them
  // handled (the test input): dispatches until every message posted before
  // the call has been dispatched, then goes on until nothing more is
  // available or graceMs have passed on the clock since the call. A queue
  // that never runs dry (every message keeping the loop busy) therefore
  // cannot hold the caller.
  int runPosted(uint32_t graceMs, bool* quit = nullptr);
  int quitCode() const { return quitCode_; }

  // Timers.
  uintptr_t setTimer(HWND hwnd, uintptr_t id, UINT periodMs);
  bool killTimer(HWND hwnd, uintptr_t id);
  bool timerRunning(HWND hwnd, uintptr_t id) const;
  // Period of a running timer, or -1.
  int64_t timerPeriod(HWND hwnd, uintptr_t id) const;
  // A parked timer stays set (timerRunning() is true, setTimer() and
  // killTimer() work as ever) and keeps its schedule, but gives no WM_TIMER
  // and does not limit the loop's sleep. Unparking it makes its next tick
  // the first moment of that schedule that is not past: a timer that never
  // rests would have ticked then too. Both do nothing for a timer that is
  // not set. Any thread.
  void parkTimer(HWND hwnd, uintptr_t id);
  void unparkTimer(HWND hwnd, uintptr_t id);
  bool timerParked(HWND hwnd, uintptr_t id) const;

 private:
  struct Timer {
    HWND hwnd;
    uintptr_t id;
    UINT period;
    uint32_t due;
    uint64_t order;
    bool parked = false;
  };
  struct SentCall {
    MSG msg;
    LRESULT result = 0;
    bool done = false;
  };
  struct Posted {
    MSG msg;
    uint64_t serial;  // 1, 2, … in the order posted
  };
  bool takeMessage(MSG* msg);          // with the mutex not held
  int runWhile(const std::function<bool()>& goOn, bool* quit);
  int nextTimerWaitMs();               // -1 when no timer runs
  void runSentCalls();
  static bool liveWindow(const WindowObject* w);

  Clock& clock_;
  EventWaiter& waiter_;
  std::thread::id uiThread_;
  WindowObserver* observer_ = nullptr;

  std::vector<std::unique_ptr<WindowObject>> windows_;  // UI thread only
  std::vector<WNDCLASS> classes_;                       // UI thread only
  std::map<std::u16string, UINT> registeredMessages_;
  UINT nextRegisteredMessage_ = 0xC000;
  std::atomic<HWND> foreground_{nullptr};  // written on the UI thread, read by any

  mutable std::mutex mutex_;  // guards everything below
  std::condition_variable sentDone_;
  std::deque<Posted> posted_;
  uint64_t postedSerial_ = 0;  // serial of the last message posted
  std::deque<SentCall*> sent_;
  std::vector<Timer> timers_;
  uint64_t timerOrder_ = 0;
  int quitCode_ = 0;
};

LRESULT defWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The process-wide window system. The program's own is created and
// installed by the composition root (app/), and it outlives every thread
// that may post to it: mpv's threads, the power watcher and the signal
// handler all end (or are detached from it) before it goes. The fallback,
// for tests that install none, is made on first use with the process clock
// and a PollWaiter and is never destroyed.
template <>
WindowSystem& fallbackService<WindowSystem>();
inline WindowSystem& windows() { return Service<WindowSystem>::get(); }

// The platform's calls, as the program's code uses them.
inline bool PostMessage(HWND h, UINT m, WPARAM w, LPARAM l) { return windows().postMessage(h, m, w, l); }
inline LRESULT SendMessage(HWND h, UINT m, WPARAM w, LPARAM l) { return windows().sendMessage(h, m, w, l); }
inline void PostQuitMessage(int code) { windows().postQuitMessage(code); }
inline HWND FindWindow(const char16_t* cls, const char16_t* title) { return windows().findWindow(cls, title); }
inline uintptr_t SetTimer(HWND h, uintptr_t id, UINT ms) { return windows().setTimer(h, id, ms); }
inline bool KillTimer(HWND h, uintptr_t id) { return windows().killTimer(h, id); }
inline LRESULT DefWindowProc(HWND h, UINT m, WPARAM w, LPARAM l) { return defWindowProc(h, m, w, l); }

}  // namespace lumo::platform
