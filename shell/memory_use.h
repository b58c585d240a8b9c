// The process's resident memory as the kernel counts it, for the soak loops.
#pragma once

namespace zep {

// Starts counting the peak afresh from what is resident now. False where the kernel
// cannot (the peak then covers the whole run).
bool ResetPeakResident();
// The peak resident memory since the start or the last reset, in MiB; -1 if unknown.
double PeakResidentMiB();

}  // namespace zep
