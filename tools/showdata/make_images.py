#!/usr/bin/env python3
"""Generates the show's pictures: textures (powers of two) and screen images.

Procedural patterns are computed here and written as TGA (plain or run-length) and BMP
(24-bit, and 8-bit with a palette); lettering is drawn by ImageMagick with DejaVu fonts.
Usage: make_images.py OUTPUT_DATA_DIR
"""
import math
import os
import random
import struct
import subprocess
import sys
import tempfile


def clamp(v):
    return 0 if v < 0 else 255 if v > 255 else int(v)


def write_tga(path, width, height, pixels, alpha=False, rle=False):
    """pixels: rows top first, each pixel (r, g, b, a). Written bottom-up like most tools."""
    bpp = 32 if alpha else 24
    kind = 10 if rle else 2
    descriptor = 8 if alpha else 0
    header = struct.pack('<BBBHHBHHHHBB', 0, 0, kind, 0, 0, 0, 0, 0, width, height, bpp, descriptor)
    out = bytearray(header)
    for y in range(height - 1, -1, -1):
        row = pixels[y * width:(y + 1) * width]
        enc = [bytes((b, g, r, a)) if alpha else bytes((b, g, r)) for (r, g, b, a) in row]
        if not rle:
            out += b''.join(enc)
            continue
        x = 0
        while x < width:
            run = 1
            while x + run < width and run < 128 and enc[x + run] == enc[x]:
                run += 1
            if run > 1:
                out.append(0x80 | (run - 1))
                out += enc[x]
                x += run
                continue
            start = x
            x += 1
            while x < width and x - start < 128 and (x + 1 >= width or enc[x] != enc[x + 1]):
                x += 1
            out.append(x - start - 1)
            out += b''.join(enc[start:x])
    with open(path, 'wb') as f:
        f.write(out)


def write_bmp24(path, width, height, pixels):
    stride = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for (r, g, b, _a) in pixels[y * width:(y + 1) * width]:
            row += bytes((b, g, r))
        row += b'\0' * (stride - len(row))
        data += row
    header = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, 'wb') as f:
        f.write(header + info + data)


def write_bmp8(path, width, height, indices, palette):
    stride = (width + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytes(indices[y * width:(y + 1) * width])
        data += row + b'\0' * (stride - len(row))
    pal = b''.join(bytes((b, g, r, 0)) for (r, g, b) in palette)
    offset = 54 + len(pal)
    header = struct.pack('<2sIHHI', b'BM', offset + len(data), 0, 0, offset)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 8, 0, len(data), 2835, 2835, len(palette), 0)
    with open(path, 'wb') as f:
        f.write(header + info + pal + data)


def image(width, height, fn):
    return [fn(x, y) for y in range(height) for x in range(width)]


# --- textures -------------------------------------------------------------------------

def water(x, y):
    u, v = x / 256 * 2 * math.pi, y / 256 * 2 * math.pi
    c = (math.sin(u * 3 + math.sin(v * 2) * 1.5) + math.sin(v * 4 + math.cos(u * 3)) +
         math.sin((u + v) * 2)) / 3
    c = 0.5 + 0.5 * c
    caustic = c ** 6
    return (clamp(20 + 120 * caustic), clamp(70 + 110 * c + 80 * caustic), clamp(130 + 100 * c), 255)


def bricks(x, y):
    row = y // 32
    offset = 32 if row % 2 else 0
    col = (x + offset) // 64
    mortar = (y % 32) < 3 or ((x + offset) % 64) < 3
    if mortar:
        return (40, 30, 30, 255)
    hue = (row * 7 + col * 3) % 6
    base = [(230, 60, 60), (240, 170, 40), (60, 190, 90), (60, 120, 230), (190, 70, 210), (240, 230, 80)][hue]
    shade = 0.8 + 0.2 * math.sin(x * 0.3) * math.cos(y * 0.25)
    return tuple(clamp(c * shade) for c in base) + (255,)


def ribbon(x, y):
    # Brightest at the top-left corner: the creeper samples its texture at (0, 0) only.
    t = y / 63.0
    edge = 1.0 - 0.45 * math.sin(t * math.pi / 2)
    stripe = 0.5 + 0.5 * math.cos(x / 256 * 2 * math.pi * 8)
    return (clamp(255 * edge), clamp((120 + 120 * stripe) * edge), clamp(60 * edge + 60 * stripe), clamp(200 + 55 * edge))


