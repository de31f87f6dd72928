/*
 * Keeps a picture of ModemManager's modems and calls, read from the system bus, and tells one call
 * listener and the modem listeners when it changes. The first user opens the bus: the signal
 * matches are made first, then the present objects are read, and from there on the signal handlers
 * update the shared modem and call maps. Messages are handled in process(), which the wait loop
 * reaches through pollEvents() or through the bus watch, so listeners are called from inside it or
 * from inside acquire(). When a modem, the ModemManager service or the bus goes away, the calls
 * still under way are reported as terminated before they are forgotten.
 */
#include "platform/modem/modem_manager_client.h"

#include <poll.h>
#include <time.h>

#include <cerrno>
#include <cstring>

#include "platform/dbus/bus_helpers.h"
#include "platform/dbus/bus_loop.h"
#include "platform/report.h"
#include "platform/text_codec.h"
#include "platform/window_system.h"

namespace lumo::platform {

namespace {

constexpr char kService[] = "org.freedesktop.ModemManager1";
constexpr char kRoot[] = "/org/freedesktop/ModemManager1";
constexpr char kModemInterface[] = "org.freedesktop.ModemManager1.Modem";
constexpr char k3gppInterface[] = "org.freedesktop.ModemManager1.Modem.Modem3gpp";
constexpr char kVoiceInterface[] = "org.freedesktop.ModemManager1.Modem.Voice";
constexpr char kCallInterface[] = "org.freedesktop.ModemManager1.Call";

// The userdata of each handler is the `this` that connect() passes with its matches.
ModemManagerClient* self(void* userdata) { return static_cast<ModemManagerClient*>(userdata); }

void say(const std::string& text) { report(utf8ToUtf16(text)); }

}  // namespace

ModemManagerClient& ModemManagerClient::instance() {
  static ModemManagerClient client;
  return client;
}

// The count rises only after a successful connect, so a failed one is tried again by the next
// caller. True means that the bus is open, not that ModemManager runs: voiceModems() may still be
// empty and fill later.
bool ModemManagerClient::acquire() {
  if (users_ == 0 && !connect()) return false;
  ++users_;
  return true;
}

void ModemManagerClient::release() {
  // The count can be 0 while a user still holds its acquire(), because process() resets it when
  // the bus fails.
  if (users_ == 0) return;
  if (--users_ == 0) disconnect();
}

std::vector<std::string> ModemManagerClient::voiceModems() const {
  std::vector<std::string> out;
  for (const auto& [path, modem] : modems_) {
    if (modem.voice) out.push_back(path);
  }
  return out;
}

bool ModemManagerClient::connect() {
  int r = openSystemBus(&bus_);
  if (r < 0) {
    bus_ = nullptr;
    if (!reportedNoBus_) say("ModemManager: no system bus (" + busErrorText(r) + "); no phone lines");
    reportedNoBus_ = true;
    return false;
  }
  // Matched by path and interface: a sender match on the well-known name
  // would not follow ModemManager when it starts after this program.
  struct Match {
    const char* sender;
    const char* path;
    const char* interface;
    const char* member;
    sd_bus_message_handler_t handler;
  };
  const Match matches[] = {
      {nullptr, kRoot, "org.freedesktop.DBus.ObjectManager", "InterfacesAdded", onInterfacesAdded},
      {nullptr, kRoot, "org.freedesktop.DBus.ObjectManager", "InterfacesRemoved", onInterfacesRemoved},
      {nullptr, nullptr, "org.freedesktop.DBus.Properties", "PropertiesChanged", onPropertiesChanged},
      {nullptr, nullptr, kVoiceInterface, "CallAdded", onCallAdded},
      {nullptr, nullptr, kVoiceInterface, "CallDeleted", onCallDeleted},
      {nullptr, nullptr, kCallInterface, "StateChanged", onCallStateChanged},
      {"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameOwnerChanged",
       onNameOwnerChanged},
  };
  // The matches come before the first read of the objects: a modem or call that appears in between
  // is then queued as a signal and not missed.
  for (const Match& m : matches) {
    sd_bus_slot* slot = nullptr;
    r = sd_bus_match_signal(bus_, &slot, m.sender, m.path, m.interface, m.member, m.handler, this);
    if (r < 0) {
      say("ModemManager: cannot follow its signals (" + busErrorText(r) + "); no phone lines");
      disconnect();
      return false;
    }
    // The slot is kept because dropping its last reference ends the match.
    slots_.push_back(slot);
  }
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  // This asks the bus itself, so ModemManager need not be there to answer. A failed call leaves
  // `has` at 0 and counts as not running; NameOwnerChanged tells of a later start.
  r = sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "NameHasOwner", &error, &reply, "s", kService);
  int has = 0;
  if (r >= 0) sd_bus_message_read(reply, "b", &has);
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  running_ = has != 0;
  if (running_) {
    readManagedObjects();
  } else if (!reportedNotRunning_) {
    say("ModemManager: not running on the system bus; no phone lines");
    reportedNotRunning_ = true;
  }
  rearm();
  windows().waiter().addPollSource(this);
  return true;
}

