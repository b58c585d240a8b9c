// Writing .3PX scene files (version 6) from plain records.
#include "tools/make3px/px_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zep::make3px {

namespace {

// Serialises a scene into a byte vector, low byte first, after checking all of it. WritePx runs
// Check, then writes objects, lights, cameras, key tracks and float tracks, each section led by
// its count. Out appends to the caller's vector through a reference, so every helper writes to the
// same stream and the order of calls is the file layout. WritePart tests nothing itself: it relies
// on Check for equal array sizes, finite values and indices in range.
struct Out {
    std::vector<uint8_t>& b;
    void U8(uint8_t v) { b.push_back(v); }
    void U16(uint16_t v) {
        // Shifting makes the order independent of the machine: 0x1234 is written as 0x34, 0x12.
        U8(uint8_t(v));
        U8(uint8_t(v >> 8));
    }
    void U32(uint32_t v) {
        U16(uint16_t(v));
        U16(uint16_t(v >> 16));
    }
    void S32(int32_t v) { U32(uint32_t(v)); }
    void F32(float f) {
        uint32_t u;
        // Copies the float's bits unchanged, so U32 can write them in the same byte order as
        // integers.
        std::memcpy(&u, &f, 4);
        U32(u);
    }
    void V3(const Vec3& v) {
        F32(v.x);
        F32(v.y);
        F32(v.z);
    }
    void Q(const Quat& q) {
        // The scalar part w goes first, ahead of x, y and z.
        F32(q.w);
        F32(q.x);
        F32(q.y);
        F32(q.z);
    }
    // Writes neither length nor terminator; the caller supplies a length or pads the field.
    void Raw(const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }
};

// Maps lo..hi onto 0..65535 and rounds to the nearest step: x = 0.5 in 0..2 gives 0.25 * 65535 =
// 16383.75, stored as 16384.
uint16_t Quantise(float x, float lo, float hi) {
    // A flat range, as in a mesh lying in one plane, would divide by zero; every value then
    // becomes 0.
    if (!(hi > lo)) return 0;
    const float q = std::round((x - lo) / (hi - lo) * 65535.0f);
    // Converting a float outside the range of uint16_t is undefined, so the value is clamped
    // before the cast.
    return uint16_t(std::clamp(q, 0.0f, 65535.0f));
}

bool Finite(float f) { return std::isfinite(f); }
bool Finite(const Vec3& v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }
bool Finite(const Quat& q) { return Finite(q.w) && Finite(q.x) && Finite(q.y) && Finite(q.z); }
template <typename T>
bool AllFinite(const std::vector<T>& values) {
    return std::all_of(values.begin(), values.end(), [](const T& v) { return Finite(v); });
}

// Returns an empty string for a good part, otherwise a message for the user. The size tests come
// before the index test, which compares against the vertex count.
std::string CheckPart(const PxObject& o, size_t index, const PxPart& p) {
    const std::string where = "object \"" + o.name + "\" part " + std::to_string(index);
    const size_t v = p.positions.size();
    if (v == 0) return where + " has no vertices";
    if (v > kMaxPartVertices)
        return where + " has " + std::to_string(v) + " vertices; a part holds at most 65535 (split the mesh)";
    // WritePart reads u and v with the count of positions, so a shorter array would be read past
    // its end.
    if (p.normals.size() != v || p.colours.size() != v || p.u.size() != v || p.v.size() != v)
        return where + " has vertex arrays of different sizes";
    if (p.indices.empty() || p.indices.size() % 3 != 0) return where + " has no whole triangles";
    // Infinite or NaN coordinates have no quantisation box.
    if (!AllFinite(p.positions)) return where + " has a vertex position that is not a finite number";
    if (!AllFinite(p.normals) || !AllFinite(p.u) || !AllFinite(p.v))
        return where + " has a normal or texture coordinate that is not a finite number";
    // With at most 65535 vertices, an index that passes is at most 65534 and fits the two bytes
    // WritePart may use.
    for (uint32_t i : p.indices)
        if (i >= v) return where + " has an index beyond its vertices";
    if (p.material.size() > kMaxMaterialName)
        return where + " has a material name of " + std::to_string(p.material.size()) + " bytes; at most 127 fit";
    return "";
}

std::string Check(const PxScene& s) {
    const int32_t objects = int32_t(s.objects.size());
    for (const PxObject& o : s.objects) {
        if (o.name.empty()) return "an object has no name";
        if (o.parts.empty()) return "object \"" + o.name + "\" has no parts";
        // -1 means no parent. A parent may stand later in the list than its child, since the test
        // is against the whole count.
        if (o.parent < -1 || o.parent >= objects) return "object \"" + o.name + "\" has a parent outside the scene";
        if (!Finite(o.position) || !Finite(o.rotation))
            return "object \"" + o.name + "\" has a placement that is not a finite number";
        for (size_t i = 0; i < o.parts.size(); ++i) {
            const std::string e = CheckPart(o, i, o.parts[i]);
            if (!e.empty()) return e;
        }
    }
    for (const PxCamera& c : s.cameras) {
        // Names are stored in a field of 256 bytes, so 255 leaves room for a closing zero.
        if (c.name.size() > kMaxCameraName)
            return "camera \"" + c.name.substr(0, 32) + "...\" has a name longer than 255 bytes";
        if (!Finite(c.position) || !Finite(c.rotation) || !Finite(c.fieldOfView) || !Finite(c.nearPlane) ||
            !Finite(c.farPlane))
            return "camera \"" + c.name + "\" has a placement or lens that is not a finite number";
    }
    for (size_t i = 0; i < s.lights.size(); ++i)
        if (!Finite(s.lights[i].position) || !Finite(s.lights[i].direction))
            return "light " + std::to_string(i) + " has a position or direction that is not a finite number";
    for (const PxKeyTrack& t : s.tracks) {
        if (t.keys.size() < 2) return "a key track needs at least two keys";
        for (const PxKey& k : t.keys)
            if (!Finite(k.position) || !Finite(k.rotation)) {
                // The track's name is worked out only for the message. Its binding has not been
                // checked yet at this point, so each index is tested before it is used.
                std::string track = "an unbound key track";
                if (t.targetKind == kTargetObject && t.targetIndex >= 0 && size_t(t.targetIndex) < s.objects.size())
                    track = "the key track of object \"" + s.objects[size_t(t.targetIndex)].name + "\"";
                if (t.targetKind == kTargetCamera && t.targetIndex >= 0 && size_t(t.targetIndex) < s.cameras.size())
                    track = "the key track of camera \"" + s.cameras[size_t(t.targetIndex)].name + "\"";
                if (t.targetKind == kTargetLight) track = "the key track of light " + std::to_string(t.targetIndex);
                return track + " has a key that is not a finite number";
            }
        const size_t table = t.targetKind == kTargetObject  ? s.objects.size()
                             : t.targetKind == kTargetLight ? s.lights.size()
                                                            : s.cameras.size();
        // -1 marks an unbound track and is accepted. Kinds above kTargetCamera skip this test, so
        // the table size chosen for them above has no effect.
        if (t.targetKind <= kTargetCamera && t.targetIndex != -1 && (t.targetIndex < 0 || size_t(t.targetIndex) >= table))
            return "a key track is bound outside its table";
    }
    for (const PxFloatTrack& t : s.floatTracks) {
        if (t.values.empty()) return "a float track needs at least one value";
        if (!AllFinite(t.values)) return "a float track has a value that is not a finite number";
        if (t.camera < -1 || t.camera >= int32_t(s.cameras.size())) return "a float track is bound to a missing camera";
    }
    return "";
}

// Writes the vertex and index counts, the position box, positions, normals, colours, the texture
// coordinate range and values, the material name, and last the indices. Each range stands ahead of
// the values quantised against it.
void WritePart(Out& out, const PxPart& p) {
    const size_t n = p.positions.size();
    Bounds box = kEmptyBounds;
    for (const Vec3& v : p.positions) BoundsExtend(box, v);
    // The limits start inside out so that the first vertex sets both. Check guarantees at least
    // one vertex, so no infinity is written.
    float uMin = kBoundsInfinity, vMin = kBoundsInfinity, uMax = -kBoundsInfinity, vMax = -kBoundsInfinity;
    for (size_t i = 0; i < n; ++i) {
        uMin = std::min(uMin, p.u[i]);
        uMax = std::max(uMax, p.u[i]);
        vMin = std::min(vMin, p.v[i]);
        vMax = std::max(vMax, p.v[i]);
    }
    out.U32(uint32_t(n));
    out.U32(uint32_t(p.indices.size()));
    out.V3(box.min);
    out.V3(box.max);
    for (const Vec3& v : p.positions) {
        out.U16(Quantise(v.x, box.min.x, box.max.x));
        out.U16(Quantise(v.y, box.min.y, box.max.y));
        out.U16(Quantise(v.z, box.min.z, box.max.z));
    }
    for (const Vec3& nv : p.normals) {
        uint8_t b0, b1;
        PackNormal(nv, b0, b1);
        out.U8(b0);
        out.U8(b1);
    }
    for (uint32_t c : p.colours) out.U32(c);
    out.F32(uMin);
    out.F32(vMin);
    out.F32(uMax);
    out.F32(vMax);
    for (size_t i = 0; i < n; ++i) {
        out.U16(Quantise(p.u[i], uMin, uMax));
        out.U16(Quantise(p.v[i], vMin, vMax));
    }
    out.U32(uint32_t(p.material.size()));
    out.Raw(p.material);
    for (uint32_t i : p.indices) {
        // The vertex count, not the largest index, picks the width: 255 vertices use one byte per
        // index, 256 use two. No flag records the choice, so a reader must derive it from the
        // count written first.
        if (n <= 255)
            out.U8(uint8_t(i));
        else
            out.U16(uint16_t(i));
    }
}

}  // namespace

