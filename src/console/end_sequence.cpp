/*
 * Closes a run on the screen: the prompt with its tone, a polling wait for a key, then a cleared
 * screen with the farewell.
 */
#include "console/end_sequence.h"

#include "common/colours.h"

namespace hillcast {
namespace {

constexpr int kWaitStepMs = 10;

}  // namespace

void RunEndSequence(Console& console) {
  console.SetForeground(kLightRed);
  console.MoveTo(40, 22);
  console.Write("Ready! Press any key to exit.");
  console.Present();
  console.Tone(500, 200);
  for (;;) {
    // Looked up before the break check, so a break noticed during this very call still wins over
    // the key.
    const bool key_waiting = console.KeyWaiting();
    console.CheckBreak();  // a Ctrl+C that came with the key ends with 255
    if (key_waiting) break;
    console.Wait(kWaitStepMs);
  }
  console.SetForeground(kLightGrey);
  console.SetBackground(kBlack);
  console.Clear();
  console.Write("Thanx for using HILLCAST. ");
  console.SetForeground(kLightGrey + kBlink);
  console.Write("Goodbye...");
  console.WriteLineEnd();
  console.SetForeground(kLightGrey);
  console.Present();
}

}  // namespace hillcast
