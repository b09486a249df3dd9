"""Mean absolute difference of two binary PPM pictures, in % of full scale,
and the share of pixels whose largest channel difference exceeds 8 levels."""
import sys


def read(path):
    data = open(path, 'rb').read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b'#':
            at = data.index(b'\n', at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    return int(fields[1]), int(fields[2]), data[at + 1:]


if __name__ == "__main__":
  w1, h1, a = read(sys.argv[1])
  w2, h2, b = read(sys.argv[2])
  assert (w1, h1) == (w2, h2)
  total = sum(abs(x - y) for x, y in zip(a, b))
  off = sum(1 for i in range(0, len(a), 3)
            if max(abs(a[i + k] - b[i + k]) for k in range(3)) > 8)
  print(f"{100 * total / (255 * len(a)):.3f} {100 * off / (w1 * h1):.2f}")