void ModemManagerClient::disconnect() {
  // A null bus_ marks the closed state, which makes a second call harmless.
  if (!bus_) return;
  windows().waiter().removePollSource(this);
  watch_.stop();
  // The slots go before the bus, since each of them holds a reference to it. The maps are then
  // emptied without a word to the listeners; a caller that wants the calls reported as ended does
  // so first.
  for (sd_bus_slot* s : slots_) sd_bus_slot_unref(s);
  slots_.clear();
  bus_ = sd_bus_flush_close_unref(bus_);
  modems_.clear();
  calls_.clear();
  running_ = false;
}

void ModemManagerClient::readManagedObjects() {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* request = nullptr;
  sd_bus_message* reply = nullptr;
  int r = sd_bus_message_new_method_call(bus_, &request, kService, kRoot, "org.freedesktop.DBus.ObjectManager",
                                         "GetManagedObjects");
  if (r >= 0) r = sd_bus_call(bus_, request, kSystemCallTimeoutUs, &error, &reply);
  if (r < 0) {
    say("ModemManager: cannot list its modems (" + busErrorText(r, &error) + ")");
  } else {
    // Cleared only once a reply is there: when the request fails, the modems known so far stay.
    modems_.clear();
    r = readManagedObjectList(reply, [&](const std::string& path, sd_bus_message* m) { readInterfaces(path, m); });
    if (r < 0) say("ModemManager: its list of modems could not be read (" + busErrorText(r) + ")");
  }
  sd_bus_message_unref(request);
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  // The calls named in the reply are read only now, after parsing, because each needs a blocking
  // bus call of its own.
  addListedCalls();
  modemsChanged();
}

void ModemManagerClient::readInterfaces(const std::string& path, sd_bus_message* m) {
  readInterfaceDicts(m, [&](const std::string& interface, sd_bus_message* dict) {
    if (interface != kModemInterface && interface != k3gppInterface && interface != kVoiceInterface) return false;
    // Reached only for the three modem interfaces, so other objects get no entry. An interface
    // that is added later to a known modem fills in the same entry.
    MmModem& modem = modems_[path];
    if (interface == kVoiceInterface) modem.voice = true;
    readModemProperties(modem, path, interface, dict);
    return true;
  });
}

void ModemManagerClient::readModemProperties(MmModem& modem, const std::string& path,
                                             const std::string& interface, sd_bus_message* m) {
  readPropertyDict(m, [&](const std::string& name, const std::string& sig, sd_bus_message* v) {
    // The signature is checked before the value is read, so a property of an unexpected type is
    // left alone.
    if (interface == kVoiceInterface && name == "Calls" && sig == "ao") {
      if (sd_bus_message_enter_container(v, 'a', "o") < 0) return false;
      const char* call = nullptr;
      while (sd_bus_message_read_basic(v, 'o', &call) > 0) listedCalls_.emplace_back(path, call);
      sd_bus_message_exit_container(v);
      return true;
    }
    if (interface == kModemInterface && name == "SignalQuality" && sig == "(ub)") {
      uint32_t quality = 0;
      int recent = 0;
      if (sd_bus_message_read(v, "(ub)", &quality, &recent) < 0) return false;
      modem.signalQuality = quality;
      return true;
    }
    if (interface == kModemInterface && name == "PowerState") {
      return readVariantValue(v, sig, "u", &modem.powerState);
    }
    if (interface == k3gppInterface && name == "OperatorName") {
      return readVariantString(v, sig, &modem.operatorName);
    }
    return false;
  });
}

// The calls that were under way before this program followed their modem
// are read like calls that have just been added.
void ModemManagerClient::addListedCalls() {
  // Moved into a local because callAdded() runs the listener during the loop. The clear() gives
  // the member a definite state after the move.
  const auto listed = std::move(listedCalls_);
  listedCalls_.clear();
  for (const auto& [modem, call] : listed) {
    if (!calls_.count(call)) callAdded(modem, call);
  }
}

void ModemManagerClient::modemsChanged() {
  // A listener may add or remove listeners: the calls go to a copy.
  const auto listeners = modemsListeners_;
  for (const auto& [key, listener] : listeners) listener();
}

