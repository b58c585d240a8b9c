// Builds .3PX files field by field for the tests (little-endian, no padding).
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace scenetest {

struct Bytes {
    std::vector<uint8_t> b;

    Bytes& U8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    Bytes& U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
    Bytes& U32(uint32_t v) { return U16(uint16_t(v)).U16(uint16_t(v >> 16)); }
    Bytes& S32(int32_t v) { return U32(uint32_t(v)); }
    Bytes& F32(float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return U32(u);
    }
    Bytes& V3(float x, float y, float z) { return F32(x).F32(y).F32(z); }
    Bytes& Q(float w, float x, float y, float z) { return F32(w).F32(x).F32(y).F32(z); }
    Bytes& Raw(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& Text(const std::string& s) { return U32(uint32_t(s.size())).Raw(s); }
    Bytes& Append(const Bytes& o) {
        b.insert(b.end(), o.b.begin(), o.b.end());
        return *this;
    }
};

// A part of `vertices` vertices: positions ramp through the box (0,0,0)-(1,2,3), normals
// point along +z, colours count up, texture coordinates span (0,0)-(1,1); the indices
// are one triangle per three vertices (0,1,2, 1,2,3, ... wrapping).
inline Bytes Part(uint32_t vertices, const std::string& material, uint32_t indexCount = 3) {
    Bytes p;
    p.U32(vertices).U32(indexCount).V3(0, 0, 0).V3(1, 2, 3);
    for (uint32_t i = 0; i < vertices; ++i) {
        const uint16_t q = vertices == 1 ? 0 : uint16_t(65535u * i / (vertices - 1));
        p.U16(q).U16(q).U16(q);
    }
    for (uint32_t i = 0; i < vertices; ++i) p.U8(127).U8(63);  // about (0, 0, 1)
    for (uint32_t i = 0; i < vertices; ++i) p.U32(0xFF000000u + i);
    p.F32(0).F32(0).F32(1).F32(1);
    for (uint32_t i = 0; i < vertices; ++i) p.U16(uint16_t(i * 7)).U16(65535);
    p.Text(material);
    for (uint32_t i = 0; i < indexCount; ++i) {
        const uint32_t k = (i / 3 + i % 3) % vertices;
        if (vertices <= 255)
            p.U8(uint8_t(k));
        else
            p.U16(uint16_t(k));
    }
    return p;
}

// An object block around the given parts.
inline Bytes Object(const std::string& name, const std::vector<Bytes>& parts, int32_t parent = -1,
                    float px = 0, float py = 0, float pz = 0) {
    Bytes o;
    o.Text(name).U32(uint32_t(parts.size()));
    for (const Bytes& p : parts) o.Append(p);
    o.V3(px, py, pz).Q(1, 0, 0, 0).V3(9, 9, 9).Q(0, 1, 0, 0).S32(parent);
    return o;
}

inline Bytes CameraRecord(const std::string& name, float fov = 60, float x = 0, float y = 0, float z = 0) {
    Bytes c;
    c.V3(x, y, z).Q(1, 0, 0, 0).F32(fov).F32(1).F32(1000);
    std::string field = name;
    field.resize(256, '\0');
    return c.Raw(field);
}

inline Bytes PointLight(float x, float y, float z) {
    Bytes l;
    l.U32(1);
    for (int i = 0; i < 12; ++i) l.F32(1);
    l.V3(x, y, z).V3(0, 0, 1).F32(100).F32(1).F32(1).F32(0).F32(0).F32(0).F32(0);
    return l;
}

// version, objects, lights, cameras, then the track section given as raw bytes (counts
// included); an empty track section writes two zero counts.
inline Bytes File(const std::vector<Bytes>& objects, const std::vector<Bytes>& lights = {},
                  const std::vector<Bytes>& cameras = {}, const Bytes& tracks = Bytes().U32(0).U32(0),
                  uint32_t version = 6) {
    Bytes f;
    f.U32(version).U32(uint32_t(objects.size()));
    for (const Bytes& o : objects) f.Append(o);
    f.U32(uint32_t(lights.size()));
    for (const Bytes& l : lights) f.Append(l);
    f.U32(uint32_t(cameras.size()));
    for (const Bytes& c : cameras) f.Append(c);
    return f.Append(tracks);
}

}  // namespace scenetest
