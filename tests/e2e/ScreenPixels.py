#!/usr/bin/env python3
"""Reads a window's pixels from an Xvfb screen and says which of a drawn
dialog's parts are drawn whole inside it.

Usage: ScreenPixels.py [--outside] FRAMEBUFFER LEFT TOP WIDTH HEIGHT [PNG]

FRAMEBUFFER is the screen file that Xvfb keeps with -fbdir (XWD format),
and LEFT TOP WIDTH HEIGHT the window's client area on it (xdotool's
geometry). Prints one line each:
  default N   buttons edged in the default colour, both edges inside
  plain N     buttons edged in the plain grey, both edges inside
              (a button is 10 to 40 pixels high, its edge one pixel thick)
  field N     input fields: a white box inside its focus ring
  selected N  rows of the selection's highlight
With --outside, one more:
  outside N   white pixels (drawn text) left or right of the dialog's
              box, whose outline is the outermost plain grey
With PNG, the window's pixels are also written there, to be looked at.
"""
import array
import itertools
import struct
import sys
import zlib

# Colours as 0xRRGGBB.
DEFAULT_EDGE = 0xFFC040
PLAIN_EDGE = 0xC0C0C0
FIELD = 0xFFFFFF
SELECTION = 0xA0C8F0


def read_window(path, left, top, width, height):
    data = open(path, 'rb').read()
    head = struct.unpack('>25I', data[:100])
    header_size, screen_width, screen_height = head[0], head[4], head[5]
    byte_order, bits_per_pixel, bytes_per_line, colours = head[7], head[11], head[12], head[19]
    if bits_per_pixel != 32:
        sys.exit('ScreenPixels: %d bits a pixel, not 32' % bits_per_pixel)
    if left < 0 or top < 0 or left + width > screen_width or top + height > screen_height:
        sys.exit('ScreenPixels: the window is not whole on the screen')
    start = header_size + colours * 12
    rows = []
    for y in range(top, top + height):
        base = start + y * bytes_per_line + left * 4
        row = array.array('I', data[base:base + width * 4])
        if (byte_order == 0) != (sys.byteorder == 'little'):
            row.byteswap()
        rows.append([value & 0xFFFFFF for value in row])
    return rows


def runs(row, colour):
    """(start, length) of each run of the colour in one row."""
    found = []
    x = 0
    for value, group in itertools.groupby(row):
        length = sum(1 for _ in group)
        if value == colour:
            found.append((x, length))
        x += length
    return found


def boxes(rows, colour, shortest, longest):
    """Outlines of the colour one pixel thick (a button's, not a field's
    focus ring): a run and a run of the same place and length in a row from
    10 to 40 rows further down (a button, not a whole dialog), with the
    same colour down both sides between them."""
    edges = [(y, start, length) for y, row in enumerate(rows) for start, length in runs(row, colour)
             if shortest <= length <= longest]
    found = set()
    for y, start, length in edges:
        for y2, start2, length2 in edges:
            if start2 == start and length2 == length and 10 <= y2 - y <= 40 and rows[y + 1][start + 1] != colour:
                right = start + length - 1
                if all(rows[v][start] == colour and rows[v][right] == colour for v in range(y, y2 + 1)):
                    found.add((start, length))
    return len(found)


def fields(rows):
    """White boxes at least 40 pixels wide with the default colour right
    above and below them."""
    count = 0
    left = None
    for y, row in enumerate(rows):
        if left is None:
            wide = [r for r in runs(row, FIELD) if r[1] >= 40]
            if wide and y > 0 and rows[y - 1][wide[0][0]] == DEFAULT_EDGE:
                left = wide[0][0]
        elif row[left] != FIELD:
            # The box's left column ends on the ring's lower edge.
            if row[left] == DEFAULT_EDGE:
                count += 1
            left = None
    return count


def outside(rows):
    """White pixels left or right of the plain grey's leftmost and rightmost
    columns."""
    edges = [x for row in rows for x, value in enumerate(row) if value == PLAIN_EDGE]
    if not edges:
        return 0
    first, last = min(edges), max(edges)
    return sum(1 for row in rows for x, value in enumerate(row)
               if (x < first or x > last) and all((value >> shift & 255) >= 0xE0 for shift in (0, 8, 16)))


def write_png(rows, path):
    raw = b''.join(b'\0' + bytes(channel for pixel in row for channel in (pixel >> 16, pixel >> 8 & 255, pixel & 255))
                   for row in rows)

    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xFFFFFFFF)

    head = struct.pack('>IIBBBBB', len(rows[0]), len(rows), 8, 2, 0, 0, 0)
    with open(path, 'wb') as out:
        out.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', head) + chunk(b'IDAT', zlib.compress(raw)) +
                  chunk(b'IEND', b''))


def main():
    arguments = sys.argv[1:]
    with_outside = arguments[:1] == ['--outside']
    if with_outside:
        arguments = arguments[1:]
    if len(arguments) not in (5, 6):
        sys.exit(__doc__)
    left, top, width, height = (int(value) for value in arguments[1:5])
    rows = read_window(arguments[0], left, top, width, height)
    if len(arguments) == 6:
        write_png(rows, arguments[5])
    print('default', boxes(rows, DEFAULT_EDGE, 20, 200))
    print('plain', boxes(rows, PLAIN_EDGE, 20, 200))
    print('field', fields(rows))
    print('selected', sum(1 for row in rows if any(length >= 6 for _, length in runs(row, SELECTION))))
    if with_outside:
        print('outside', outside(rows))


main()