void ModemManagerClient::callAdded(const std::string& modem, const std::string& call) {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  const int r = sd_bus_call_method(bus_, kService, call.c_str(), "org.freedesktop.DBus.Properties", "GetAll",
                                   &error, &reply, "s", kCallInterface);
  // If the read below fails, the call is still recorded with this unknown state;
  // callStateChanged() ignores calls without a record, so later changes would otherwise be lost.
  MmCallEvent e{modem, call, kMmCallUnknown, 0};
  if (r < 0) {
    say("ModemManager: call " + call + " could not be read (" + busErrorText(r, &error) + ")");
  } else {
    readPropertyDict(reply, [&](const std::string& name, const std::string& sig, sd_bus_message* v) {
      if (name == "State") return readVariantValue(v, sig, "i", &e.state);
      if (name == "Direction") return readVariantValue(v, sig, "i", &e.direction);
      return false;
    });
  }
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  // Asked before the assignment, which makes the call known. A call added twice is stored again
  // but announced once.
  const bool known = calls_.count(call) != 0;
  calls_[call] = e;
  // A call that has ended already (they may stay listed) is of no interest.
  if (!known && e.state != kMmCallTerminated && callListener_) callListener_(e);
}

void ModemManagerClient::callStateChanged(const std::string& call, int32_t state) {
  auto it = calls_.find(call);
  if (it == calls_.end()) return;  // not a call of a modem this program follows
  // One change can arrive twice, as StateChanged and as PropertiesChanged. The first stores the
  // new state and tells the listener; the second finds it stored and stops here.
  if (it->second.state == state) return;
  it->second.state = state;
  if (callListener_) callListener_(it->second);
}

// Ends the calls of the modem and then drops it. Callers pass a copy of the path, not the key in
// modems_ that is erased here, and call modemsChanged() themselves.
void ModemManagerClient::modemGone(const std::string& path) {
  for (auto it = calls_.begin(); it != calls_.end();) {
    if (it->second.modem == path) {
      // Copied and erased before the listener runs, so that it no longer finds the call in calls_.
      // A call that had already terminated goes without a second end.
      MmCallEvent ended = it->second;
      it = calls_.erase(it);
      if (ended.state != kMmCallTerminated && callListener_) {
        ended.state = kMmCallTerminated;
        callListener_(ended);
      }
    } else {
      ++it;
    }
  }
  modems_.erase(path);
}

void ModemManagerClient::nameOwnerChanged(bool running) {
  // A start between the match and the NameHasOwner question in connect() is seen by both; the
  // signal then brings nothing new and the objects are not read twice.
  if (running == running_) return;
  running_ = running;
  if (running) {
    say("ModemManager: back on the system bus");
    readManagedObjects();
    return;
  }
  say("ModemManager: left the system bus; no phone lines until it returns");
  // The paths are collected first because modemGone() erases from modems_, which would break a
  // loop over it.
  std::vector<std::string> paths;
  for (const auto& [path, modem] : modems_) paths.push_back(path);
  for (const auto& p : paths) modemGone(p);
  modemsChanged();
}

int ModemManagerClient::onInterfacesAdded(sd_bus_message* m, void* userdata, sd_bus_error*) {
  ModemManagerClient* c = self(userdata);
  const char* path = nullptr;
  if (sd_bus_message_read(m, "o", &path) < 0 || !path) return 0;
  // Reading the path has moved the message on to its interface dictionaries, where
  // readInterfaces() continues.
  c->readInterfaces(path, m);
  c->addListedCalls();
  c->modemsChanged();
  return 0;
}

int ModemManagerClient::onInterfacesRemoved(sd_bus_message* m, void* userdata, sd_bus_error*) {
  ModemManagerClient* c = self(userdata);
  const char* path = nullptr;
  if (sd_bus_message_read(m, "o", &path) < 0 || !path) return 0;
  const std::string p = path;
  const char* interface = nullptr;
  bool modemGone = false;
  if (sd_bus_message_enter_container(m, 'a', "s") >= 0) {
    while (sd_bus_message_read(m, "s", &interface) > 0) {
      if (std::strcmp(interface, kModemInterface) == 0) modemGone = true;
      // Losing only the voice interface keeps the modem but takes it out of voiceModems(). The
      // count() check keeps the [] from creating an entry for an unknown path.
      if (std::strcmp(interface, kVoiceInterface) == 0 && c->modems_.count(p)) c->modems_[p].voice = false;
    }
  }
  if (modemGone) c->modemGone(p);
  c->modemsChanged();
  return 0;
}

