// The error record and the critical-error handler.
#include "textui/textui_error.h"

#include "host/dos/dos_error.h"
#include "textui/textui_service.h"

ErrorRecord the_error_record{};

namespace {

ServiceSlot<ErrorHandler> handler_slot;
// This state lies outside the class, so all ErrorHandler objects share one hook.
bool handler_installed = false;
bool handler_constructed = false;
DosCriticalHook saved_hook = nullptr;

// Runs inside the failing DOS call: records the error and lets the call
// fail back to the program; no prompt, no DOS call.
DosCriticalAnswer on_critical_error(const DosCriticalError& error) {
  const int16_t low = dos_critical_low_code(error.code);
  // The low code fills both code and locus. An error already recorded is overwritten.
  the_error_record = ErrorRecord{1, low, ERROR_CLASS_CRITICAL, low, 0};
  return DOSCRIT_FAIL;
}

}  // namespace

ErrorHandler& the_error_handler = handler_slot.object();

ErrorHandler::ErrorHandler() {
  if (handler_constructed) return;
  handler_constructed = true;
  install();
}

ErrorHandler::~ErrorHandler() {
  remove();
  handler_constructed = false;
}

void ErrorHandler::setError(int16_t code, int16_t locus, int16_t origin) {
  the_error_record = ErrorRecord{1, code, ERROR_CLASS_LIBRARY, locus, origin};
}

void ErrorHandler::clearError() { the_error_record = ErrorRecord{}; }

int16_t ErrorHandler::errorPending() {
  // A recorded error is returned before DOS is asked, so DOS's own code cannot replace it. It
  // stays pending until clearError or a newer error.
  if (the_error_record.pending) return the_error_record.pending;
  const DosExtendedError dos = dos_last_error();
  if (dos.code == 0) return 0;
  the_error_record = ErrorRecord{1, static_cast<int16_t>(dos.code), dos.error_class, dos.action,
                                 dos.locus};
  return 1;
}

void ErrorHandler::install() {
  // A second install would save on_critical_error itself as the old hook, and remove would then
  // put that back instead of the hook that was there before.
  if (handler_installed) return;
  saved_hook = dos_set_critical_hook(on_critical_error);
  handler_installed = true;
}

void ErrorHandler::remove() {
  // Without an install there is no saved hook to restore, so a repeated remove does nothing.
  if (!handler_installed) return;
  dos_set_critical_hook(saved_hook);
  saved_hook = nullptr;
  handler_installed = false;
}

bool ErrorHandler::installed() const { return handler_installed; }

void init_the_error_handler() { handler_slot.build(); }
void exit_the_error_handler() { handler_slot.destroy(); }
