// Formatted error box with the caption "ERROR".
#pragma once

namespace zep {

constexpr int kShowErrorBufferSize = 4096;

// Formats like printf into a 4096-byte buffer (longer texts are cut at 4095
// characters) and shows it through ReportMessage with the caption "ERROR".
void ShowError(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace zep