// Packs a direction into two bytes: eight bits of x in b0, seven bits of y in b1, and the sign of
// z in the top bit of b1. The size of z is not stored, as it follows from x and y at unit length.
void PackNormal(const Vec3& nIn, uint8_t& b0, uint8_t& b1) {
    Vec3 n = nIn;
    Normalize(n);
    const uint8_t sign = n.z < 0.0f ? 0x80 : 0;
    // Maps -1..1 onto 0..255: x = 1 gives 2 * 127.5 = 255 and x = -1 gives 0. The next line does
    // the same for y over 0..127.
    const int cx = int(std::lround((std::clamp(n.x, -1.0f, 1.0f) + 1.0f) * 127.5f));
    const int cy = int(std::lround((std::clamp(n.y, -1.0f, 1.0f) + 1.0f) * 63.5f));
    // y has only 7 bits: near y = +-1 the nearest pair inside the unit disc is ~10 degrees
    // off. The reader clamps a negative radicand to 0, so a pair just outside the disc
    // (from rounding, never more) decodes onto the equator almost exactly; pick the
    // neighbour that decodes closest to the normal.
    float best = -2.0f;
    // Plain rounding is the fallback if no neighbour is accepted. The dot product of two unit
    // vectors is about -1 at the lowest, so the first accepted neighbour beats the starting -2.
    int bx = std::clamp(cx, 0, 255), by = std::clamp(cy, 0, 127);
    for (int qx = cx - 1; qx <= cx + 1; ++qx)
        for (int qy = cy - 1; qy <= cy + 1; ++qy) {
            if (qx < 0 || qx > 255 || qy < 0 || qy > 127) continue;
            // The factors are 2/255 and 2/127, which undo the scaling above, so each candidate is
            // judged by the direction it decodes to.
            const float dx = float(qx) * 0.007843138f - 1.0f, dy = float(qy) * 0.015748031f - 1.0f;
            const float r = 1.0f - dx * dx - dy * dy;
            if (r < -0.02f) continue;
            Vec3 d = {dx, dy, (sign ? -1.0f : 1.0f) * std::sqrt(std::max(r, 0.0f))};
            Normalize(d);
            const float dot = d.x * n.x + d.y * n.y + d.z * n.z;
            if (dot > best) {
                best = dot;
                bx = qx;
                by = qy;
            }
        }
    b0 = uint8_t(bx);
    // The clamped y is at most 127, which leaves the top bit free for the sign.
    b1 = uint8_t(by | sign);
}

