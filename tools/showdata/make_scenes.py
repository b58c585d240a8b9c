#!/usr/bin/env python3
"""Writes the show's scenes as glTF 2.0 files (Y up, metres), which make3px converts.

Each scene has named cameras (camera cuts), a point light, animated nodes, materials
named after the shaders that draw them, and hidden helper objects (names starting with
"*") that carry the 3D texts. Usage: make_scenes.py OUTPUT_DIR
"""
import base64
import json
import math
import os
import random
import struct
import sys


class Gltf:
    def __init__(self):
        self.buffer = bytearray()
        self.doc = {"asset": {"version": "2.0", "generator": "zep01 make_scenes"},
                    "scene": 0, "scenes": [{"nodes": []}], "nodes": [], "meshes": [], "materials": [],
                    "accessors": [], "bufferViews": [], "cameras": [], "animations": [],
                    "extensionsUsed": ["KHR_lights_punctual"],
                    "extensions": {"KHR_lights_punctual": {"lights": []}}}
        self.material_index = {}

    def _view(self, data, target=None):
        while len(self.buffer) % 4:
            self.buffer.append(0)
        view = {"buffer": 0, "byteOffset": len(self.buffer), "byteLength": len(data)}
        if target:
            view["target"] = target
        self.buffer += data
        self.doc["bufferViews"].append(view)
        return len(self.doc["bufferViews"]) - 1

    def accessor(self, values, kind, component=5126, target=None, minmax=False):
        width = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4}[kind]
        fmt = {5126: 'f', 5123: 'H'}[component]
        flat = [c for v in values for c in (v if isinstance(v, (tuple, list)) else (v,))]
        data = struct.pack('<%d%s' % (len(flat), fmt), *flat)
        acc = {"bufferView": self._view(data, target), "componentType": component,
               "count": len(values), "type": kind}
        if minmax:
            cols = [flat[i::width] for i in range(width)]
            acc["min"] = [min(c) for c in cols]
            acc["max"] = [max(c) for c in cols]
        self.doc["accessors"].append(acc)
        return len(self.doc["accessors"]) - 1

    def material(self, name):
        if name not in self.material_index:
            self.doc["materials"].append({"name": name, "pbrMetallicRoughness": {"baseColorFactor": [1, 1, 1, 1]}})
            self.material_index[name] = len(self.doc["materials"]) - 1
        return self.material_index[name]

    def mesh(self, name, parts):
        """parts: list of (material, positions, normals, uvs, colours, indices)."""
        prims = []
        for material, pos, nrm, uv, col, idx in parts:
            attrs = {"POSITION": self.accessor(pos, "VEC3", target=34962, minmax=True),
                     "NORMAL": self.accessor(nrm, "VEC3", target=34962),
                     "TEXCOORD_0": self.accessor(uv, "VEC2", target=34962),
                     "COLOR_0": self.accessor(col, "VEC4", target=34962)}
            prims.append({"attributes": attrs, "indices": self.accessor(idx, "SCALAR", 5123, target=34963),
                          "material": self.material(material)})
        self.doc["meshes"].append({"name": name, "primitives": prims})
        return len(self.doc["meshes"]) - 1

    def node(self, name, parent=None, **fields):
        node = {"name": name}
        node.update({k: v for k, v in fields.items() if v is not None})
        self.doc["nodes"].append(node)
        index = len(self.doc["nodes"]) - 1
        if parent is None:
            self.doc["scenes"][0]["nodes"].append(index)
        else:
            self.doc["nodes"][parent].setdefault("children", []).append(index)
        return index

    def camera(self, name, yfov_degrees, znear=0.5, zfar=2000.0):
        self.doc["cameras"].append({"name": name, "type": "perspective", "perspective": {
            "yfov": math.radians(yfov_degrees), "aspectRatio": 4 / 3, "znear": znear, "zfar": zfar}})
        return len(self.doc["cameras"]) - 1

    def light(self, name, colour, intensity, light_range=None):
        light = {"name": name, "type": "point", "color": colour, "intensity": intensity}
        if light_range:
            light["range"] = light_range
        self.doc["extensions"]["KHR_lights_punctual"]["lights"].append(light)
        return len(self.doc["extensions"]["KHR_lights_punctual"]["lights"]) - 1

    def animate(self, name, node, times, translations=None, rotations=None):
        """Adds channels to the scene's one animation (converters resample one at a time)."""
        if not self.doc["animations"]:
            self.doc["animations"].append({"name": "SHOW", "samplers": [], "channels": []})
        anim = self.doc["animations"][0]
        t = self.accessor(times, "SCALAR", minmax=True)
        for path, values, kind in (("translation", translations, "VEC3"), ("rotation", rotations, "VEC4")):
            if values is None:
                continue
            anim["samplers"].append({"input": t, "output": self.accessor(values, kind), "interpolation": "LINEAR"})
            anim["channels"].append({"sampler": len(anim["samplers"]) - 1, "target": {"node": node, "path": path}})

    def save(self, path):
        self.doc["buffers"] = [{"byteLength": len(self.buffer), "uri": "data:application/octet-stream;base64," +
                                base64.b64encode(bytes(self.buffer)).decode()}]
        if not self.doc["animations"]:
            del self.doc["animations"]
        with open(path, 'w') as f:
            json.dump(self.doc, f, indent=1)