def tunnel(x, y):
    u, v = x / 256, y / 256
    gx = abs(math.sin(u * math.pi * 8)) ** 0.15
    gy = abs(math.sin(v * math.pi * 8)) ** 0.15
    line = 1 - min(gx, gy)
    glow = 0.3 + 0.7 * line
    plasma = 0.5 + 0.5 * math.sin(u * 12 + math.sin(v * 9) * 2)
    return (clamp(255 * glow * (0.3 + 0.7 * plasma)), clamp(90 * glow), clamp(255 * glow * (1 - 0.5 * plasma)), 255)


def chrome(x, y):
    dx, dy = (x - 128) / 128, (y - 128) / 128
    r = math.sqrt(dx * dx + dy * dy)
    if r > 1:
        r = 1
    sky = 0.5 - 0.5 * dy
    horizon = math.exp(-((dy - 0.1) * 9) ** 2)
    spot = math.exp(-((dx + 0.35) ** 2 + (dy + 0.4) ** 2) * 18)
    base = 0.25 + 0.5 * sky
    return (clamp(255 * (base * 0.7 + horizon * 0.6 + spot)), clamp(255 * (base * 0.8 + horizon * 0.4 + spot)),
            clamp(255 * (base + horizon * 0.2 + spot)), 255)


def checker(x, y):
    on = ((x // 32) + (y // 32)) % 2
    fine = 0.9 + 0.1 * math.sin(x * 0.7) * math.sin(y * 0.7)
    c = (200 if on else 50) * fine
    return (clamp(c), clamp(c * 0.95), clamp(c * 1.1 + 10), 255)


def metal(x, y):
    random.seed(x * 7919 + y * 104729)
    brushed = 0.5 + 0.5 * math.sin(y * 0.9 + math.sin(x * 0.05) * 3)
    n = random.random() * 0.15
    c = 120 + 80 * brushed * 0.5 + 255 * n
    return (clamp(c), clamp(c * 1.02), clamp(c * 1.08), 255)


def glyph(x, y):
    v = y / 63.0
    return (clamp(255 - 40 * v), clamp(255 - 90 * v), clamp(200 + 55 * v), 255)


def sky(x, y):
    v = y / 255.0
    stars = 1 if (x * 73 + y * 151) % 211 == 0 else 0
    return (clamp(10 + 60 * v + 240 * stars), clamp(5 + 30 * v + 240 * stars), clamp(40 + 120 * v + 240 * stars), 255)


# --- screen images ---------------------------------------------------------------------

def magick(args):
    subprocess.run(['convert'] + args, check=True)


def png_to_tga(png, tga, rle=False):
    """Writes the TGA ourselves: ImageMagick 6 flags its top-first TGA rows as bottom-first."""
    size = subprocess.run(['identify', '-format', '%w %h', png], check=True, capture_output=True, text=True).stdout
    width, height = (int(v) for v in size.split())
    raw = subprocess.run(['convert', png, '-depth', '8', 'rgba:-'], check=True, capture_output=True).stdout
    pixels = [tuple(raw[i:i + 4]) for i in range(0, len(raw), 4)]
    write_tga(tga, width, height, pixels, alpha=True, rle=rle)


def lettering(path, text, size, point, fill, stroke='none', font='DejaVu-Sans-Bold', glow=None):
    width, height = size
    args = ['-size', f'{width}x{height}', 'xc:none', '-font', font, '-pointsize', str(point), '-gravity', 'center']
    if glow:
        args += ['-fill', glow, '-annotate', '+0+0', text, '-blur', '0x6']
    args += ['-fill', fill, '-stroke', stroke, '-strokewidth', '2', '-annotate', '+0+0', text]
    magick(args + ['-depth', '8', path])


def frame_fade(path, index, count):
    """A flip-book frame: a ring of dots rotating, in ImageMagick-free Python."""
    w = h = 128
    px = [(0, 0, 0, 0)] * (w * h)
    for k in range(12):
        ang = (k / 12 + index / count / 12) * 2 * math.pi
        cx, cy = 64 + 44 * math.cos(ang), 64 + 44 * math.sin(ang)
        bright = (k + index) % 12 / 11
        for y in range(int(cy) - 9, int(cy) + 10):
            for x in range(int(cx) - 9, int(cx) + 10):
                d = math.hypot(x - cx, y - cy)
                if 0 <= x < w and 0 <= y < h and d < 9:
                    a = clamp(255 * (1 - d / 9) * (0.3 + 0.7 * bright))
                    px[y * w + x] = (255, clamp(140 + 110 * bright), 60, max(a, px[y * w + x][3]))
    write_tga(path, w, h, px, alpha=True, rle=(index % 2 == 0))


def main():
    out = sys.argv[1]
    tex = os.path.join(out, 'textures')
    img = os.path.join(out, 'images')
    os.makedirs(tex, exist_ok=True)
    os.makedirs(img, exist_ok=True)

    write_tga(os.path.join(tex, 'agua.tga'), 256, 256, image(256, 256, water))
    write_tga(os.path.join(tex, 'colorbricky.tga'), 256, 256, image(256, 256, bricks), rle=True)
    write_tga(os.path.join(tex, 'cinta.tga'), 256, 64, image(256, 64, ribbon), alpha=True)
    write_tga(os.path.join(tex, 'deforma.tga'), 256, 256, image(256, 256, tunnel))
    write_tga(os.path.join(tex, 'metabola.tga'), 256, 256, image(256, 256, chrome))
    write_tga(os.path.join(tex, 'floor.tga'), 256, 256, image(256, 256, checker), rle=True)
    write_bmp24(os.path.join(tex, 'metal.bmp'), 128, 128, image(128, 128, metal))
    write_tga(os.path.join(tex, 'glyph.tga'), 64, 64, image(64, 64, glyph))
    write_tga(os.path.join(tex, 'sky.tga'), 256, 256, image(256, 256, sky))

    with tempfile.TemporaryDirectory() as tmp:
        def letter_tga(name, *args, **kw):
            png = os.path.join(tmp, name + '.png')
            lettering(png, *args, **kw)
            png_to_tga(png, os.path.join(img, name + '.tga'), rle=True)

        letter_tga('logo', 'ZEP01', (512, 160), 130, '#ffe8a0', stroke='#ff7030', glow='#ff5020')
        letter_tga('invite', 'INVITATION', (512, 96), 64, '#a0e0ff', stroke='#2060ff', glow='#3080ff')
        letter_tga('date', '2027 . 04 . 16 - 18', (512, 80), 44, '#ffffff', glow='#ff40a0')
        letter_tga('place', 'PARTY HALL . SEASIDE', (512, 80), 40, '#ffffff', glow='#40ffa0')
        for i, word in enumerate(['DEMO', 'MUSIC', 'GRAPHICS', 'WILD']):
            letter_tga(f'compo{i}', word, (512, 110), 84, '#fff0ff', stroke='#c040ff', glow='#a020ff')
        letter_tga('theend', 'SEE YOU THERE', (512, 110), 52, '#ffffff', stroke='#ff3060', glow='#ff2050')
        greets = ('GREETINGS TO EVERY CODER, MUSICIAN AND ARTIST WHO STILL MAKES PIXELS DANCE  ***  '
                  'BRING YOUR DEMOS, BRING YOUR FRIENDS  ***  ')
        png = os.path.join(tmp, 'greets.png')
        magick(['-background', 'none', '-font', 'DejaVu-Sans-Bold', '-pointsize', '36', '-fill', '#ffe040',
                '-stroke', '#803000', '-strokewidth', '1', f'label:{greets}', '-depth', '8', png])
        png_to_tga(png, os.path.join(img, 'greets.tga'))

    for i in range(8):
        frame_fade(os.path.join(img, f'spin{i}.tga'), i, 8)

    # An 8-bit palette picture: a striped equaliser bar.
    w, h = 200, 60
    palette = [(clamp(255 * t / 15), clamp(80 + 170 * (1 - t / 15)), 255 - clamp(200 * t / 15)) for t in range(16)]
    palette += [(0, 0, 0)] * (256 - len(palette))
    indices = [((x // 10) * 3 + (y // 6)) % 16 if (x % 10) < 8 else 0 for y in range(h) for x in range(w)]
    write_bmp8(os.path.join(img, 'equal.bmp'), w, h, indices, palette)


if __name__ == '__main__':
    main()
