"""Pictures for bench/refine/run, in plain python3: reads the binary PPM
(P6) that POV-Ray writes with +FP, compares two of them, and writes PNGs
(a render, or a map of the pixels that differ) to look at.

    python3 bench/refine/pixels.py A.ppm B.ppm [DIFF.png]

prints the share of pixels that differ by more than the threshold, the
count, and the mean absolute difference, and with DIFF.png writes the map.
"""

import struct
import sys
import zlib

# A pixel differs when one of its channels is more than this many levels
# (of 255) off. POV-Ray's renders of one scene are the same to the byte
# from run to run, so the threshold is not there for noise between runs; it
# lets the smallest shading steps of nearly equal normals pass (one or two
# levels where a triangle edge crosses a smooth slope) and counts what an eye
# sees: a moved silhouette or shadow edge, a faceted highlight.
THRESHOLD = 8


def read_ppm(path):
    """(width, height, RGB bytes) of a binary PPM with maxval 255."""
    with open(path, "rb") as f:
        data = f.read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise ValueError("%s: not a binary PPM with maxval 255" % path)
    width, height = int(fields[1]), int(fields[2])
    pixels = data[at + 1:at + 1 + 3 * width * height]
    if len(pixels) != 3 * width * height:
        raise ValueError("%s: cut short" % path)
    return width, height, pixels


def _apart(a, i, j, threshold):
    return (abs(a[i] - a[j]) > threshold or abs(a[i + 1] - a[j + 1]) > threshold
            or abs(a[i + 2] - a[j + 2]) > threshold)


def is_speck(a, p, width, height, threshold=THRESHOLD):
    """Whether pixel p of the picture differs from each of its four
    neighbours: a dot of one pixel, which no surface of ours draws."""
    x, y = p % width, p // width
    if x in (0, width - 1) or y in (0, height - 1):
        return False
    i = 3 * p
    return all(_apart(a, i, 3 * q, threshold) for q in (p - 1, p + 1, p - width, p + width))


def differing(a, b, width, height, threshold=THRESHOLD):
    """The indices of the pixels of two RGB byte strings of one picture size
    whose largest channel difference exceeds the threshold, leaving out the
    specks: POV-Ray darkens a pixel here and there where a ray slips between
    two triangles of a fine mesh or a shadow ray meets the triangle it starts
    on (the 1600 x 1600 reference has about ten). A moved silhouette, a moved
    shadow edge or a faceted highlight is no speck in either picture."""
    if len(a) != len(b):
        raise ValueError("pictures of different sizes")
    out = []
    for i in range(0, len(a), 3):
        if _apart_pair(a, b, i, threshold):
            p = i // 3
            if not is_speck(a, p, width, height) and not is_speck(b, p, width, height):
                out.append(p)
    return out


def _apart_pair(a, b, i, threshold):
    return (abs(a[i] - b[i]) > threshold or abs(a[i + 1] - b[i + 1]) > threshold
            or abs(a[i + 2] - b[i + 2]) > threshold)


def compare(path, reference):
    """(share of pixels off, pixels off, mean absolute difference in levels,
    the indices off) of a render against the reference render."""
    w1, h1, a = read_ppm(path)
    w2, h2, b = read_ppm(reference)
    if (w1, h1) != (w2, h2):
        raise ValueError("%s and %s differ in size" % (path, reference))
    off = differing(a, b, w1, h1) if a != b else []
    mean = sum(abs(x - y) for x, y in zip(a, b)) / len(a) if off else 0.0
    return len(off) / (w1 * h1), len(off), mean, off


def write_png(path, width, height, rgb):
    """An 8-bit RGB PNG of the bytes (no filter)."""
    rows = b"".join(b"\0" + rgb[3 * width * y:3 * width * (y + 1)] for y in range(height))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(rows, 6)))
        f.write(chunk(b"IEND", b""))


def ppm_to_png(ppm, png):
    width, height, rgb = read_ppm(ppm)
    write_png(png, width, height, rgb)


def write_diff_png(path, render, off):
    """The render dimmed to a third, the pixels off in full red."""
    width, height, rgb = read_ppm(render)
    out = bytearray(v // 3 for v in rgb)
    for i in off:
        out[3 * i:3 * i + 3] = b"\xff\x00\x00"
    write_png(path, width, height, bytes(out))


if __name__ == "__main__":
    share, count, mean, off = compare(sys.argv[1], sys.argv[2])
    print("%.4f%% %d %.3f" % (100 * share, count, mean))
    if len(sys.argv) > 3:
        write_diff_png(sys.argv[3], sys.argv[1], off)
