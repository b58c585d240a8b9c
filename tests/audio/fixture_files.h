// Paths and bytes of the MP3 fixtures encoded at build time.
#pragma once
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zep::testing {

inline std::string FixturePath(const std::string& name) { return std::string(ZEP_AUDIO_FIXTURES) + "/" + name; }

inline std::vector<uint8_t> ReadFixture(const std::string& name) {
    std::ifstream in(FixturePath(name), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace zep::testing
