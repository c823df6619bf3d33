# Cross-builds for 64-bit Windows with Debian's MinGW-w64 (the posix-thread compilers, whose C++
# library has std::thread). Libraries come from the MinGW-w64 system root and from the prefix
# that scripts/windows builds (QV_WINDOWS_PREFIX); programs link statically so that an .exe needs
# no DLL beside it. Tests and the other built programs run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QV_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${QV_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QV_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QV_MINGW_TRIPLE}-windres)

# The prefix comes from the cache or, for the try_compile projects that CMake starts, from the
# environment that the first configure set.
if(NOT QV_WINDOWS_PREFIX AND DEFINED ENV{QV_WINDOWS_PREFIX})
  set(QV_WINDOWS_PREFIX "$ENV{QV_WINDOWS_PREFIX}")
endif()
if(QV_WINDOWS_PREFIX)
  set(ENV{QV_WINDOWS_PREFIX} "${QV_WINDOWS_PREFIX}")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QV_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH ${QV_WINDOWS_PREFIX} /usr/${QV_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static archives only: the system root also holds import libraries (libz.dll.a).
set(CMAKE_PROJECT_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/mingw-w64-static.cmake)
set(ZLIB_USE_STATIC_LIBS ON)

# pkg-config looks only at the Windows libraries and answers with their static link lines.
set(ENV{PKG_CONFIG_LIBDIR} "${QV_WINDOWS_PREFIX}/lib/pkgconfig:/usr/${QV_MINGW_TRIPLE}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_ARGN --static)

# The optimisation of the Linux release builds: at -O3 MinGW-w64's g++ 12 warns of overflows
# that cannot happen inside libstdc++'s inlined string and vector copies.
# (CMake appends its -O3 to any _INIT value, so the cache entries are set.)
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags for release builds")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags for release builds")

# libgcc, libstdc++ and winpthread linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

set(CMAKE_CROSSCOMPILING_EMULATOR wine)
