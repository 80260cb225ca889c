"""The seed files of the fuzz targets of what users and their machines hand
the program, made here (fuzz/seed_corpora.py writes them out):

- hap: Hap frames as the ffmpeg command encodes them (Hap, Hap Alpha, Hap Q;
  Snappy, uncompressed and chunked), a Hap Q frame with an alpha plane put
  together here, each with the kind and size its track declares (and odd
  declared sizes that round to the same blocks);
- edid: EDID blocks of common monitors written out from the EDID layout
  (header, manufacturer id, product code, serial, date, basic parameters,
  chromaticity, timings, descriptors: the native mode, range limits, the
  monitor name 0xFC and serial 0xFF, extension blocks), checksums right,
  with damaged ones beside them; and arrangements of displays using them;
- drop: path lists as window systems hand them, and folders of entries;
- image: small images of each format the codec library reads, written with
  ImageMagick's convert;
- movie: short movies of every container and codec the player lists, as the
  ffmpeg command makes them (with and without sound, odd sizes, Hap), each
  with the two bytes of where to start or seek.

Each maker takes a scratch folder and a random source and returns
(case name, bytes) pairs, without the byte that picks the case.
"""

import json
import os
import struct
import subprocess

# target -> its source (whose case names the seeds' last byte picks)
SOURCES = {'movie': 'ZelFuzzMovie.cc', 'hap': 'ZelFuzzHap.cc', 'edid': 'ZelFuzzEdid.cc', 'drop': 'ZelFuzzDrop.cc', 'image': 'ZelFuzzImage.cc'}


def run(command):
    subprocess.run(command, check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)


# Movies ---------------------------------------------------------------------------------

# (file name, video options, audio options or None, width, height): the containers the player
# lists (.mov, .mp4, .m4v, .avi, .mpg, .ogv, .gif) with the codecs they commonly hold.
MOVIES = [
    ('h264.mp4', ['-c:v', 'libx264', '-pix_fmt', 'yuv420p', '-preset', 'ultrafast'], ['-c:a', 'aac'], 64, 36),
    ('h264-silent.m4v', ['-c:v', 'libx264', '-pix_fmt', 'yuv420p', '-preset', 'ultrafast'], None, 33, 17),
    ('prores.mov', ['-c:v', 'prores_ks', '-profile:v', '0'], ['-c:a', 'pcm_s16le'], 64, 36),
    ('mjpeg.avi', ['-c:v', 'mjpeg', '-q:v', '8', '-pix_fmt', 'yuvj420p'], ['-c:a', 'pcm_s16le', '-ac', '6'], 31, 19),
    ('mpeg4.avi', ['-c:v', 'mpeg4', '-q:v', '5'], ['-c:a', 'pcm_s16le'], 64, 36),
    ('mpeg2.mpg', ['-c:v', 'mpeg2video', '-q:v', '5'], ['-c:a', 'mp2'], 64, 48),
    ('hap.mov', ['-c:v', 'hap'], None, 32, 24),
    ('hap-q.mov', ['-c:v', 'hap', '-format', 'hap_q'], ['-c:a', 'pcm_s16le'], 36, 20),
    ('png.mov', ['-c:v', 'png'], None, 16, 16),
    ('theora.ogv', ['-c:v', 'libtheora', '-q:v', '3'], ['-c:a', 'libvorbis'], 48, 32),
    ('anim.gif', ['-c:v', 'gif'], None, 24, 16),
]


def make_movie(scratch, rng):
    seeds = []
    for name, video, audio, width, height in MOVIES:
        path = os.path.join(scratch, name)
        sound = ['-f', 'lavfi', '-i', 'sine=f=330:d=0.3:sample_rate=16000', *audio, '-shortest'] if audio else ['-an']
        run(['ffmpeg', '-nostdin', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i', f'testsrc2=s={width}x{height}:r=10:d=0.3',
             *sound, *video, path])
        with open(path, 'rb') as f:
            movie = f.read()
        for case in ('reader', 'ffmpeg'):
            seeds.append((case, struct.pack('<H', rng.randrange(65536)) + movie))
    return seeds


