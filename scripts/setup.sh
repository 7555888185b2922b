#!/usr/bin/env bash
# Installs the Debian packages LORIVEX needs and builds it.
#   scripts/setup.sh run    the packages to run the program, a release build
#   scripts/setup.sh test   also the test packages, the test build
#   scripts/setup.sh asan   the test build with AddressSanitizer and UBSan
#   scripts/setup.sh fuzz   clang and its libFuzzer runtime, the fuzz targets
# Sourced by run.sh and test.sh; prints where the build is in $LORIVEX_BUILD.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mode=${1:-run}

run_packages=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-qpa-plugins libsqlite3-dev
  libgl-dev xdg-utils fonts-noto-cjk qt6-translations-l10n
  libpoppler-qt6-dev libzip-dev libuchardet-dev libxml2-dev libtesseract-dev libleptonica-dev
  tesseract-ocr-jpn tesseract-ocr-eng)
test_packages=(libgtest-dev libbenchmark-dev xvfb x11-utils xdotool imagemagick openbox clang-format
  desktop-file-utils appstream dpkg-dev file qpdf poppler-utils shared-mime-info libglib2.0-bin
  sqlite3)
# The package check's lintian.
test_packages+=(lintian)
fuzz_packages=(clang libclang-rt-14-dev)

packages=("${run_packages[@]}")
case "$mode" in
  run) ;;
  fuzz) packages+=("${fuzz_packages[@]}") ;;
  *) packages+=("${test_packages[@]}") ;;
esac

missing=()
for p in "${packages[@]}"; do
  # Captured, not piped into grep: under pipefail an early-exiting grep could
  # make an installed package look missing.
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ $status == *"install ok installed"* ]] || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    sudo=()
  elif command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
  else
    echo "LORIVEX: these Debian packages are missing: ${missing[*]}" >&2
    echo "LORIVEX: root is needed to install them, and sudo is not installed." >&2
    echo "LORIVEX: run this command as root, or install them yourself with:" >&2
    echo "  apt-get install ${missing[*]}" >&2
    exit 1
  fi
  echo "LORIVEX: installing ${missing[*]}"
  if ! "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q ||
     ! "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"; then
    echo "LORIVEX: could not install ${missing[*]} (apt-get failed; see above)." >&2
    exit 1
  fi
fi

case "$mode" in
  run)  build="$root/build/release"; flags=(-DCMAKE_BUILD_TYPE=Release -DLORIVEX_TESTS=OFF) ;;
  test) build="$root/build/test"; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DLORIVEX_TESTS=ON -DLORIVEX_BENCH=ON -DLORIVEX_WERROR=ON) ;;
  asan) build="$root/build/asan"; flags=(-DCMAKE_BUILD_TYPE=Debug -DLORIVEX_TESTS=ON -DLORIVEX_SANITIZE=ON -DLORIVEX_WERROR=ON) ;;
  fuzz) build="$root/build/fuzz"; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++
          -DLORIVEX_TESTS=OFF -DLORIVEX_FUZZ=ON) ;;
  *) echo "usage: scripts/setup.sh run|test|asan|fuzz" >&2; exit 2 ;;
esac

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja "${flags[@]}" >/dev/null
fi
cmake --build "$build"
export LORIVEX_BUILD="$build"