int ModemManagerClient::onPropertiesChanged(sd_bus_message* m, void* userdata, sd_bus_error*) {
  ModemManagerClient* c = self(userdata);
  const char* path = sd_bus_message_get_path(m);
  const char* interface = nullptr;
  if (!path || sd_bus_message_read(m, "s", &interface) < 0 || !interface) return 0;
  const std::string iface = interface;
  if (iface == kCallInterface) {
    // -1 stands for a message without a State, which is then not passed on.
    int32_t state = -1;
    readPropertyDict(m, [&](const std::string& name, const std::string& sig, sd_bus_message* v) {
      return name == "State" && readVariantValue(v, sig, "i", &state);
    });
    if (state >= 0) c->callStateChanged(path, state);
    return 0;
  }
  auto it = c->modems_.find(path);
  // The match takes in every object on the bus, so unknown paths are dropped here. Changes of the
  // voice interface are too: calls come and go through CallAdded and CallDeleted.
  if (it == c->modems_.end() || (iface != kModemInterface && iface != k3gppInterface)) return 0;
  c->readModemProperties(it->second, path, iface, m);
  c->modemsChanged();
  return 0;
}

int ModemManagerClient::onCallAdded(sd_bus_message* m, void* userdata, sd_bus_error*) {
  const char* path = nullptr;
  // The signal is sent by the modem object, so its path is the modem and its argument the call.
  const char* modem = sd_bus_message_get_path(m);
  if (!modem || sd_bus_message_read(m, "o", &path) < 0 || !path) return 0;
  self(userdata)->callAdded(modem, path);
  return 0;
}

int ModemManagerClient::onCallDeleted(sd_bus_message* m, void* userdata, sd_bus_error*) {
  ModemManagerClient* c = self(userdata);
  const char* path = nullptr;
  if (sd_bus_message_read(m, "o", &path) < 0 || !path) return 0;
  auto it = c->calls_.find(path);
  if (it == c->calls_.end()) return 0;
  MmCallEvent ended = it->second;
  c->calls_.erase(it);
  // A call usually terminates before it is deleted; its end has then been told already.
  if (ended.state != kMmCallTerminated && c->callListener_) {
    ended.state = kMmCallTerminated;
    c->callListener_(ended);
  }
  return 0;
}

int ModemManagerClient::onCallStateChanged(sd_bus_message* m, void* userdata, sd_bus_error*) {
  const char* path = sd_bus_message_get_path(m);
  int32_t oldState = 0, newState = 0;
  uint32_t reason = 0;
  if (!path || sd_bus_message_read(m, "iiu", &oldState, &newState, &reason) < 0) return 0;
  self(userdata)->callStateChanged(path, newState);
  return 0;
}

int ModemManagerClient::onNameOwnerChanged(sd_bus_message* m, void* userdata, sd_bus_error*) {
  const char* name = nullptr;
  const char* oldOwner = nullptr;
  const char* newOwner = nullptr;
  if (sd_bus_message_read(m, "sss", &name, &oldOwner, &newOwner) < 0 || !name) return 0;
  if (std::strcmp(name, kService) != 0) return 0;
  // An empty new owner means that the name was given up: owners ":1.7" and "" give false, "" and
  // ":1.9" give true.
  self(userdata)->nameOwnerChanged(newOwner && *newOwner);
  return 0;
}

void ModemManagerClient::process() {
  if (!bus_) return;
  int r;
  // sd_bus_process() handles at most one message a call and returns 0 when nothing is left, so
  // this empties the queue.
  while ((r = sd_bus_process(bus_, nullptr)) > 0) {
  }
  if (r < 0) {
    say("ModemManager: the system bus went away (" + busErrorText(r) + "); no phone lines");
    // The ends are reported while the records still exist, since disconnect() drops them silently.
    std::vector<std::string> paths;
    for (const auto& [path, modem] : modems_) paths.push_back(path);
    for (const auto& p : paths) modemGone(p);
    modemsChanged();
    // With the count at 0 the next acquire() connects afresh, and release() calls still due from
    // earlier users do nothing.
    users_ = 0;
    disconnect();
  }
}

void ModemManagerClient::rearm() {
  // Armed again after each round of processing, as the events and the timeout that sd-bus waits
  // for can change with it.
  watch_.rearm(bus_, [this] {
    process();
    rearm();
  });
}

int ModemManagerClient::pollEvents() {
  // Processing comes before the sleep limit: messages already read into sd-bus's own queue no
  // longer show on the socket, so the loop could sleep over them.
  process();
  rearm();
  return busSleepLimitMs(bus_);
}

}  // namespace lumo::platform
