# A build for 64-bit ARM (Debian's arm64) on an amd64 machine, with Debian's cross compiler and the
# arm64 libraries installed beside the machine's own (multiarch). Its programs run here under
# qemu-aarch64-static, which the build uses for the one it runs itself (the menu icons) and CTest for
# the tests.
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# The Debian architecture, for the build flags, the package's name and its dependencies.
set(ELECTION_DEBIAN_ARCH arm64)

# The libraries are looked for in the arm64 folders (the library architecture), the headers are
# shared, and the programs the build runs (pkg-config, gzip, dpkg-buildflags) are the machine's own.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)

find_program(QEMU_AARCH64 qemu-aarch64-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_AARCH64})
