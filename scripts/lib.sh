# SPDX-License-Identifier: BSD-2-Clause
# Shared by scripts/start and scripts/test: the Debian packages the project
# needs, and the one way the build folder is configured.

BUILD_PACKAGES=(cmake make g++ pkg-config dpkg-dev qt6-base-dev libgl-dev libjpeg-dev libsodium-dev fonts-wine fontconfig)
TEST_PACKAGES=(libgtest-dev libbenchmark-dev libssl-dev openssl xvfb xauth x11-utils xdotool openbox
               imagemagick xclip clang clang-format clang-tidy valgrind dpkg-dev
               g++-mingw-w64-x86-64-posix wine wine64 googletest gpg gpg-agent age libgcrypt-mingw-w64-dev
               libz-mingw-w64-dev zlib1g-dev
               acl attr lintian devscripts desktop-file-utils appstream python3-debian x11-xkb-utils at-spi2-core python3-pyatspi dbus-x11)
# Building Qt for Windows from Debian's source (scripts/build-qt-windows):
# its configuration finds the host Qt's Qt6HostInfo, in qt6-base-dev.
QT_WINDOWS_PACKAGES=(qt6-base-dev dpkg-dev xz-utils patch cmake ninja-build perl qt6-base-dev-tools g++-mingw-w64-x86-64-posix)
# Building libsodium for Windows from Debian's source (scripts/build-libsodium-windows).
SODIUM_WINDOWS_PACKAGES=(dpkg-dev make autoconf automake libtool libsodium-dev g++-mingw-w64-x86-64-posix)
# The fuzzers' runtime has its own package on Debian 12; elsewhere clang carries it.
if apt-cache show libclang-rt-dev >/dev/null 2>&1; then
    TEST_PACKAGES+=(libclang-rt-dev)
fi

missing_packages() {
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed' ||
            printf '%s\n' "$package"
    done
}

# Installs what is missing when run as root; otherwise names the command.
require_packages() {
    local missing
    mapfile -t missing < <(missing_packages "$@")
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing: ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        apt-get -o DPkg::Lock::Timeout=600 update -qq
        apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    else
        echo "Missing packages. Install them with:" >&2
        echo "  sudo apt-get install --no-install-recommends ${missing[*]}" >&2
        exit 1
    fi
}

JOBS=$(nproc 2>/dev/null || echo 2)

# configure_build DIR [extra cmake arguments...]
configure_build() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARROWLEAF_WERROR=ON "$@" >/dev/null
}