# Hap frames ---------------------------------------------------------------------------------

HAP_KINDS = {'Hap1': 0, 'Hap5': 1, 'HapY': 2, 'HapM': 3, 'HapA': 4}


def hap_sample(scratch, width, height, options):
    """The stored sample of one frame the ffmpeg command encodes with `options`."""
    path = os.path.join(scratch, 'frame.hap')
    run(['ffmpeg', '-nostdin', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i', f'testsrc2=s={width}x{height}:r=1:d=1',
         '-vf', 'format=rgba,colorchannelmixer=aa=0.5', '-frames:v', '1', '-c:v', 'hap', *options, '-f', 'rawvideo', path])
    with open(path, 'rb') as f:
        return f.read()


def hap_input(kind, width, height, sample):
    return bytes([HAP_KINDS[kind]]) + struct.pack('<HH', width, height) + sample


def section(kind, payload):
    """A Hap section: a 24-bit size and its type, or a zero size and a 32-bit one."""
    if len(payload) < 1 << 24:
        return struct.pack('<I', len(payload))[:3] + bytes([kind]) + payload
    return b'\0\0\0' + bytes([kind]) + struct.pack('<I', len(payload)) + payload


def make_hap(scratch, rng):
    seeds = []
    encodings = [
        ('Hap1', ['-format', 'hap']),
        ('Hap5', ['-format', 'hap_alpha']),
        ('HapY', ['-format', 'hap_q']),
        ('Hap1', ['-format', 'hap', '-chunks', '4']),
        ('Hap5', ['-format', 'hap_alpha', '-compressor', 'none']),
        ('HapY', ['-format', 'hap_q', '-chunks', '2', '-compressor', 'none']),
    ]
    for kind, options in encodings:
        sample = hap_sample(scratch, 32, 24, options)
        seeds.append(('unpack', hap_input(kind, 32, 24, sample)))
        seeds.append(('draw', hap_input(kind, 32, 24, sample)))
        # A declared size that is not a multiple of 4 rounds to the same blocks.
        seeds.append(('draw', hap_input(kind, 29, 21, sample)))
    # Hap Q with an alpha plane: the Hap Q texture and an uncompressed RGTC1 plane of 8 x 6 blocks.
    texture = hap_sample(scratch, 32, 24, ['-format', 'hap_q', '-compressor', 'none'])
    alpha = section(0xA1, bytes([0x80, 0x40, 0, 0, 0, 0, 0, 0]) * (8 * 6))
    seeds.append(('draw', hap_input('HapM', 32, 24, section(0x0D, texture + alpha))))
    # The frame case reads its fields from the end; a few byte patterns start it.
    for _ in range(4):
        seeds.append(('frame', bytes(rng.randrange(256) for _ in range(rng.randrange(16, 200)))))
    return seeds


# EDID blocks --------------------------------------------------------------------------------

def manufacturer(code):
    """The 16-bit id of three letters, big-endian: five bits each, "A" = 1."""
    value = (ord(code[0]) - 0x40) << 10 | (ord(code[1]) - 0x40) << 5 | (ord(code[2]) - 0x40)
    return struct.pack('>H', value)


