// The modal dialogs and message boxes open now, so a stop request can close them.
#pragma once

// Every modal dialog and message box announces itself to the toolkit's modal hook when it opens
// and when it closes; this keeps the ones open, innermost last. A message box of the desktop
// toolkit runs that toolkit's own loop, which the toolkit's EndModal cannot end: it gets the
// desktop toolkit's "cancel" answer instead.
namespace OpenDialogs {
// Starts keeping track (once, before the first dialog can open).
void Install();
// Closes the innermost open dialog as with Cancel; false when none is open.
bool CloseInnermost();
}  // namespace OpenDialogs
