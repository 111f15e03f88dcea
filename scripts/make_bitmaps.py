"""Writes the 16-colour Windows bitmaps in resources/bitmaps/ (the step glyphs in planner/resources/) from the pictures below.
Rerun with `python3 scripts/make_bitmaps.py`; add `--check` to verify the files already written."""

import argparse
import struct
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
OUT_DIR = ROOT / "resources" / "bitmaps"
# The step glyphs belong to the planner library, which builds on its own.
PLANNER_GLYPHS = {"PREVBUTTON", "NEXTBUTTON"}


def bitmap_path(name):
    return (ROOT / "planner" / "resources" if name in PLANNER_GLYPHS else OUT_DIR) / f"{name}.bmp"

# The standard 16-colour VGA palette, as (red, green, blue).
PALETTE = [
    (0, 0, 0),        # 0  black
    (128, 0, 0),      # 1  maroon
    (0, 128, 0),      # 2  green
    (128, 128, 0),    # 3  olive
    (0, 0, 128),      # 4  navy
    (128, 0, 128),    # 5  purple
    (0, 128, 128),    # 6  teal
    (192, 192, 192),  # 7  silver
    (128, 128, 128),  # 8  gray
    (255, 0, 0),      # 9  red
    (0, 255, 0),      # 10 lime
    (255, 255, 0),    # 11 yellow
    (0, 0, 255),      # 12 blue
    (255, 0, 255),    # 13 fuchsia
    (0, 255, 255),    # 14 aqua
    (255, 255, 255),  # 15 white
]

BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GRAY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(8, 16)

# One character per pixel. "." is the picture's own background colour.
LEGEND = {
    "k": BLACK, "m": MAROON, "g": GREEN, "o": OLIVE,
    "n": NAVY, "p": PURPLE, "t": TEAL, "s": SILVER,
    "d": GRAY, "r": RED, "l": LIME, "y": YELLOW,
    "b": BLUE, "f": FUCHSIA, "c": AQUA, "w": WHITE,
}

# The task icons are drawn opaque inside task boxes and list items; a
# silver ground merges with the planner's own silver.
ICON_GROUND = SILVER

