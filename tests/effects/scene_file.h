// Writes small .3PX files for the effect tests: glyph objects, carrier objects, cameras.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zep::fxtest {

// Assembles a scene file in memory from the objects and cameras a test describes. Object and
// Camera append finished records to separate buffers and count them; Bytes then joins header,
// counts and buffers, with zero counts for the sections it does not support. Calls of the two
// kinds may therefore be mixed freely, while records of one kind keep their call order. All
// numbers go through U8, so the byte order is low byte first on any machine.
class SceneFile {
public:
    struct Vertex {
        float x, y, z;
    };

    // An object of one part: the triangles of `vertices` (three per triangle), drawn
    // with `shader`. Every coordinate must be the minimum or the maximum of its axis over
    // the part, so that the 16-bit quantisation keeps it exactly.
    SceneFile& Object(const std::string& name, const std::vector<Vertex>& vertices, const std::string& shader,
                      Vertex rest = {0, 0, 0}, const float (&rotation)[4] = kIdentity) {
        objects_++;
        Text(objectBytes_, name);
        U32(objectBytes_, 1);
        // No corner is shared between triangles, so one n serves for both the vertices and the
        // indices written below.
        const uint32_t n = static_cast<uint32_t>(vertices.size());
        U32(objectBytes_, n);
        U32(objectBytes_, n);
        // The box starts from the first vertex, so the list must not be empty.
        Vertex lo = vertices[0], hi = vertices[0];
        for (const Vertex& v : vertices) {
            lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
            hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
        }
        V3(objectBytes_, lo);
        V3(objectBytes_, hi);
        for (const Vertex& v : vertices) {
            // Anything other than the minimum becomes the maximum: x values 0.2 and 3.0 give 0 and
            // 65535, but a 1.0 between them would also give 65535. On a flat axis every value is
            // 0.
            U16(objectBytes_, v.x == lo.x ? 0 : 65535);
            U16(objectBytes_, v.y == lo.y ? 0 : 65535);
            U16(objectBytes_, v.z == lo.z ? 0 : 65535);
        }
        for (uint32_t i = 0; i < n; ++i) {
            objectBytes_.push_back(128);  // about (0, 0, -1): facing a camera looking along +z
            objectBytes_.push_back(0x80 | 64);
        }
        for (uint32_t i = 0; i < n; ++i) U32(objectBytes_, 0xFFFFFFFFu);
        for (float f : {0.0f, 0.0f, 1.0f, 1.0f}) F32(objectBytes_, f);
        for (uint32_t i = 0; i < n; ++i) {
            U16(objectBytes_, 0);
            U16(objectBytes_, 0);
        }
        Text(objectBytes_, shader);
        // The indices are single bytes counting up from 0, so a part may have at most 256
        // vertices; the next index would wrap to 0.
        for (uint32_t i = 0; i < n; ++i) objectBytes_.push_back(static_cast<uint8_t>(i));
        V3(objectBytes_, rest);
        for (float f : rotation) F32(objectBytes_, f);
        V3(objectBytes_, {0, 0, 0});
        for (float f : kIdentity) F32(objectBytes_, f);
        U32(objectBytes_, 0xFFFFFFFFu);  // root
        return *this;
    }

    SceneFile& Camera(const std::string& name, Vertex position, const float (&rotation)[4], float fov) {
        cameras_++;
        V3(cameraBytes_, position);
        for (float f : rotation) F32(cameraBytes_, f);
        F32(cameraBytes_, fov);
        F32(cameraBytes_, 1.0f);
        F32(cameraBytes_, 1000.0f);
        std::string field = name;
        // The name fills a fixed field of 256 bytes, zero padded or cut, unlike object names,
        // which carry their length.
        field.resize(256, '\0');
        cameraBytes_.insert(cameraBytes_.end(), field.begin(), field.end());
        return *this;
    }

    // Leaves the buffers untouched, so it can be called again after more records are added.
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> out;
        U32(out, 6);
        U32(out, objects_);
        out.insert(out.end(), objectBytes_.begin(), objectBytes_.end());
        U32(out, 0);  // lights
        U32(out, cameras_);
        out.insert(out.end(), cameraBytes_.begin(), cameraBytes_.end());
        U32(out, 0);  // key tracks
        U32(out, 0);  // float tracks
        return out;
    }

    // A quaternion with w first: no rotation.
    static constexpr float kIdentity[4] = {1, 0, 0, 0};

private:
    static void U8(std::vector<uint8_t>& b, uint8_t v) { b.push_back(v); }
    static void U16(std::vector<uint8_t>& b, uint16_t v) {
        U8(b, static_cast<uint8_t>(v));
        U8(b, static_cast<uint8_t>(v >> 8));
    }
    static void U32(std::vector<uint8_t>& b, uint32_t v) {
        U16(b, static_cast<uint16_t>(v));
        U16(b, static_cast<uint16_t>(v >> 16));
    }
    static void F32(std::vector<uint8_t>& b, float f) {
        uint32_t u;
        // Copies the bit pattern, so the float takes the same byte order as an integer.
        std::memcpy(&u, &f, 4);
        U32(b, u);
    }
    static void V3(std::vector<uint8_t>& b, Vertex v) {
        F32(b, v.x);
        F32(b, v.y);
        F32(b, v.z);
    }
    static void Text(std::vector<uint8_t>& b, const std::string& s) {
        // The length goes first and no terminator follows.
        U32(b, static_cast<uint32_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
    }

    uint32_t objects_ = 0, cameras_ = 0;
    std::vector<uint8_t> objectBytes_, cameraBytes_;
};

}  // namespace zep::fxtest
