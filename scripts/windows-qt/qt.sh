# Qt 6 for Windows, built static from Debian's qt6-base source package with MinGW-w64 and the
# host's Qt tools (moc, rcc, uic of the same version), with only what the editor and its window
# tests use: Core, Gui, Widgets, Test and the windows and offscreen platform plugins.
# Sourced by scripts/windows (after the other libraries, whose FreeType, libpng and zlib Qt
# uses, so that the program carries one copy of each); `windows_qt CACHE LIBRARIES JOBS` sets
# qt_prefix to
#   CACHE/qt-<key>
# where the key names the qt6-base source version, the toolchain (compiler, MinGW-w64 headers,
# cmake/mingw-w64-*.cmake), the host tools' version, the versions of the three libraries it
# uses and this folder's files (the recipe and its patches), and nothing else: other changes to
# the Windows build reuse a Qt that takes half an hour to build.
# Our changes to Qt's source are the *.patch files beside this one, applied in name order.

qt_recipe_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Where the host Qt keeps its CMake packages (Debian: under the multiarch library folder).
qt_host_cmake_dir() {
  dirname "$(dirname "$(ls /usr/lib/*/cmake/Qt6HostInfo/Qt6HostInfoConfig.cmake /usr/lib/cmake/Qt6HostInfo/Qt6HostInfoConfig.cmake 2>/dev/null | head -1)")"
}

qt_key() {
  local text p
  text="qt6-base=$(source_version qt6-base) $(x86_64-w64-mingw32-g++-posix --version | head -1)"
  for p in g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev libz-mingw-w64-dev qt6-base-dev-tools; do
    text+=" $p=$(dpkg-query -W -f='${Version}' "$p" 2>/dev/null || echo none)"
  done
  for p in freetype libpng1.6; do text+=" $p=$(source_version "$p")"; done
  text+=" $(cat "$qt_recipe_dir"/* "$qt_recipe_dir"/../../cmake/mingw-w64-*.cmake | sha256sum | cut -c1-16)"
  printf '%s' "$text" | sha256sum | cut -c1-16
}

# A static release build of qtbase alone, for 64-bit Windows with the host Qt's tools. Qt takes
# FreeType (the offscreen platform draws text with it), libpng and zlib from the project's
# libraries, its own HarfBuzz and PCRE2; it has no JPEG reader (the project reads pictures
# itself). The windows platform draws text with GDI: no DirectWrite, whose font database Qt
# builds only with Direct2D, which the editor does not need. Debian's +dfsg source drops
# src/3rdparty/wintab, hence no tablet events.
qt_configure_options=(
  -static -release -xplatform win32-g++ -qt-host-path /usr
  -nomake examples -nomake tests
  -no-opengl -no-dbus -no-direct2d -no-feature-directwrite -no-feature-tabletevent
  -no-feature-network -no-feature-sql -no-feature-xml -no-feature-printsupport
  -no-feature-concurrent -no-feature-vulkan -no-icu -no-libjpeg
  -system-freetype -system-libpng -system-zlib -qt-harfbuzz -qt-pcre
)

windows_qt() {
  local cache=$1 libraries=$2 jobs=$3 key work version
  key=$(qt_key)
  version=$(source_version qt6-base)
  qt_prefix=$cache/qt-$key
  if [ -f "$qt_prefix/.complete" ]; then
    echo "   cached"
    return 0
  fi
  work=$cache/work-qt-$key
  rm -rf "$work" "$qt_prefix"
  mkdir -p "$work"
  (
    cd "$work"
    apt-get source --download-only -qq qt6-base >/dev/null 2>&1
    dpkg-source -x --skip-debianization "$(ls qt6-base_*.dsc | head -1)" src >/dev/null
    for p in "$qt_recipe_dir"/*.patch; do
      [ -e "$p" ] || continue
      echo "   patch $(basename "$p")"
      patch -d src -p1 -s <"$p"
    done
    echo "   qt6-base $version: configure"
    mkdir build
    cd build
    ../src/configure "${qt_configure_options[@]}" -prefix "$qt_prefix" -- \
      -DCMAKE_TOOLCHAIN_FILE="$qt_recipe_dir/../../cmake/mingw-w64-x86_64.cmake" \
      -DQV_WINDOWS_PREFIX="$libraries" -DQT_HOST_PATH_CMAKE_DIR="$(qt_host_cmake_dir)" -Wno-dev >configure.log 2>&1 ||
      { tail -40 configure.log >&2; exit 1; }
    echo "   qt6-base: build ($jobs jobs)"
    cmake --build . --parallel "$jobs" >build.log 2>&1 ||
      { grep -m3 -B2 -A12 'error' build.log >&2; exit 1; }
    cmake --install . >install.log 2>&1 || { tail -20 install.log >&2; exit 1; }
  ) || return 1
  rm -rf "$work"
  # Only a complete prefix is reused: an interrupted build leaves no stamp, the next run starts over.
  touch "$qt_prefix/.complete"
}