# --- geometry ---------------------------------------------------------------------------

def box(sx, sy, sz, colour=(1, 1, 1, 1), uv_scale=1.0, centre=(0, 0, 0)):
    pos, nrm, uv, col, idx = [], [], [], [], []
    cx, cy, cz = centre
    faces = [((1, 0, 0), (0, 0, -1), (0, 1, 0)), ((-1, 0, 0), (0, 0, 1), (0, 1, 0)),
             ((0, 1, 0), (1, 0, 0), (0, 0, -1)), ((0, -1, 0), (1, 0, 0), (0, 0, 1)),
             ((0, 0, 1), (1, 0, 0), (0, 1, 0)), ((0, 0, -1), (-1, 0, 0), (0, 1, 0))]
    half = (sx / 2, sy / 2, sz / 2)
    for n, u, v in faces:
        base = len(pos)
        for a, b in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
            p = [cx + half[0] * (n[0] + a * u[0] + b * v[0]), cy + half[1] * (n[1] + a * u[1] + b * v[1]),
                 cz + half[2] * (n[2] + a * u[2] + b * v[2])]
            pos.append(tuple(p))
            nrm.append(n)
            du = abs(sum(half[i] * 2 * u[i] for i in range(3))) * uv_scale
            dv = abs(sum(half[i] * 2 * v[i] for i in range(3))) * uv_scale
            uv.append(((a + 1) / 2 * du, (1 - (b + 1) / 2) * dv))
            col.append(colour)
        idx += [base, base + 1, base + 2, base, base + 2, base + 3]
    return pos, nrm, uv, col, idx


def merge(*meshes):
    out = ([], [], [], [], [])
    for m in meshes:
        base = len(out[0])
        for i in range(4):
            out[i].extend(m[i])
        out[4].extend(base + k for k in m[4])
    return out


def plane(size, uv_repeat, colour=(1, 1, 1, 1)):
    s = size / 2
    pos = [(-s, 0, -s), (s, 0, -s), (s, 0, s), (-s, 0, s)]
    uv = [(0, 0), (uv_repeat, 0), (uv_repeat, uv_repeat), (0, uv_repeat)]
    return pos, [(0, 1, 0)] * 4, uv, [colour] * 4, [0, 2, 1, 0, 3, 2]


def torus(radius, tube, rings=48, sides=12, colour=(1, 1, 1, 1)):
    pos, nrm, uv, col, idx = [], [], [], [], []
    for i in range(rings + 1):
        a = i / rings * 2 * math.pi
        for j in range(sides + 1):
            b = j / sides * 2 * math.pi
            n = (math.cos(a) * math.cos(b), math.sin(b), math.sin(a) * math.cos(b))
            pos.append((math.cos(a) * radius + n[0] * tube, n[1] * tube, math.sin(a) * radius + n[2] * tube))
            nrm.append(n)
            uv.append((i / rings * 8, j / sides))
            col.append(colour)
    for i in range(rings):
        for j in range(sides):
            a, b = i * (sides + 1) + j, (i + 1) * (sides + 1) + j
            idx += [a, b, a + 1, b, b + 1, a + 1]
    return pos, nrm, uv, col, idx


