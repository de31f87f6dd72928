/*
 * Repeats a test's condition with 20 ms sleeps between tries; only the sleeps count as waiting.
 */
#pragma once

#include <unistd.h>

namespace lumo::test {

template <typename Cond>
bool eventually(Cond cond, int timeoutMs) {
  for (int waited = 0; waited <= timeoutMs; waited += 20) {
    if (cond()) return true;
    ::usleep(20 * 1000);
  }
  // One last try after the final sleep, so a condition met during it still counts.
  return cond();
}

}  // namespace lumo::test
