# Cross-compiles Windows programs with mingw-w64.
# AGENT_ARCH: i686 (the shipped 32-bit programs, default) or x86_64.
# AGENT_THREAD_MODEL: posix (default; GoogleTest needs it) or win32 (the shipped
# programs: no winpthreads, so no import newer than the oldest supported Windows).
set(AGENT_ARCH i686 CACHE STRING "Target processor: i686 or x86_64")
set_property(CACHE AGENT_ARCH PROPERTY STRINGS i686 x86_64)
set(AGENT_THREAD_MODEL posix CACHE STRING "mingw-w64 thread model: posix or win32")
set_property(CACHE AGENT_THREAD_MODEL PROPERTY STRINGS posix win32)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES AGENT_ARCH AGENT_THREAD_MODEL)

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${AGENT_ARCH})
set(triple ${AGENT_ARCH}-w64-mingw32)

set(CMAKE_C_COMPILER   ${triple}-gcc-${AGENT_THREAD_MODEL})
set(CMAKE_CXX_COMPILER ${triple}-g++-${AGENT_THREAD_MODEL})
set(CMAKE_RC_COMPILER  ${triple}-windres)
set(CMAKE_OBJCOPY      ${triple}-objcopy)
set(AGENT_OBJDUMP      ${triple}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