# name: (background, rows top to bottom)
PICTURES = {
    "BMP_HOME": (ICON_GROUND, """
        ................
        .......kk..kk...
        ......krrk.kk...
        .....krrrrkkk...
        ....krrrrrrkk...
        ...krrrrrrrrk...
        ..krrrrrrrrrrk..
        .kkkkkkkkkkkkkk.
        ..kyyyyyyyyyyk..
        ..kykkkykkkkyk..
        ..kymmmykcckyk..
        ..kymmmykcckyk..
        ..kymmmykkkkyk..
        ..kymmmyyyyyyk..
        ..kymmmyyyyyyk..
        ..kkkkkkkkkkkk..
    """),
    "BMP_REMIND": (ICON_GROUND, """
        .......kk.......
        .....kkkkkk.....
        ....kyywyyok....
        ...kywyyyyyok...
        ...kywyyyyyok...
        ...kywyyyyyok...
        ...kyyyyyyyok...
        ...kyyyyyyyok...
        ..kyyyyyyyyyok..
        ..kyyyyyyyyyok..
        .kyyyyyyyyyyyok.
        kyyyyyyyyyyyyyok
        kkkkkkkkkkkkkkkk
        ......kddk......
        .......kk.......
        ................
    """),
    "BMP_PRIVATE": (ICON_GROUND, """
        ................
        ......kkkk......
        .....kddddk.....
        ....kdkkkkdk....
        ....kdk..kdk....
        ....kdk..kdk....
        ....kdk..kdk....
        ..kkkkkkkkkkkk..
        ..kwyyyyyyyyok..
        ..kwyyykkyyyok..
        ..kwyykkkkyyok..
        ..kwyyykkyyyok..
        ..kwyyykkyyyok..
        ..kwyyyyyyyyok..
        ..kooooooooook..
        ..kkkkkkkkkkkk..
    """),
    "BMP_LOW": (ICON_GROUND, """
        ........
        ........
        ........
        ..kkkk..
        ..kbbk..
        ..kbbk..
        ..kbbk..
        ..kbbk..
        kkkbbkkk
        kbbbbbbk
        .kbbbbk.
        ..kbbk..
        ...kk...
        ........
        ........
        ........
    """),
    "BMP_NORMAL": (ICON_GROUND, """
        ........
        ........
        ........
        ........
        ........
        ..kkkk..
        .kwlllk.
        .klllgk.
        .klllgk.
        .kggggk.
        ..kkkk..
        ........
        ........
        ........
        ........
        ........
    """),
    "BMP_HIGH": (ICON_GROUND, """
        ........
        ..kkkk..
        ..krrk..
        ..krrk..
        ..krrk..
        ..krrk..
        ..krrk..
        ..krrk..
        ..krrk..
        ..kkkk..
        ........
        ..kkkk..
        ..krrk..
        ..krrk..
        ..kkkk..
        ........
    """),
    "BMP_TASK": (ICON_GROUND, """
        ................
        ................
        ................
        .kkkkkkkkkkkk...
        .kwwwwwwwwwwk.gg
        .kwwwwwwwwwwkgg.
        .kwwwwwwwwwwgg..
        .kwwwwwwwwwgg...
        .kwwwwwwwwggk...
        .kwggwwwwggwk...
        .kwwggwwggwwk...
        .kwwwggggwwwk...
        .kwwwwggwwwwk...
        .kwwwwwwwwwwk...
        .kkkkkkkkkkkk...
        ................
    """),
    "BMP_EVENT": (ICON_GROUND, """
        ....k.....k.....
        ....k.....k.....
        .kkkkkkkkkkkkk..
        .krrrrrrrrrrrk..
        .krrrrrrrrrrrk..
        .kkkkkkkkkkkkk..
        .kwwdwwdwwdwwk..
        .kwwdwwdwwdwwk..
        .kdddddddddddk..
        .kwwdwwdrrdwwk..
        .kwwdwwdrrdwwk..
        .kdddddddddddk..
        .kwwdwwdwwdwwk..
        .kwwdwwdwwdwwk..
        .kkkkkkkkkkkkk..
        ................
    """),
    "BMP_HANDSHAK": (ICON_GROUND, """
        ................
        ................
        ................
        ................
        ................
        ..kkkkk....kk...
        bbkwwwwkkkkyykmm
        bbwwwwwwwwwkyymm
        bbwwwwwkkkkyyymm
        bbwwwwkyykyyyymm
        bbwwwkyykyykyymm
        bbwwkyykyykyyymm
        bbwkyykyykyyykmm
        bbkkyykyykkkk.mm
        ...kkkkkk.......
        ................
    """),
    # Step buttons: the white is the button's transparent colour.
    "PREVBUTTON": (WHITE, """
        ..........
        ..........
        ......k...
        .....kk...
        ....kkk...
        ...kkkk...
        ....kkk...
        .....kk...
        ......k...
        ..........
    """),
    "NEXTBUTTON": (WHITE, """
        ..........
        ..........
        ...k......
        ...kk.....
        ...kkk....
        ...kkkk...
        ...kkk....
        ...kk.....
        ...k......
        ..........
    """),
    # Fuchsia is the mask colour of the toolbar image list.
    "TODAY": (FUCHSIA, """
        ....k.....k.....
        ....k.....k.....
        .kkkkkkkkkkkkk..
        .kbbbbbbbbbbbk..
        .kbbbbbbbbbbbk..
        .kkkkkkkkkkkkk..
        .kwwdwwdwwdwwk..
        .kwwdwwdwwdwwk..
        .kdddddddddddk..
        .kwwdrrrrdwwwk..
        .kwwdrrrrdwwwk..
        .kdddddddddddk..
        .kwwdwwdwwdwwk..
        .kwwdwwdwwdwwk..
        .kkkkkkkkkkkkk..
        ................
    """),
    "LOCATION": (WHITE, """
        ................
        ......kkkk......
        ....kkrrrrkk....
        ...krrrrrrrrk...
        ...krrrkkrrrk...
        ..krrrk..krrrk..
        ..krrrk..krrrk..
        ...krrrkkrrrk...
        ...krrrrrrrrk...
        ....krrrrrrk....
        ....kkrrrrkk....
        .....krrrrk.....
        ......krrk......
        ......krrk......
        .......kk.......
        ................
    """),
    "LOCATION_CLEAR": (WHITE, """
        ................
        ................
        ..kk.......kk...
        .krrk.....krrk..
        .krrrk...krrrk..
        ..krrrk.krrrk...
        ...krrrkrrrk....
        ....krrrrrk.....
        .....krrrk......
        ....krrrrrk.....
        ...krrrkrrrk....
        ..krrrk.krrrk...
        .krrrk...krrrk..
        .krrk.....krrk..
        ..kk.......kk...
        ................
    """),
    # Fuchsia marks the pixels that lie outside the application icon.
    "APP_ICON": (FUCHSIA, """
        ................................
        ......kk...........kk...........
        .....kddk.........kddk..........
        .....kddk.........kddk..........
        .kkkkkddkkkkkkkkkkkddkkkkk......
        .kbbbbkkbbbbbbbbbbbkkbbbbk......
        .kbbbbbbbbbbbbbbbbbbbbbbbk......
        .kbbbbbbbbbbbbbbbbbbbbbbbk......
        .kbbbbbbbbbbbbbbbbbbbbbbbk......
        .kkkkkkkkkkkkkkkkkkkkkkkkk......
        .kwwwdwwwdwwwdwwwdwwwdwwwk......
        .kwwwdwwwdwwwdwwwdwwwdwwwk......
        .kwwwdwwwdwwwdwwwdwwwdwwwk......
        .kdddddddddddddddddddddddk......
        .kwwwdrrrdwwwdwwwdwwwdwwwk......
        .kwwwdrrrdwwwdwwwdwwwdwwwk......
        .kwwwdrrrdwwwdwwwdwwwkkkkkk.....
        .kdddddddddddddddddkkyyyyyykk...
        .kwwwdwwwdwwwdwwwdkyyyykyyyyyk..
        .kwwwdwwwdwwwdwwwkyyyyykyyyyyyk.
        .kwwwdwwwdwwwdwwwkyyyyykyyyyyyk.
        .kddddddddddddddkyyyyyykyyyyyyyk
        .kwwwdwwwdwwwdwwkyyyyyykyyyyyyyk
        .kwwwdwwwdwwwdwwkkyyyyykyyyyyykk
        .kwwwdwwwdwwwdwwkyyyyyykkkkkyyyk
        .kkkkkkkkkkkkkkkkyyyyyyyyyyyyyyk
        ................kyyyyyyyyyyyyyyk
        .................kyyyyyyyyyyyyk.
        .................kyyyyyyyyyyyyk.
        ..................kyyyyykyyyyk..
        ...................kkyyyyyykk...
        .....................kkkkkk.....
    """),
}

