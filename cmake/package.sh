#!/usr/bin/env bash
# Builds the Debian package (make package): cmake/package.sh BUILD_FOLDER
#
# The programs alone (no tests), Release, for the prefix /usr, compiled and
# linked with the hardening flags dpkg-buildflags gives with every hardening
# feature on (fortify, stack protector, relro, bindnow); CPack then packs
# them into BUILD_FOLDER/rivizi_0.9_<arch>.deb, stripped, their .comment
# sections removed (RIVIZI_DEBIAN_PACKAGE, see cmake/install.cmake).
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 BUILD_FOLDER" >&2
  exit 2
fi
src=$(cd "$(dirname "$0")/.." && pwd)
build=$1
for tool in dpkg-buildflags cpack; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$0: $tool is missing (Debian packages dpkg-dev, cmake)" >&2; exit 1; }
done
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DRIVIZI_BUILD_TESTS=OFF \
  -DRIVIZI_DEBIAN_PACKAGE=ON -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build" -j"${JOBS:-2}"
(cd "$build" && cpack -G DEB >/dev/null)
