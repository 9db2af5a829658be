# The compile and link settings that every target of the project takes, as one INTERFACE target
# that each links PRIVATE: strict warnings, no implicit text conversions, the hardening of a
# distribution build, and on demand the address and undefined-behaviour sanitizers.
option(PINDLE_WERROR "Fail the build on any warning" OFF)
option(PINDLE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(PINDLE_PRECOMPILE "Compile the Qt and standard headers of each library and of the tests once" ON)

# A compiler cache, where one is installed, makes a second build of unchanged sources cheap.
find_program(PINDLE_CCACHE ccache)
if(PINDLE_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  # Precompiled headers change nothing that ccache's checks of time stamps and macros would see.
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${PINDLE_CCACHE})
endif()

set(CMAKE_CXX_EXTENSIONS OFF)

add_library(pindle_settings INTERFACE)
target_compile_options(pindle_settings INTERFACE
  -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Wold-style-cast -Wformat -Werror=format-security
  -Winvalid-pch -fstack-protector-strong
  $<$<BOOL:${PINDLE_WERROR}>:-Werror>)
# Text is never converted from or to bytes behind the code's back; nothing that Qt 5.15, the oldest
# Qt built here, already calls deprecated.
target_compile_definitions(pindle_settings INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY QT_USE_QSTRINGBUILDER
  QT_DISABLE_DEPRECATED_BEFORE=0x050F00)
# Full RELRO: the relocations are read-only once the program has started.
target_link_options(pindle_settings INTERFACE -Wl,-z,relro -Wl,-z,now)

if(PINDLE_SANITIZE)
  set(sanitize -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_compile_options(pindle_settings INTERFACE ${sanitize})
  target_link_options(pindle_settings INTERFACE ${sanitize})
else()
  # The checked string and memory functions, which need the optimiser (and which the sanitizers
  # replace). A toolchain may define the macro already: it is undefined first, not redefined.
  set(optimising $<OR:$<CONFIG:Release>,$<CONFIG:RelWithDebInfo>,$<CONFIG:MinSizeRel>>)
  target_compile_options(pindle_settings INTERFACE "$<${optimising}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()

# pindle_precompile(TARGET HEADER...): the target's sources begin with those headers, compiled once
# for the target. Only Qt's and the standard library's headers are given, so every warning about
# the project's own code stays where it was.
function(pindle_precompile target)
  if(PINDLE_PRECOMPILE)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()