SIZES = {
    "BMP_HOME": (16, 16), "BMP_REMIND": (16, 16), "BMP_PRIVATE": (16, 16),
    "BMP_LOW": (8, 16), "BMP_NORMAL": (8, 16), "BMP_HIGH": (8, 16),
    "BMP_TASK": (16, 16), "BMP_EVENT": (16, 16), "BMP_HANDSHAK": (16, 16),
    "PREVBUTTON": (10, 10), "NEXTBUTTON": (10, 10),
    "TODAY": (16, 16), "LOCATION": (16, 16), "LOCATION_CLEAR": (16, 16),
    "APP_ICON": (32, 32),
}

FILE_HEADER = struct.Struct("<2sIHHI")
INFO_HEADER = struct.Struct("<IiiHHIIiiII")


def pixels(name):
    """The picture as rows of palette indices, top row first."""
    background, art = PICTURES[name]
    rows = [line.strip() for line in art.strip().splitlines()]
    width, height = SIZES[name]
    if len(rows) != height:
        raise ValueError(f"{name}: {len(rows)} rows, expected {height}")
    result = []
    for y, row in enumerate(rows):
        if len(row) != width:
            raise ValueError(f"{name} row {y}: {len(row)} pixels, expected {width}")
        try:
            result.append([background if ch == "." else LEGEND[ch] for ch in row])
        except KeyError as err:
            raise ValueError(f"{name} row {y}: unknown colour {err}") from None
    return result