def quat_look(eye, target, up=(0, 1, 0)):
    """Rotation (x, y, z, w) of a glTF camera at eye looking at target (cameras look along -Z)."""
    f = [target[i] - eye[i] for i in range(3)]
    fl = math.sqrt(sum(c * c for c in f))
    z = [-c / fl for c in f]
    x = [up[1] * z[2] - up[2] * z[1], up[2] * z[0] - up[0] * z[2], up[0] * z[1] - up[1] * z[0]]
    xl = math.sqrt(sum(c * c for c in x)) or 1
    x = [c / xl for c in x]
    y = [z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]]
    m = [[x[0], y[0], z[0]], [x[1], y[1], z[1]], [x[2], y[2], z[2]]]
    tr = m[0][0] + m[1][1] + m[2][2]
    if tr > 0:
        s = math.sqrt(tr + 1) * 2
        return ((m[2][1] - m[1][2]) / s, (m[0][2] - m[2][0]) / s, (m[1][0] - m[0][1]) / s, s / 4)
    if m[0][0] > m[1][1] and m[0][0] > m[2][2]:
        s = math.sqrt(1 + m[0][0] - m[1][1] - m[2][2]) * 2
        return (s / 4, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s, (m[2][1] - m[1][2]) / s)
    if m[1][1] > m[2][2]:
        s = math.sqrt(1 + m[1][1] - m[0][0] - m[2][2]) * 2
        return ((m[0][1] + m[1][0]) / s, s / 4, (m[1][2] + m[2][1]) / s, (m[0][2] - m[2][0]) / s)
    s = math.sqrt(1 + m[2][2] - m[0][0] - m[1][1]) * 2
    return ((m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, s / 4, (m[1][0] - m[0][1]) / s)


LOOP = 24.0  # seconds; every animation channel of a scene spans exactly this loop


def spin(g, name, node, axis, turns, steps_per_turn=4):
    """Keys every quarter turn, so interpolation never has to pick a way round."""
    steps = max(1, int(abs(turns) * steps_per_turn))
    times = [LOOP * k / steps for k in range(steps + 1)]
    g.animate(name, node, times, rotations=[axis_quat(axis, turns * 2 * math.pi * k / steps) for k in range(steps + 1)])


def axis_quat(axis, angle):
    s = math.sin(angle / 2)
    return (axis[0] * s, axis[1] * s, axis[2] * s, math.cos(angle / 2))


def flight(g, name, fov, path, look, seconds, steps=48):
    """A camera node that follows path(u) looking at look(u), u in 0..1 over `seconds`."""
    cam = g.camera(name, fov)
    times = [seconds * i / steps for i in range(steps + 1)]
    eyes = [path(i / steps) for i in range(steps + 1)]
    rots = [quat_look(eyes[i], look(i / steps)) for i in range(steps + 1)]
    node = g.node(name, camera=cam, translation=list(eyes[0]), rotation=list(rots[0]))
    g.animate(name, node, times, translations=eyes, rotations=rots)
    return node


def carrier(g, name, position):
    """A hidden object that carries a 3D text: a tiny box, so every converter keeps it.

    Glyphs face +z here and read left to right along +x; the half turn about x makes the
    carrier's third axis point down, so the lines of a text run downwards from `position`
    (the top-left of the first line's baseline). Cameras that show a text look along -z.
    """
    mesh = g.mesh(name, [("glow",) + box(0.01, 0.01, 0.01)])
    return g.node(name, mesh=mesh, translation=list(position), rotation=list(axis_quat((1, 0, 0), math.pi)))


# --- scenes -----------------------------------------------------------------------------

def city(path):
    random.seed(1)
    g = Gltf()
    g.node("FLOOR", mesh=g.mesh("FLOOR", [("floor",) + plane(400, 24)]))
    towers = []
    for ix in range(-3, 4):
        for iz in range(-3, 4):
            if ix == 0 and iz == 0:
                continue
            h = random.uniform(12, 70)
            tint = random.choice([(1, 1, 1, 1), (0.8, 0.9, 1, 1), (1, 0.85, 0.7, 1)])
            towers.append(box(16, h, 16, tint, 1 / 16, centre=(ix * 40, h / 2, iz * 40)))
    g.node("TOWERS", mesh=g.mesh("TOWERS", [("metal",) + merge(*towers)]))
    beacon = g.node("BEACON", mesh=g.mesh("BEACON", [("glow",) + box(6, 90, 6, (1, 0.5, 0.2, 1))]),
                    translation=[0, 45, 0])
    spin(g, "BEACON", beacon, (0, 1, 0), 3)
    flight(g, "CAMFLY", 40, lambda u: (170 * math.cos(u * 2 * math.pi), 60 + 20 * math.sin(u * 4 * math.pi),
                                      170 * math.sin(u * 2 * math.pi)), lambda u: (0, 20, 0), LOOP)
    flight(g, "CAMSTREET", 50, lambda u: (-150 + 300 * u, 8 + 4 * u, 20), lambda u: (-130 + 300 * u, 14, 20), LOOP)
    flight(g, "CAMTOP", 35, lambda u: (30 * math.cos(u * 2 * math.pi), 220, 30 * math.sin(u * 2 * math.pi)),
           lambda u: (0, 0, 0), LOOP)
    flight(g, "CAMTEXT", 50, lambda u: (5 * math.sin(u * 2 * math.pi), 42 + 6 * math.sin(u * 4 * math.pi),
                                       300 - 40 * math.sin(u * math.pi)), lambda u: (0, 32, 0), LOOP)
    light = g.light("SUN", [1.0, 0.9, 0.8], 1.0)
    g.node("SUN", translation=[60, 150, 80], extensions={"KHR_lights_punctual": {"light": light}})
    carrier(g, "*TXTCITY", (-58, 50, 150))
    g.save(path)


def rings(path):
    g = Gltf()
    shaders = ["wire", "glow", "metal", "pulse", "metal"]
    for i in range(5):
        r = 12 + i * 7
        mesh = g.mesh(f"RING{i}", [(shaders[i],) + torus(r, 0.8 + 0.3 * i, colour=(1, 1 - i * 0.15, 0.6 + i * 0.08, 1))])
        node = g.node(f"RING{i}", mesh=mesh)
        axis = [(1, 0, 0), (0, 0, 1), (1, 0, 1), (0, 1, 1), (1, 1, 0)][i]
        l = math.sqrt(sum(c * c for c in axis))
        axis = tuple(c / l for c in axis)
        turns = [4, 3, 2, 1, 1][i] * (1 if i % 2 else -1)
        spin(g, f"RING{i}", node, axis, turns)
    core = g.mesh("CORE", [("metal",) + box(8, 8, 8, (1, 0.8, 0.5, 1), 1 / 8)])
    cn = g.node("CORE", mesh=core)
    spin(g, "CORE", cn, (0.57735, 0.57735, 0.57735), 6)
    flight(g, "CAMRING", 50, lambda u: (90 * math.sin(u * 2 * math.pi), 25 * math.cos(u * 2 * math.pi),
                                       90 * math.cos(u * 2 * math.pi)), lambda u: (0, 0, 0), LOOP)
    flight(g, "CAMCLOSE", 70, lambda u: (30 * math.cos(u * math.pi), 5 + 10 * math.sin(u * 2 * math.pi),
                                        30 * math.sin(u * math.pi) + 25), lambda u: (0, 0, 0), LOOP)
    flight(g, "CAMFRONT", 50, lambda u: (10 * math.sin(u * 2 * math.pi), 4 * math.cos(u * 2 * math.pi), 150),
           lambda u: (0, 0, 0), LOOP)
    light = g.light("LAMP", [0.7, 0.8, 1.0], 1.0, 400)
    g.node("LAMP", translation=[40, 60, 50], extensions={"KHR_lights_punctual": {"light": light}})
    carrier(g, "*TXTRING", (-45, -6, 60))
    g.save(path)


def hall(path):
    g = Gltf()
    parts = []
    for k in range(14):
        z = -k * 30
        parts += [box(5, 50, 5, (1, 1, 1, 1), 1 / 8, centre=(-48, 25, z)), box(5, 50, 5, (1, 1, 1, 1), 1 / 8, centre=(48, 25, z)),
                  box(101, 5, 5, (1, 1, 1, 1), 1 / 8, centre=(0, 52, z))]
    g.node("ARCHES", mesh=g.mesh("ARCHES", [("metal",) + merge(*parts)]))
    g.node("FLOOR", mesh=g.mesh("HALLFLOOR", [("floor",) + plane(600, 40)]))
    lamps = [box(3, 3, 3, (1, 0.6, 0.3, 1), centre=(0, 46, -k * 30)) for k in range(14)]
    g.node("LAMPS", mesh=g.mesh("LAMPS", [("glow",) + merge(*lamps)]))
    flight(g, "CAMWALK", 55, lambda u: (3 * math.sin(u * 6), 14, 40 - 420 * u), lambda u: (0, 16, -420 * u - 20), LOOP)
    flight(g, "CAMUP", 60, lambda u: (0, 2 + 20 * u, -150), lambda u: (0, 40, -200), LOOP)
    light = g.light("HALLLIGHT", [1.0, 0.8, 0.6], 1.0, 500)
    g.node("HALLLIGHT", translation=[0, 35, -150], extensions={"KHR_lights_punctual": {"light": light}})
    carrier(g, "*TXTHALL", (-45, 27, -150))
    g.save(path)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    city(os.path.join(out, 'city.gltf'))
    rings(os.path.join(out, 'rings.gltf'))
    hall(os.path.join(out, 'hall.gltf'))


if __name__ == '__main__':
    main()
