// Puts every effect back as it was constructed, so that each fuzz input starts clean.
#pragma once

namespace zep::fuzz {

// Empties the active list, shuts every effect and rebuilds it in place as newly
// constructed (same name, same place in the effect list), then resets the process-wide
// state the effects keep (the post filter's fade, the blur's first clear, the metaball
// field, the C library's random sequence). Call it while the managers the effects release
// their resources to are still up. An effect of a kind it does not know ends the process.
void RenewEffects();

}  // namespace zep::fuzz
