#pragma once

namespace SafeMove {

// Runs the hook set by set_copy_finished_hook, if any; the platforms' moves call it once the
// copy across volumes is complete.
void run_copy_finished_hook();

}  // namespace SafeMove
