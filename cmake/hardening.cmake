# Hardening of the programs as Debian builds its packages: the flags of
# dpkg-buildflags with every hardening feature on (fortified C library calls,
# the stack protector, format checks, full RELRO and immediate binding), but
# only those: optimisation and debugging stay the build type's. Without
# dpkg-buildflags, the same flags as it gives on this kind of machine.
# Optimised builds only (the fortified calls need optimisation), never with
# the sanitizers or the fuzzing build, which instrument the same calls.
option(KESTA_HARDEN "Build with Debian's hardening flags" ON)
# Whether this build has them (the package test checks them only then).
set(KESTA_HARDENED OFF)
if(NOT KESTA_HARDEN OR KESTA_SANITIZE OR KESTA_FUZZ OR CMAKE_BUILD_TYPE STREQUAL "Debug")
  return()
endif()

set(compile_flags -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat -Werror=format-security)
set(link_flags -Wl,-z,relro -Wl,-z,now)
find_program(KESTA_DPKG_BUILDFLAGS dpkg-buildflags)
if(KESTA_DPKG_BUILDFLAGS)
  set(ENV{DEB_BUILD_MAINT_OPTIONS} "hardening=+all")
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND "${KESTA_DPKG_BUILDFLAGS}" --get ${kind}
      OUTPUT_VARIABLE ${kind} OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      set(${kind} "")
    endif()
    separate_arguments(${kind} UNIX_COMMAND "${${kind}}")
  endforeach()
  set(compile_flags "")
  foreach(flag IN LISTS CPPFLAGS CXXFLAGS)
    if(flag MATCHES "^-D_FORTIFY_SOURCE|^-fstack-protector|^-fstack-clash-protection|^-fcf-protection|^-Wformat|^-Werror=format")
      list(APPEND compile_flags "${flag}")
    endif()
  endforeach()
  set(link_flags "")
  foreach(flag IN LISTS LDFLAGS)
    if(flag MATCHES "^-Wl,-z,")
      list(APPEND link_flags "${flag}")
    endif()
  endforeach()
endif()
# A fortify level the compiler set itself would clash with ours.
add_compile_options(-U_FORTIFY_SOURCE ${compile_flags})
add_link_options(${link_flags})
set(KESTA_HARDENED ON)
