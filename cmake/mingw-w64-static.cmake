# Read after each project() of a MinGW-w64 build (CMAKE_PROJECT_INCLUDE of the toolchain file):
# the platform's own settings, which come after the toolchain file, look for import libraries
# (.dll.a) first; a static build takes only archives, so that a library pkg-config names
# (-lz) links in rather than asking for its DLL.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
