// The undo list of one run: every service the composition root makes is
// entered here with the step that removes it, and run() removes them in
// reverse order. It runs on every path out of the program: a normal close,
// a failed start-up and an early return all end in run() (the destructor
// runs it too).
//
// A step may own what it removes (capture it in the lambda): the object
// then goes right after its step has run, so a service is uninstalled
// before it is destroyed.
//
// UI thread only.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace lumo {

class Teardown {
 public:
  Teardown() = default;
  ~Teardown() { run(); }
  Teardown(const Teardown&) = delete;
  Teardown& operator=(const Teardown&) = delete;

  // Enters the step that undoes what was just made. `name` says what it is
  // (for a reader of the code and a debugger; nothing is logged).
  void add(std::string name, std::function<void()> undo) {
    steps_.push_back(Step{std::move(name), std::move(undo)});
  }

  // Runs the steps, the last entered first; each runs once.
  void run() {
    while (!steps_.empty()) {
      Step step = std::move(steps_.back());
      steps_.pop_back();
      if (step.undo) step.undo();
    }
  }

 private:
  struct Step {
    std::string name;
    std::function<void()> undo;
  };
  std::vector<Step> steps_;
};

}  // namespace lumo