std::string WritePx(const PxScene& s, std::vector<uint8_t>& bytes) {
    bytes.clear();
    // The whole scene is checked before the first byte is written, so on an error the vector is
    // left empty.
    const std::string error = Check(s);
    if (!error.empty()) return error;
    Out out{bytes};
    out.U32(6);
    out.U32(uint32_t(s.objects.size()));
    for (const PxObject& o : s.objects) {
        out.U32(uint32_t(o.name.size()));
        out.Raw(o.name);
        out.U32(uint32_t(o.parts.size()));
        for (const PxPart& p : o.parts) WritePart(out, p);
        out.V3(o.position);
        out.Q(o.rotation);
        out.V3(o.position);  // the second pose: kept by the reader, used by nothing
        out.Q(o.rotation);
        out.S32(o.parent);
    }
    out.U32(uint32_t(s.lights.size()));
    for (const PxLight& l : s.lights) {
        out.U32(l.type);
        for (float f : l.diffuse) out.F32(f);
        for (float f : l.specular) out.F32(f);
        for (float f : l.ambient) out.F32(f);
        out.V3(l.position);
        out.V3(l.direction);
        // The order in this list is the order in the file.
        for (float f : {l.range, l.falloff, l.attenuation0, l.attenuation1, l.attenuation2, l.theta, l.phi})
            out.F32(f);
    }
    out.U32(uint32_t(s.cameras.size()));
    for (const PxCamera& c : s.cameras) {
        out.V3(c.position);
        out.Q(c.rotation);
        out.F32(c.fieldOfView);
        out.F32(c.nearPlane);
        out.F32(c.farPlane);
        std::string field = c.name;
        // Fills the name up to 256 bytes with zeros. Check has limited it to 255, so nothing is
        // cut off and the last byte is zero.
        field.resize(256, '\0');
        out.Raw(field);
    }
    out.U32(uint32_t(s.tracks.size()));
    for (const PxKeyTrack& t : s.tracks) {
        out.U32(uint32_t(t.keys.size()));
        out.F32(t.keysPerSecond);
        for (const PxKey& k : t.keys) {
            out.V3(k.position);
            out.Q(k.rotation);
        }
    }
    // The bindings follow in a second pass, after the keys of all tracks. They carry no count or
    // number of their own: the first binding belongs to the first track, so both loops must keep
    // the same order.
    for (const PxKeyTrack& t : s.tracks) {
        out.U32(t.targetKind);
        out.S32(t.targetIndex);
    }
    out.U32(uint32_t(s.floatTracks.size()));
    for (const PxFloatTrack& t : s.floatTracks) {
        out.U32(uint32_t(t.values.size()));
        // The rate is an integer here, while key tracks store theirs as a float.
        out.U32(t.keysPerSecond);
        for (float v : t.values) out.F32(v);
    }
    for (const PxFloatTrack& t : s.floatTracks) {
        // Float tracks bind only to cameras, so the kind is constant; it is still written to give
        // these records the same two fields as the key track bindings.
        out.U32(kTargetCamera);
        out.S32(t.camera);
    }
    return "";
}

}  // namespace zep::make3px