def detailed_timing(clock_khz, width, height, h_blank, v_blank, h_offset, h_sync, v_offset, v_sync, size_mm):
    """An 18-byte detailed timing descriptor (clock in 10 kHz units, sizes split in low bytes and high nibbles)."""
    w_mm, h_mm = size_mm
    return bytes([
        (clock_khz // 10) & 0xFF, (clock_khz // 10) >> 8,
        width & 0xFF, h_blank & 0xFF, (width >> 8) << 4 | h_blank >> 8,
        height & 0xFF, v_blank & 0xFF, (height >> 8) << 4 | v_blank >> 8,
        h_offset & 0xFF, h_sync & 0xFF, (v_offset & 0xF) << 4 | (v_sync & 0xF),
        (h_offset >> 8) << 6 | (h_sync >> 8) << 4 | (v_offset >> 4) << 2 | (v_sync >> 4),
        w_mm & 0xFF, h_mm & 0xFF, (w_mm >> 8) << 4 | h_mm >> 8,
        0, 0, 0x1E,
    ])


def display_descriptor(tag, data):
    """An 18-byte display descriptor: three zero bytes, its tag, a zero, 13 bytes of data."""
    if isinstance(data, str):
        text = data.encode('ascii')[:13]
        data = text + (b'\n' + b' ' * 12 if len(text) < 13 else b'')
    return b'\0\0\0' + bytes([tag, 0]) + data[:13].ljust(13, b'\0')


def range_limits(v_min, v_max, h_min_khz, h_max_khz, clock_mhz):
    return display_descriptor(0xFD, bytes([v_min, v_max, h_min_khz, h_max_khz, (clock_mhz + 9) // 10, 1, 0x0A]) + b' ' * 6)


def checksummed(block):
    return block[:127] + bytes([(-sum(block[:127])) & 0xFF])


# Timings: clock (kHz), active and blanking sizes, sync offsets and widths.
TIMINGS = {
    '1080p60': (148500, 1920, 1080, 280, 45, 88, 44, 4, 5),
    '1080p144': (325080, 1920, 1080, 160, 42, 48, 32, 3, 5),
    '1440p60': (241500, 2560, 1440, 160, 41, 48, 32, 3, 5),
    '2160p60': (533250, 3840, 2160, 160, 62, 48, 32, 3, 5),
    '1200p60': (154000, 1920, 1200, 160, 35, 48, 32, 3, 6),
}


def edid(code, product, serial, week, year, name, size_cm, timing, input_byte=0xA5, serial_text=None, panel_text=None,
         extensions=()):
    """A base block and its extension blocks, as a monitor of these values reports them."""
    block = bytes([0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0])
    block += manufacturer(code) + struct.pack('<HI', product, serial) + bytes([week, year - 1990, 1, 4])
    block += bytes([input_byte, size_cm[0], size_cm[1], 120, 0x3A])
    block += bytes([0xEE, 0x91, 0xA3, 0x54, 0x4C, 0x99, 0x26, 0x0F, 0x50, 0x54])  # sRGB primaries and white
    block += bytes([0x21, 0x08, 0x00])  # established timings: 640x480, 800x600, 1024x768 at 60 Hz
    block += bytes([0xD1, 0xC0, 0x81, 0x80, 0x95, 0x00, 0xB3, 0x00]) + b'\x01\x01' * 4  # standard timings, four unused
    descriptors = [detailed_timing(*TIMINGS[timing], (size_cm[0] * 10, size_cm[1] * 10))]
    clock = TIMINGS[timing][0] // 1000
    descriptors.append(range_limits(24, 75 if '144' not in timing else 144, 30, 160 if clock < 300 else 255, clock))
    if name is not None:
        descriptors.append(display_descriptor(0xFC, name))
    if serial_text:
        descriptors.append(display_descriptor(0xFF, serial_text))
    if panel_text:
        descriptors.append(display_descriptor(0xFE, panel_text))
    while len(descriptors) < 4:
        descriptors.append(display_descriptor(0x10, b''))  # a dummy descriptor
    block += b''.join(descriptors[:4]) + bytes([len(extensions), 0])
    return checksummed(block) + b''.join(extensions)


def cea_extension(vics, hdmi=True, audio=True):
    """A CTA-861 extension block: its video (and audio, HDMI) data blocks, one detailed timing, checksum."""
    blocks = bytes([0x40 | len(vics)]) + bytes(vics)
    if audio:
        blocks += bytes([0x23, 0x09, 0x07, 0x07])  # two-channel LPCM at 32 to 48 kHz
        blocks += bytes([0x83, 0x01, 0x00, 0x00])  # speakers: front left and right
    if hdmi:
        blocks += bytes([0x65, 0x03, 0x0C, 0x00, 0x10, 0x00])  # HDMI vendor block, physical address 1.0.0.0
    dtd = detailed_timing(*TIMINGS['1080p60'], (600, 340))
    block = bytes([0x02, 0x03, 4 + len(blocks), 0xF0 | 1]) + blocks + dtd
    return checksummed(block.ljust(128, b'\0'))


MONITORS = [
    # manufacturer, product code, serial, week, year, monitor name, size in cm, native mode, extras
    ('DEL', 0xA13D, 0x4C4B3153, 10, 2020, 'DELL U2720Q', (60, 34), '2160p60', {'serial_text': 'F8KG1234567L'}),
    ('GSM', 0x7707, 0x0004E1A3, 45, 2019, 'LG HDR 4K', (60, 34), '2160p60', {'extensions': [cea_extension([16, 4, 3, 97, 95])]}),
    ('SAM', 0x0D1A, 0x4D493633, 3, 2018, 'C27F390', (60, 34), '1080p60', {'input_byte': 0x80, 'extensions': [cea_extension([16, 31, 4])]}),
    ('HWP', 0x3406, 0x01010101, 22, 2021, 'HP E24 G4', (53, 30), '1080p60', {'serial_text': 'CNC1220ABC'}),
    ('BNQ', 0x7F42, 0x00005445, 51, 2019, 'BenQ GW2480', (53, 30), '1080p60', {}),
    ('AUS', 0x24B1, 0x0001D7B8, 8, 2017, 'VG248', (53, 30), '1080p144', {}),
    ('BOE', 0x0868, 0, 1, 2019, None, (31, 17), '1080p60', {'panel_text': 'NV140FHM-N49', 'input_byte': 0x95}),
    ('APP', 0x9226, 0x01020304, 30, 2016, 'Thunderbolt', (60, 34), '1440p60', {'input_byte': 0xB5}),
    ('PHL', 0xC18A, 0x0000A1B2, 12, 2018, 'PHL 243V7', (53, 30), '1080p60', {'extensions': [cea_extension([16], audio=False)]}),
    ('AOC', 0x2402, 0x000002F3, 40, 2020, '24G2W1G4', (53, 30), '1080p144', {}),
    ('ENC', 0x2730, 0x0395A6C1, 17, 2021, 'EV2785', (60, 34), '2160p60', {}),
    ('LEN', 0x61A9, 0x4C304B31, 26, 2022, 'T24i-30', (53, 30), '1200p60', {}),
]


def monitor_edids():
    return [edid(code, product, serial, week, year, name, size, timing, **extra)
            for code, product, serial, week, year, name, size, timing, extra in MONITORS]


def display_header(display_id, x, y, width, height, pixel_width, pixel_height, mm, flags, edid_bytes, vendor_model=None):
    header = bytes([display_id]) + struct.pack('<hhHHHHHH', x, y, width, height, pixel_width, pixel_height, mm[0], mm[1])
    header += bytes([flags]) + (struct.pack('<II', *vendor_model) if flags & 16 else b'')
    length = min(len(edid_bytes), 510) // 2
    return header + bytes([length]) + edid_bytes[:length * 2]


def make_edid(scratch, rng):
    seeds = []
    edids = monitor_edids()
    for block in edids:
        seeds.append(('name', b'\0' + block))
    dell = edids[0]
    damaged = bytearray(dell)
    damaged[127] ^= 1
    seeds += [
        ('name', b'\0' + bytes(damaged)),  # checksum wrong
        ('name', b'\1' + bytes(damaged)),  # made right again by the harness
        ('name', b'\0' + dell[:100]),  # cut short
        ('name', b'\0' + dell[:8]),  # the header alone
        ('name', b'\1' + dell[:8] + bytes(120)),  # a header and nothing
        ('name', b'\1' + bytes([dell[0] ^ 1]) + dell[1:128]),  # no header
    ]
    # Arrangements: one display; two side by side (primary left, one scaled 2x); a mirrored pair;
    # three, one rotated and one without an EDID but with a vendor and model; a damaged EDID.
    arrangements = [
        [(1, 0, 0, 1920, 1080, 1920, 1080, (530, 300), 1, edids[4])],
        [(1, 0, 0, 2560, 1440, 2560, 1440, (600, 340), 1, edids[7]), (2, 2560, 0, 1920, 1080, 3840, 2160, (600, 340), 0, edids[0])],
        [(3, 0, 0, 1920, 1080, 1920, 1080, (530, 300), 3, edids[2]), (4, 0, 0, 1920, 1080, 1920, 1080, (530, 300), 2, edids[3])],
        [(5, 0, 0, 1920, 1200, 1920, 1200, (530, 300), 1, edids[11]), (6, -1080, 0, 1080, 1920, 1080, 1920, (300, 530), 4, edids[5]),
         (7, 1920, 0, 1280, 800, 2560, 1600, (0, 0), 16, b'', (0x610, 0xA050))],
        [(8, 0, 0, 1920, 1080, 1920, 1080, (310, 170), 1, bytes(damaged)), (9, 1920, -200, 1920, 1080, 1920, 1080, (530, 300), 33, bytes(damaged))],
    ]
    selectors = [{'type': 'active'}, {'type': 'primary'}, {'type': 'secondary'}, {'type': 'match-id', 'id': 2},
                 {'type': 'match-name', 'name': 'DELL'}, {'type': 'match-name', 'name': ''}, {'type': 'match-id', 'id': 99},
                 {'type': 'match-name', 'name': 'Unknown display'}, {'type': None}, {'type': 'match-name'}]
    for i, displays in enumerate(arrangements):
        for selector in selectors[i * 2:i * 2 + 2]:
            data = bytes([len(displays)]) + b''.join(display_header(*d) for d in displays) + json.dumps(selector).encode()
            seeds.append(('screens', data))
    return seeds


# Dropped paths and folders ------------------------------------------------------------------

PATHS = [
    ['/home/me/Movies/Holiday films'],
    ['/home/me/Movies/Holiday films/', '/home/me/Movies/scene: part 2.mov'],
    ['/media/me/CARD/DCIM/100 MEDIA/clip #1 (50% faster) & more?.mp4'],
    ['/home/me/caf\u00e9/\u65e5\u672c\u8a9e/\U0001F3AC.mov'],
    ['/home/me/Filme/Urlaub \u00e4\u00f6\u00fc/Strand.MOV'],
    ['/', '//', '/tmp/../tmp/./a//b/'],
    ['/proc/self/cwd', '/dev/null', '/tmp'],
    ['relative/folder', '~/Movies', 'file:///tmp/x', 'http://example.com/a b'],
]


def fdp_string(text):
    """Bytes that FuzzedDataProvider's ConsumeRandomLengthString reads as `text`: a backslash is
    doubled, and a backslash followed by another byte ends the text."""
    return text.replace(b'\\', b'\\\\') + b'\\\n'


def make_drop(scratch, rng):
    seeds = []
    for paths in PATHS:
        data = b''.join(fdp_string(p.encode('utf-8', 'surrogateescape') if isinstance(p, str) else p) for p in paths)
        # The two floats of the position and the choices are read from the end.
        seeds.append(('paths', data + bytes(16)))
    # A path whose bytes are not UTF-8 (as on old archives and memory cards).
    seeds.append(('paths', fdp_string(b'/mnt/old/Urlaub \xe4\xf6\xfc/clip.MOV') + bytes(16)))
    # Folders: the case reads names and choices from the front and the end; random bytes start it.
    for _ in range(12):
        seeds.append(('folder', bytes(rng.randrange(256) for _ in range(rng.randrange(24, 160)))))
    return seeds


# Images -------------------------------------------------------------------------------------

# name, ImageMagick output spec, extra options
IMAGES = [
    ('png-rgba', 'png32:{}', ['-alpha', 'set', '-channel', 'A', '-evaluate', 'set', '60%', '+channel']),
    ('png-grey', 'png8:{}', ['-colorspace', 'Gray']),
    ('png-16', 'png64:{}', []),
    ('png-palette', 'png8:{}', []),
    ('jpeg', 'jpg:{}', ['-quality', '50']),
    ('jpeg-grey', 'jpg:{}', ['-colorspace', 'Gray']),
    ('jpeg-cmyk', 'jpg:{}', ['-colorspace', 'CMYK']),
    ('bmp', 'bmp:{}', []),
    ('bmp-8', 'bmp:{}', ['-type', 'Palette']),
    ('gif', 'gif:{}', []),
    ('tiff', 'tiff:{}', ['-compress', 'lzw']),
    ('tiff-16', 'tiff:{}', ['-depth', '16']),
    ('tiff-cmyk', 'tiff:{}', ['-colorspace', 'CMYK']),
    ('tga', 'tga:{}', []),
    ('ppm', 'ppm:{}', []),
    ('pgm', 'pgm:{}', []),
    ('pbm', 'pbm:{}', []),
    ('pfm', 'pfm:{}', []),
    ('ico', 'ico:{}', []),
    ('webp', 'webp:{}', []),
    ('psd', 'psd:{}', []),
    ('exr', 'exr:{}', []),
    ('hdr', 'hdr:{}', []),
    ('j2k', 'j2k:{}', []),
    ('jp2', 'jp2:{}', []),
    ('pcx', 'pcx:{}', []),
    ('sgi', 'sgi:{}', []),
    ('ras', 'sun:{}', []),
    ('xbm', 'xbm:{}', []),
    ('xpm', 'xpm:{}', []),
    ('dds', 'dds:{}', ['-define', 'dds:compression=none']),
    ('wbmp', 'wbmp:{}', []),
]


def write_with_freeimage(path, fif):
    """Writes a 7 x 5 float RGB image with the codec library itself (for a format convert can't write)."""
    import ctypes
    library = ctypes.CDLL('libfreeimage.so.3')
    library.FreeImage_Allocate.restype = ctypes.c_void_p
    library.FreeImage_ConvertToRGBF.restype = ctypes.c_void_p
    library.FreeImage_ConvertToRGBF.argtypes = [ctypes.c_void_p]
    library.FreeImage_Save.argtypes = [ctypes.c_int, ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    library.FreeImage_Unload.argtypes = [ctypes.c_void_p]
    bitmap = library.FreeImage_Allocate(7, 5, 24, 0, 0, 0)
    converted = library.FreeImage_ConvertToRGBF(bitmap)
    saved = library.FreeImage_Save(fif, converted, path.encode(), 0)
    library.FreeImage_Unload(converted)
    library.FreeImage_Unload(bitmap)
    if not saved:
        raise OSError(f'FreeImage wrote no {path}')


FREEIMAGE_FORMATS = {'exr': 29}  # FIF_EXR


def make_image(scratch, rng):
    seeds = []
    for name, spec, options in IMAGES:
        path = os.path.join(scratch, name)
        try:
            # Without the dates of writing (PNG keeps them in chunks), the files are the same from run to run.
            run(['convert', '-size', '7x5', 'gradient:red-blue', *options, '+set', 'date:create', '+set', 'date:modify',
                 '-define', 'png:exclude-chunks=date,time', spec.format(path)])
        except (subprocess.CalledProcessError, FileNotFoundError):
            try:
                write_with_freeimage(path, FREEIMAGE_FORMATS[name])
            except (KeyError, OSError):
                print(f'image: neither convert nor the codec library writes {name} here; left out')
                continue
        with open(path, 'rb') as f:
            data = f.read()
        if len(data) <= 8192:
            seeds.append(('file', data))
    for url in ['file:/tmp/photo@2x.png', '/tmp/icon@9x.tiff', 'photo%402x.png', 'photo@2X.png', 'a@2x.b.png', '@1x', 'x@0x.png']:
        seeds.append(('name', url.encode()))
    return seeds


MAKERS = {'movie': make_movie, 'hap': make_hap, 'edid': make_edid, 'drop': make_drop, 'image': make_image}
