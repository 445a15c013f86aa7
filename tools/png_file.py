"""Reads and writes the plain PNG files the project's tools and tests need:
8-bit samples, no interlacing. Standard library only."""

import struct
import zlib
from dataclasses import dataclass

SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHANNELS = {0: 1, 2: 3, 4: 2, 6: 4}  # colour type -> samples per pixel


@dataclass
class Image:
    width: int
    height: int
    channels: int  # 1 grey, 2 grey+alpha, 3 RGB, 4 RGBA
    rows: list  # one bytes object of width * channels samples per row

    def pixel(self, x, y):
        start = x * self.channels
        return tuple(self.rows[y][start:start + self.channels])


def scaled(image, factor):
    """Each pixel becomes a factor x factor square."""
    rows = []
    for row in image.rows:
        wide = b"".join(row[x:x + image.channels] * factor
                        for x in range(0, len(row), image.channels))
        rows.extend([wide] * factor)
    return Image(image.width * factor, image.height * factor, image.channels, rows)


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def encode(image):
    colour_type = {value: key for key, value in CHANNELS.items()}[image.channels]
    header = struct.pack(">IIBBBBB", image.width, image.height, 8, colour_type, 0, 0, 0)
    raw = b"".join(b"\x00" + row for row in image.rows)  # filter type 0 on every row
    return (SIGNATURE + _chunk(b"IHDR", header) + _chunk(b"IDAT", zlib.compress(raw, 9))
            + _chunk(b"IEND", b""))


def write(path, image):
    with open(path, "wb") as out:
        out.write(encode(image))


def _paeth(left, up, upper_left):
    estimate = left + up - upper_left
    distances = (abs(estimate - left), abs(estimate - up), abs(estimate - upper_left))
    return (left, up, upper_left)[distances.index(min(distances))]


def _unfilter(kind, line, previous, stride):
    out = bytearray(line)
    for i in range(len(out)):
        left = out[i - stride] if i >= stride else 0
        up = previous[i]
        upper_left = previous[i - stride] if i >= stride else 0
        predictor = (0, left, up, (left + up) // 2, _paeth(left, up, upper_left))[kind]
        out[i] = (out[i] + predictor) & 0xFF
    return bytes(out)


def read(path):
    with open(path, "rb") as source:
        data = source.read()
    if not data.startswith(SIGNATURE):
        raise ValueError(f"{path}: not a PNG file")
    position, compressed, header = len(SIGNATURE), b"", None
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        position += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
        elif kind == b"IEND":
            break
    width, height, depth, colour_type, _, _, interlace = header
    if depth != 8 or colour_type not in CHANNELS or interlace != 0:
        raise ValueError(f"{path}: only 8-bit, non-interlaced grey or truecolour files are read")
    channels = CHANNELS[colour_type]
    raw = zlib.decompress(compressed)
    stride, row_bytes = channels, width * channels
    rows, previous = [], bytes(row_bytes)
    for y in range(height):
        start = y * (row_bytes + 1)
        previous = _unfilter(raw[start], raw[start + 1:start + 1 + row_bytes], previous, stride)
        rows.append(previous)
    return Image(width, height, channels, rows)
