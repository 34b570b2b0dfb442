"""Where a small picture appears, pixel for pixel, inside a larger one.

    find-picture.py LARGE.ppm SMALL.ppm

Prints "X Y", the top left corner of the first place (row by row) where every
pixel of SMALL equals LARGE's, and ends with status 0; ends with status 1
when there is none. Both are binary PPM (P6, 8 bits), as ImageMagick's
`convert FILE ppm:OUT` writes them.
"""
import sys


def read_ppm(path):
    with open(path, "rb") as picture:
        data = picture.read()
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
    if fields[0] != b"P6" or fields[3] != b"255":
        sys.exit("find-picture.py: %s is not an 8-bit binary PPM" % path)
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[at + 1:at + 1 + width * height * 3]


def main():
    width, height, large = read_ppm(sys.argv[1])
    w, h, small = read_ppm(sys.argv[2])
    row_bytes, small_row = width * 3, w * 3
    first = small[:small_row]
    for y in range(height - h + 1):
        row = large[y * row_bytes:(y + 1) * row_bytes]
        at = row.find(first)
        while at >= 0:
            if at % 3 == 0 and all(
                    large[(y + j) * row_bytes + at:(y + j) * row_bytes + at + small_row]
                    == small[j * small_row:(j + 1) * small_row] for j in range(1, h)):
                print(at // 3, y)
                return 0
            at = row.find(first, at + 1)
    return 1


sys.exit(main())
