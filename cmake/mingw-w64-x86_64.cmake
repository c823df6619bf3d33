# Cross-builds for 64-bit Windows with Debian's MinGW-w64 (the posix-thread compilers, whose C++
# library has std::thread). Libraries come from the MinGW-w64 system root, from the prefix
# that scripts/windows builds (QV_WINDOWS_PREFIX) and from its Qt for Windows (QV_WINDOWS_QT,
# when the editor is built); programs link statically so that an .exe needs no DLL beside it.
# Tests and the other built programs run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QV_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${QV_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QV_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QV_MINGW_TRIPLE}-windres)

# The prefixes come from the cache or, for the try_compile projects that CMake starts, from the
# environment that the first configure set.
foreach(prefix QV_WINDOWS_PREFIX QV_WINDOWS_QT)
  if(NOT ${prefix} AND DEFINED ENV{${prefix}})
    set(${prefix} "$ENV{${prefix}}")
  endif()
  if(${prefix})
    set(ENV{${prefix}} "${${prefix}}")
  endif()
  list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ${prefix})
endforeach()

set(CMAKE_FIND_ROOT_PATH ${QV_WINDOWS_PREFIX} ${QV_WINDOWS_QT} /usr/${QV_MINGW_TRIPLE})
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

# No register use is assumed across a call into another function (GCC's -fipa-ra): an inline
# function or template instantiation compiled into several archives (std::mt19937's refill, in
# Qt and in platform/) is linked once, from whichever archive comes first, and the copy kept need
# not spare the registers that another archive's callers were compiled to keep live across it.
# Qt's QRandomGenerator crashed so on its 624th number (a settings write after opening a project).
set(CMAKE_C_FLAGS_INIT "-fno-ipa-ra")
set(CMAKE_CXX_FLAGS_INIT "-fno-ipa-ra")

# libgcc, libstdc++ and winpthread linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

set(CMAKE_CROSSCOMPILING_EMULATOR wine)
