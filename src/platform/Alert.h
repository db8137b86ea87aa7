// The question put to the user when an internal failure happens: quit, or go on regardless.
#pragma once

#include <cstdint>

namespace korvel {

enum class AlertAnswer : int32_t { kFailed = -1, kQuit = 0, kContinue = 1 };

// Shows the text under the title "Runtime Error" on the process's controlling terminal and waits
// for "Quit" (the default) or "Continue". Without a terminal, or when it closes, the alert has
// failed. Callable from any thread; alerts of several threads come one after another.
AlertAnswer RunErrorAlert(const char* text);

}  // namespace korvel
