#!/usr/bin/env bash
# Sets up the Windows cross build: the mingw-w64 compilers and Wine from
# Debian, then liblzma, libzstd, zlib, cJSON, OpenSSL (libssl and libcrypto)
# and the 7-Zip console program built for Windows from Debian's source
# packages. GoogleTest comes from the source that libgtest-dev ships. The
# libraries are kept outside the work tree, so that a fresh clone (CI's)
# builds none of them again:
# $VELA_WINDOWS_CACHE, by default ~/.cache/vela-windows, holds one folder per
# version of this script and of the compilers; build-windows/ARCH/deps links
# to it. A second run finds each library's stamp and builds nothing.
#   scripts/setup-windows.sh [--link-only] [x86_64|i686]...   (default: both)
# --link-only: only what the programs link, for a target that is built but
# never run (no 7-Zip program to put beside them).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/setup.sh

packages=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine64 locales)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
if ((${#missing[@]})); then
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# Wine runs the tests with the GBK code page (scripts/wine-run.sh), which it
# takes from the zh_CN.UTF-8 locale; without that locale it cannot name
# files in Chinese on the Linux side.
if ! locale -a 2>/dev/null | grep -qix 'zh_CN.utf8'; then
  $SUDO localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
fi

libraries=(lzma zstd zlib cjson openssl gtest 7zip)
if [[ ${1:-} == --link-only ]]; then
  libraries=(lzma zstd zlib cjson openssl gtest)
  shift
fi
arches=("$@")
if ((${#arches[@]} == 0)); then arches=(x86_64 i686); fi

top=$root/build-windows
cache=${VELA_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vela-windows}
sources=$cache/sources
jobs=$(nproc)
mkdir -p "$sources"
# ccache speeds a rebuild of the libraries when it is there; a fresh machine
# has none, and the libraries build as well without it.
ccache=""
if command -v ccache >/dev/null; then ccache="ccache "; fi
# Raise recipe when a build below changes; a new compiler counts as well.
recipe=2-$( (cat "$root"/cmake/toolchains/*.cmake; x86_64-w64-mingw32-gcc-posix --version) |
  sha256sum | cut -c1-12)
# A library added later has a revision of its own, raised when its build
# changes: it alone is built again, in the same folder.
declare -A revision=([7zip]=1)

# Debian's source packages through a private sources list: nothing under
# /etc or /var/lib/apt changes. Only the upstream tarball is used.
fetch_sources() {
  if compgen -G "$sources/$1_*.orig.tar.*" >/dev/null; then
    return
  fi
  local apt=$sources/apt
  mkdir -p "$apt/lists/partial" "$apt/parts"
  local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  cat >"$apt/sources.list" <<EOF
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm main
deb-src [signed-by=$keyring] http://deb.debian.org/debian-security bookworm-security main
EOF
  local options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/parts"
                 -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -qq)
  if [[ ! -e $apt/lists/updated ]]; then
    apt-get "${options[@]}" update
    touch "$apt/lists/updated"
  fi
  # Debian's own patches are not needed for a static library, and a missing
  # packaging tarball must not stop the build. A mirror may lack the newest
  # version (a security update, say); an older one listed serves as well.
  local version
  for version in "" $(apt-cache "${options[@]}" showsrc "$1" | sed -n 's/^Version: //p' | sort -rV); do
    (cd "$sources" && apt-get "${options[@]}" source --download-only "$1${version:+=$version}" || true)
    compgen -G "$sources/$1_*.orig.tar.*" >/dev/null && break
  done
  compgen -G "$sources/$1_*.orig.tar.*" >/dev/null || {
    echo "setup-windows: no source of $1" >&2
    exit 1
  }
}

# unpack PACKAGE DIR: the upstream tree of PACKAGE, fresh, in DIR.
unpack() {
  rm -rf "$2" && mkdir -p "$2"
  tar -xf "$(compgen -G "$sources/$1_*.orig.tar.*" | grep -v '\.asc$' | head -1)" -C "$2" --strip-components=1
}

build_lzma() {
  local arch=$1 prefix=$2 work=$3
  unpack xz-utils "$work/xz"
  cmake -S "$work/xz" -B "$work/xz/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-$arch.cmake" ${ccache:+-DCMAKE_C_COMPILER_LAUNCHER=ccache} \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
  cmake --build "$work/xz/build" --target liblzma -j "$jobs"
  mkdir -p "$prefix/lib" "$prefix/include"
  cp "$work/xz/build/liblzma.a" "$prefix/lib/"
  cp -r "$work/xz/src/liblzma/api/lzma.h" "$work/xz/src/liblzma/api/lzma" "$prefix/include/"
}

build_zstd() {
  local arch=$1 prefix=$2 work=$3
  unpack libzstd "$work/zstd"
  cmake -S "$work/zstd/build/cmake" -B "$work/zstd/out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-$arch.cmake" ${ccache:+-DCMAKE_C_COMPILER_LAUNCHER=ccache} \
    -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_STATIC=ON -DZSTD_BUILD_PROGRAMS=OFF -DZSTD_BUILD_TESTS=OFF \
    -DZSTD_LEGACY_SUPPORT=OFF -DZSTD_MULTITHREAD_SUPPORT=OFF >/dev/null
  cmake --build "$work/zstd/out" --target libzstd_static -j "$jobs"
  mkdir -p "$prefix/lib" "$prefix/include"
  cp "$work/zstd/out/lib/libzstd.a" "$prefix/lib/"
  cp "$work/zstd/lib/zstd.h" "$work/zstd/lib/zstd_errors.h" "$prefix/include/"
}

build_cjson() {
  local arch=$1 prefix=$2 work=$3
  unpack cjson "$work/cjson"
  cmake -S "$work/cjson" -B "$work/cjson/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-$arch.cmake" \
    -DBUILD_SHARED_LIBS=OFF -DENABLE_CJSON_TEST=OFF -DENABLE_CJSON_UTILS=OFF \
    -DENABLE_CUSTOM_COMPILER_FLAGS=OFF -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
  cmake --build "$work/cjson/build" -j "$jobs"
  cmake --install "$work/cjson/build" >/dev/null
}

# zlib's CMake build writes its zconf.h into the build folder.
build_zlib() {
  local arch=$1 prefix=$2 work=$3
  unpack zlib "$work/zlib"
  cmake -S "$work/zlib" -B "$work/zlib/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-$arch.cmake" ${ccache:+-DCMAKE_C_COMPILER_LAUNCHER=ccache} \
    >/dev/null
  cmake --build "$work/zlib/build" --target zlibstatic -j "$jobs"
  mkdir -p "$prefix/lib" "$prefix/include"
  cp "$work/zlib/build/libzlibstatic.a" "$prefix/lib/libz.a"
  cp "$work/zlib/zlib.h" "$work/zlib/build/zconf.h" "$prefix/include/"
}

# libcrypto for MD5, Ed25519 signatures and PEM files, and libssl for HTTPS:
# TLS 1.2 and 1.3 only, with what servers and CDNs offer (ECDHE over P-256
# and X25519, RSA and ECDSA certificates, AES-GCM and ChaCha20-Poly1305).
# Everything else is left out, and -O1 halves the build time at no cost that
# matters for hashing files and a handshake now and then.
build_openssl() {
  local arch=$1 prefix=$2 work=$3
  unpack openssl "$work/openssl"
  # OpenSSL reads its configuration and default trust roots from its folder:
  # on Windows one in Program Files, where only administrators write, never
  # the build machine's path, which would name a folder any user may make
  # on the player's drive. No configuration file is read at all.
  local target=mingw64 folder="C:/Program Files/Common Files/SSL"
  if [[ $arch == i686 ]]; then target=mingw folder="C:/Program Files (x86)/Common Files/SSL"; fi
  (
    cd "$work/openssl"
    export CC="$ccache$arch-w64-mingw32-gcc" AR=$arch-w64-mingw32-ar
    export RANLIB=$arch-w64-mingw32-ranlib RC=$arch-w64-mingw32-windres
    ./Configure "$target" --prefix="$prefix" -O1 no-autoload-config \
      no-shared no-asm no-tests no-engine no-dso no-legacy no-module no-deprecated \
      no-ssl no-tls1 no-tls1_1 no-dtls no-psk no-srp no-srtp no-comp no-async no-ui-console \
      no-nextprotoneg no-cms no-ct no-ocsp no-ts no-cmp no-rfc3779 no-dsa no-ec2m no-gost \
      no-idea no-rc2 no-rc4 no-rc5 no-seed no-camellia no-aria no-sm2 no-sm3 no-sm4 \
      no-whirlpool no-siphash no-scrypt no-mdc2 no-md4 no-rmd160 no-bf no-cast \
      no-des no-ocb no-siv no-dh no-ssl-trace no-ktls >/dev/null
    # Configure, run on Linux, takes a Windows path for a relative one.
    sed -i "s|^OPENSSLDIR=.*|OPENSSLDIR=$folder|" Makefile
    make -s -j "$jobs" build_generated >/dev/null
    make -s -j "$jobs" libcrypto.a libssl.a >/dev/null
  )
  mkdir -p "$prefix/lib" "$prefix/include"
  cp "$work/openssl/libcrypto.a" "$work/openssl/libssl.a" "$prefix/lib/"
  cp -r "$work/openssl/include/openssl" "$prefix/include/"
}

# The 7z-only console program (upstream's "7zr"): it packs and unpacks 7z
# archives, links everything statically and needs no DLL beside it. Upstream's
# own makefile drives the cross compiler; its -Werror is left out, so that a
# newer compiler's warnings cannot stop the build.
build_7zip() {
  local arch=$1 prefix=$2 work=$3
  unpack 7zip "$work/7zip"
  local compiler=$arch-w64-mingw32
  (
    cd "$work/7zip/CPP/7zip/Bundles/Alone7z"
    make -s -j "$jobs" -f makefile.gcc IS_MINGW=1 O="$work/7zip/out" CFLAGS_WARN_WALL= \
      RM="rm -f" MY_MKDIR="mkdir -p" RC="$compiler-windres" \
      CC="$ccache$compiler-gcc-posix" CXX="$ccache$compiler-g++-posix" >/dev/null
  )
  mkdir -p "$prefix/bin"
  cp "$work/7zip/out/7zr.exe" "$prefix/bin/"
}

build_gtest() {
  local arch=$1 prefix=$2 work=$3
  cmake -S /usr/src/googletest -B "$work/googletest" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-$arch.cmake" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build "$work/googletest" -j "$jobs"
  cmake --install "$work/googletest" >/dev/null
}

# RapidXML is headers only: the build machine's copy serves every target.
link_rapidxml() {
  mkdir -p "$1/include"
  ln -sfn /usr/include/rapidxml "$1/include/rapidxml"
}

# The pkg-config and CMake files of cJSON and GoogleTest name the folder they
# were installed into; in a cache filled before it moved out of the work
# tree, that is a work tree's deps folder, perhaps since removed. They are
# pointed at the cache.
point_at_cache() {
  local prefix=$1 arch=$2
  { grep -rlZ -E "/build-windows/$arch/deps" --include='*.pc' --include='*.cmake' "$prefix/lib" || true; } |
    xargs -0r sed -i -E "s|[^ \"'=]*/build-windows/$arch/deps|$prefix|g"
}

for arch in "${arches[@]}"; do
  prefix=$cache/$recipe/$arch
  work=$top/$arch/deps-work
  mkdir -p "$prefix" "$work"
  # A deps folder of its own is from before the cache moved out.
  [[ -L $top/$arch/deps || ! -e $top/$arch/deps ]] || rm -rf "$top/$arch/deps"
  ln -sfn "$prefix" "$top/$arch/deps"
  link_rapidxml "$prefix"
  # GoogleTest too: the build declares its test programs on both targets,
  # though only the x86_64 ones are built and run.
  for library in "${libraries[@]}"; do
    stamp=$prefix/.$library${revision[$library]:+-${revision[$library]}}-built
    [[ -e $stamp ]] && continue
    case $library in
      lzma) fetch_sources xz-utils ;;
      zstd) fetch_sources libzstd ;;
      zlib | cjson | openssl | 7zip) fetch_sources "$library" ;;
    esac
    echo "setup-windows: building $library for $arch"
    started=$SECONDS
    "build_$library" "$arch" "$prefix" "$work"
    touch "$stamp"
    echo "setup-windows: $library for $arch took $((SECONDS - started)) s"
  done
  point_at_cache "$prefix" "$arch"
  rm -rf "$work"
done
echo "setup-windows: ready for ${arches[*]}"
