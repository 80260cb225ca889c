#!/usr/bin/env bash
# Installs every Debian package that building, running and testing QOBA needs.
# Safe to run again: packages already present are left alone.
set -euo pipefail

packages=(
  # toolchain and test frameworks
  build-essential cmake ninja-build pkg-config python3 git
  libgtest-dev libgmock-dev libbenchmark-dev
  # the composition generator's tests (tests/generator)
  python3-pytest
  # the fuzz targets (tools/fuzz.sh): clang with libFuzzer and its sanitizer runtimes
  clang libclang-rt-14-dev
  # libraries the program links
  libjson-c-dev
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev libswscale-dev
  libsnappy-dev
  libfreeimage-dev
  # pictures that FreeImage doesn't read: HEIF (libde265) and AVIF (dav1d, aom), which
  # libheif1 decodes and encodes (x265, aom) with its codecs built in; EXIF blocks
  libheif-dev libexif-dev
  libcurl4-openssl-dev ca-certificates
  libxml2-dev uuid-dev
  libmuparser-dev
  librtaudio-dev libasound2-dev libpulse-dev
  # a sound server with a null sink for the audio output tests
  pulseaudio pulseaudio-utils
  libhttp-parser-dev
  libstb-dev
  zlib1g-dev
  libzmq3-dev
  # windows, OpenGL and input
  libglfw3-dev libegl-dev libgl-dev libgles-dev libegl1 libgl1-mesa-dri libglx-mesa0
  # Vulkan memory that the software GL takes as texture storage (textures written in place)
  libvulkan-dev mesa-vulkan-drivers
  libx11-dev libxrandr-dev libxtst-dev libxcb1-dev libxcb-shm0-dev
  # keyboard layouts (xkbcommon with its X11 part, the layouts' data); setxkbmap for their tests
  libxkbcommon-dev libxkbcommon-x11-dev libxcb-xkb-dev xkb-data x11-xkb-utils
  libxres-dev
  hwdata
  # text, fonts and locale
  libfreetype-dev libharfbuzz-dev libfontconfig-dev libicu-dev libre2-dev
  fonts-dejavu-core fonts-noto-color-emoji fonts-symbola
  fonts-urw-base35
  # headless display and test fixtures
  xvfb xauth ffmpeg imagemagick
  # the C library's locale data (strftime / strptime with localised names)
  locales
  # the peak memory of a test program, which bounds the stress script's copies at once
  time
  # the desktop files: the icon's PNGs rendered from its SVG, and the checks of
  # what `cmake --install` puts in place (desktop entry, metainfo, manual page)
  librsvg2-bin desktop-file-utils appstream groff-base
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  # The downloaded packages are not kept once installed: on a fresh machine
  # they come to more than a gigabyte, which the builds need more.
  $sudo apt-get install -y -qq --no-install-recommends -o APT::Keep-Downloaded-Packages=false "${missing[@]}"
fi

# Locales that the tests pin (date and time formats in en_US and de_DE).
# Generated only when `locale -a` lacks them.
for loc in en_US de_DE; do
  if ! locale -a 2>/dev/null | grep -qix "${loc}.utf-\?8"; then
    echo "install-deps: generating ${loc}.UTF-8"
    $sudo localedef -i "$loc" -c -f UTF-8 -A /usr/share/locale/locale.alias "${loc}.UTF-8"
  fi
done