def row_stride(width):
    return (width * 4 + 31) // 32 * 4


def encode(grid):
    height, width = len(grid), len(grid[0])
    stride = row_stride(width)
    data = bytearray()
    for row in reversed(grid):
        packed = bytearray()
        for x in range(0, width, 2):
            hi = row[x]
            lo = row[x + 1] if x + 1 < width else 0
            packed.append(hi << 4 | lo)
        data += packed.ljust(stride, b"\0")
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    offset = FILE_HEADER.size + INFO_HEADER.size + len(table)
    info = INFO_HEADER.pack(INFO_HEADER.size, width, height, 1, 4, 0,
                            len(data), 0, 0, 16, 0)
    head = FILE_HEADER.pack(b"BM", offset + len(data), 0, 0, offset)
    return head + info + table + bytes(data)


def decode(blob):
    """Reads back a file written by encode(); raises ValueError on anything else."""
    if len(blob) < FILE_HEADER.size + INFO_HEADER.size:
        raise ValueError("too short")
    magic, file_size, _, _, offset = FILE_HEADER.unpack_from(blob, 0)
    (info_size, width, height, planes, bits, compression, image_size,
     _, _, used, _) = INFO_HEADER.unpack_from(blob, FILE_HEADER.size)
    if magic != b"BM":
        raise ValueError("not a bitmap")
    if file_size != len(blob):
        raise ValueError(f"header says {file_size} bytes, file has {len(blob)}")
    if info_size != 40 or planes != 1 or bits != 4 or compression != 0 or used != 16:
        raise ValueError("not an uncompressed 4-bit bitmap with 16 colours")
    if height <= 0:
        raise ValueError("rows not stored bottom-up")
    stride = row_stride(width)
    if offset != FILE_HEADER.size + info_size + 16 * 4:
        raise ValueError(f"pixel data at {offset}")
    if image_size != stride * height or offset + image_size != len(blob):
        raise ValueError("pixel data size does not match the dimensions")
    table_at = FILE_HEADER.size + info_size
    palette = [tuple(blob[table_at + 4 * i + 2 - c] for c in range(3)) for i in range(16)]
    grid = []
    for y in range(height):
        start = offset + (height - 1 - y) * stride
        row = []
        for x in range(width):
            byte = blob[start + x // 2]
            row.append(byte >> 4 if x % 2 == 0 else byte & 0x0F)
        grid.append(row)
    return width, height, palette, grid


def write_all():
    # Encode everything first so that a typo in one picture leaves no half-written set.
    blobs = {name: encode(pixels(name)) for name in PICTURES}
    for name, blob in blobs.items():
        path = bitmap_path(name)
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(blob)
        print(path.relative_to(ROOT))


def check_all():
    failures = 0
    for name in PICTURES:
        path = bitmap_path(name)
        try:
            width, height, palette, grid = decode(path.read_bytes())
            if (width, height) != SIZES[name]:
                raise ValueError(f"{width}x{height}, expected {SIZES[name][0]}x{SIZES[name][1]}")
            if palette != PALETTE:
                raise ValueError("colour table differs")
            if grid != pixels(name):
                raise ValueError("pixels differ from the picture in this script")
        except (OSError, ValueError) as err:
            print(f"FAIL {path.name}: {err}")
            failures += 1
        else:
            print(f"ok   {path.name} {width}x{height}")
    return failures == 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="verify the written files instead of writing them")
    args = parser.parse_args()
    if args.check:
        return 0 if check_all() else 1
    write_all()
    return 0


if __name__ == "__main__":
    sys.exit(main())
