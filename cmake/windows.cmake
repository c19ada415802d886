# Windows build (x86_64 or i686): the plug-in DLL, the Lister host and the
# Wine-run tests. Dependencies built from Debian's sources by
# tools/build-win-deps.sh live under GW_DEPS_PREFIX.
set(GW_DEPS_PREFIX "" CACHE PATH "prefix holding woff2, brotli and gtest built for this target")
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
    set(GW_PLUGIN_SUFFIX ".wlx64")
else()
    set(GW_PLUGIN_SUFFIX ".wlx")
    # SSE arithmetic instead of x87 extended precision, so that rasterised
    # outlines come out byte for byte as in the 64-bit build.
    add_compile_options(-msse2 -mfpmath=sse)
endif()

add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
# Warnings are errors in everything this tree compiles; the headers of the
# dependencies built into GW_DEPS_PREFIX are system headers, where the
# compiler keeps quiet.
set(GW_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-cast-function-type -Werror)
add_compile_options(${GW_WARNINGS})
# Static runtime: the DLL and the executables need nothing but system DLLs.
add_link_options(-static -static-libgcc -static-libstdc++)
# Reproducible binaries: no link time in the PE headers, and source paths
# relative to the tree wherever the compiler writes one (__FILE__ in
# assertions), so that two checkouts of a commit build the same DLL.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)
add_link_options(-Wl,--no-insert-timestamp)
# Hardening (README, "Security"): stack cookies and fortified C library
# calls in every object, from the flags that the Brotli and woff2 objects
# are built with too. Both need GCC's libssp, linked statically below (the
# -static above picks libssp.a); the flags go to the link as well, where the
# stack protector brings its own -lssp. ASLR, high-entropy ASLR and DEP are
# binutils' defaults for PE; tools/pe_hardening.py checks all of it in the
# DLLs that get packed.
set(GW_HARDENING_FILE ${CMAKE_SOURCE_DIR}/cmake/windows-hardening.flags)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${GW_HARDENING_FILE})
file(STRINGS ${GW_HARDENING_FILE} GW_HARDENING_LINES REGEX "^[^#]")
string(JOIN " " GW_HARDENING_FLAGS ${GW_HARDENING_LINES})
separate_arguments(GW_HARDENING_FLAGS UNIX_COMMAND "${GW_HARDENING_FLAGS}")
add_compile_options(${GW_HARDENING_FLAGS})
add_link_options(${GW_HARDENING_FLAGS})

file(GLOB GW_WIN_PLATFORM CONFIGURE_DEPENDS ${GW_SRC}/platform/win32/*.cpp)
file(GLOB GW_WIN_LAYER CONFIGURE_DEPENDS
    ${GW_SRC}/win32/*.cpp
    ${GW_SRC}/retro/win32/*.cpp
    ${GW_SRC}/fontpage/*.cpp
    ${GW_SRC}/shell/*.cpp)
# The entry points live in the DLL itself; everything else is a static
# library that the Wine-run tests link too.
set(GW_ENTRY_SOURCES ${GW_SRC}/shell/exports.cpp ${GW_SRC}/shell/dll_main.cpp)
list(REMOVE_ITEM GW_WIN_LAYER ${GW_ENTRY_SOURCES})

add_library(glyphwick_win STATIC ${GW_CORE_SOURCES} ${GW_WIN_PLATFORM} ${GW_WIN_LAYER})
target_include_directories(glyphwick_win PUBLIC ${GW_SRC})
target_include_directories(glyphwick_win SYSTEM PUBLIC ${GW_DEPS_PREFIX}/include)
target_link_directories(glyphwick_win PUBLIC ${GW_DEPS_PREFIX}/lib)
# The dependency archives by path, so that a rebuilt one relinks what uses it.
# usp10 before gdi32: the 64-bit gdi32 import library lists Uniscribe's
# functions too, which older Windows' gdi32.dll does not export.
target_link_libraries(glyphwick_win PUBLIC ${GW_DEPS_PREFIX}/lib/libwoff2dec.a
    ${GW_DEPS_PREFIX}/lib/libbrotlidec.a ${GW_DEPS_PREFIX}/lib/libbrotlicommon.a z ssp
    usp10 gdi32 user32 msimg32 kernel32)

# The plug-in's version resource and the files that go beside it into the
# release package, all made from the project version.
enable_language(RC)
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
    set(GW_FILE_DESCRIPTION "Glyphwick font viewer, Lister plug-in for 64-bit hosts")
else()
    set(GW_FILE_DESCRIPTION "Glyphwick font viewer, Lister plug-in for 32-bit hosts")
endif()
configure_file(${GW_SRC}/shell/version.rc.in ${CMAKE_BINARY_DIR}/version.rc @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/package/pluginst.inf.in ${CMAKE_BINARY_DIR}/package/pluginst.inf @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/package/readme.txt.in ${CMAKE_BINARY_DIR}/package/readme.txt @ONLY)

# The plug-in: the static layer plus the export table from the .def file.
# --kill-at keeps the i686 stdcall names undecorated.
add_library(Glyphwick SHARED ${GW_ENTRY_SOURCES} ${GW_SRC}/shell/glyphwick.def ${CMAKE_BINARY_DIR}/version.rc)
target_link_libraries(Glyphwick PRIVATE glyphwick_win)
# The .def lists plain names; the stdcall fix-up maps them to the decorated
# i686 symbols and --kill-at keeps the exports undecorated.
target_link_options(Glyphwick PRIVATE -Wl,--kill-at -Wl,--enable-stdcall-fixup)
# Released DLLs carry no symbols (the static C++ runtime brings its own)
# but the stack protector's and libssp's, which name the checks in a
# disassembly (tools/pe_hardening.py counts them there).
set(GW_SYMBOL_PREFIX "")
if(NOT CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
    set(GW_SYMBOL_PREFIX "_")  # the 32-bit C ABI's leading underscore
endif()
set(GW_KEPT_SYMBOLS "")
foreach(name __stack_chk_fail __stack_chk_fail_local __stack_chk_guard __chk_fail
             __memcpy_chk __memmove_chk __mempcpy_chk __memset_chk __stpcpy_chk
             __strcat_chk __strcpy_chk __strncat_chk __strncpy_chk __gets_chk)
    string(APPEND GW_KEPT_SYMBOLS "${GW_SYMBOL_PREFIX}${name}\n")
endforeach()
# 64-bit code reads the guard through this pointer.
string(APPEND GW_KEPT_SYMBOLS ".refptr.__stack_chk_guard\n")
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/kept-symbols.txt CONTENT "${GW_KEPT_SYMBOLS}")
target_link_options(Glyphwick PRIVATE
    $<$<CONFIG:Release>:-Wl,--retain-symbols-file=${CMAKE_BINARY_DIR}/kept-symbols.txt>)
set_property(TARGET Glyphwick APPEND PROPERTY LINK_DEPENDS ${CMAKE_BINARY_DIR}/kept-symbols.txt)
# The linker keeps debug sections when it keeps chosen symbols (the
# mingw-w64 runtime's objects carry them), so they go afterwards; strip
# would date the PE header but for SOURCE_DATE_EPOCH.
if(CMAKE_BUILD_TYPE STREQUAL "Release")
    add_custom_command(TARGET Glyphwick POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0 ${CMAKE_STRIP} --strip-debug $<TARGET_FILE:Glyphwick>
        VERBATIM)
endif()
set_target_properties(Glyphwick PROPERTIES PREFIX "" SUFFIX ${GW_PLUGIN_SUFFIX} LINKER_LANGUAGE CXX)

# The Lister host that plays the file manager.
file(GLOB GW_HOST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/host/*.cpp)
add_executable(glyphwick-host ${GW_HOST_SOURCES})
# The option text lives in host/usage.txt, which ./glyphwick view --help also
# prints without building anything; the host gets it as a string literal.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/host/usage.txt)
file(READ ${CMAKE_SOURCE_DIR}/host/usage.txt GW_HOST_USAGE)
file(WRITE ${CMAKE_BINARY_DIR}/generated/host_usage.inc "R\"GWUSAGE(${GW_HOST_USAGE})GWUSAGE\"\n")
target_include_directories(glyphwick-host PRIVATE ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(glyphwick-host PRIVATE windowscodecs ole32 oleaut32 gdi32 user32 psapi)
target_compile_definitions(glyphwick-host PRIVATE GW_PLUGIN_NAME=L"Glyphwick${GW_PLUGIN_SUFFIX}")
# The host's and the tests' own code compiles in about half the time at -O1;
# the plug-in's code that the tests link (glyphwick_win) keeps -O3, as shipped.
target_compile_options(glyphwick-host PRIVATE -O1)
target_precompile_headers(glyphwick-host PRIVATE <windows.h> <string> <vector>)

# Windows tests (GoogleTest under Wine): the Win32 layer linked statically,
# and the exports reached through the built DLL.
file(GLOB GW_WIN_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/win/*.cpp)
if(GW_WIN_TESTS)
    # The host's resource counter (which knows where Wine keeps its counts)
    # serves the leak tests too.
    add_executable(win_tests ${GW_WIN_TESTS} ${CMAKE_SOURCE_DIR}/host/resource_counts.cpp)
    target_include_directories(win_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/win ${CMAKE_SOURCE_DIR}
                                                 ${CMAKE_SOURCE_DIR}/tests/native)
    target_link_libraries(win_tests PRIVATE glyphwick_win gtest gtest_main gmock psapi)
    target_compile_options(win_tests PRIVATE -O1)
    target_precompile_headers(win_tests PRIVATE <windows.h> <gtest/gtest.h> <string> <vector>)
    add_dependencies(win_tests Glyphwick glyphwick-host)
    # Wine maps the Unix root to drive Z:.
    target_compile_definitions(win_tests PRIVATE GW_PLUGIN_NAME=L"Glyphwick${GW_PLUGIN_SUFFIX}"
        GW_TEST_FONTS=L"Z:${CMAKE_SOURCE_DIR}/build/test-fonts"
        GW_CORPUS=L"Z:${CMAKE_SOURCE_DIR}/corpus" GW_FIXTURES=L"Z:${CMAKE_SOURCE_DIR}/tests/fixtures")
    add_test(NAME win_tests COMMAND win_tests)
    set_tests_properties(win_tests PROPERTIES WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
endif()

# Timing harness run under Wine (not a test), built only when asked for by
# name, as ./glyphwick bench does.
file(GLOB GW_WIN_BENCH CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/win/*.cpp)
foreach(src ${GW_WIN_BENCH})
    get_filename_component(name ${src} NAME_WE)
    add_executable(bench_${name} EXCLUDE_FROM_ALL ${src})
    target_link_libraries(bench_${name} PRIVATE glyphwick_win)
    # The benchmarks share the Wine tests' small helpers (tests/win/win_test_support.h).
    target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/win)
    target_compile_options(bench_${name} PRIVATE ${GW_WARNINGS})
    # The load benchmark opens fonts through the built plug-in too.
    add_dependencies(bench_${name} Glyphwick)
    target_compile_definitions(bench_${name} PRIVATE GW_TEST_FONTS=L"Z:${CMAKE_SOURCE_DIR}/build/test-fonts"
        GW_PLUGIN_NAME=L"Glyphwick${GW_PLUGIN_SUFFIX}"
        GW_CORPUS=L"Z:${CMAKE_SOURCE_DIR}/corpus" GW_FIXTURES=L"Z:${CMAKE_SOURCE_DIR}/tests/fixtures")
endforeach()
# The load benchmark opens fonts in the host's Windows font mode too.
if(TARGET bench_load_bench)
    target_sources(bench_load_bench PRIVATE ${CMAKE_SOURCE_DIR}/host/windows_fonts.cpp
        ${CMAKE_SOURCE_DIR}/host/sfnt_names.cpp)
    target_include_directories(bench_load_bench PRIVATE ${CMAKE_SOURCE_DIR}/host)
endif()

# A stand-in plug-in for the host's own tests (tests/host/run-host-tests).
file(GLOB GW_FAKE_PLUGIN_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/host/fake_plugin/*.cpp)
if(GW_FAKE_PLUGIN_SOURCES)
    add_library(fake-plugin SHARED ${GW_FAKE_PLUGIN_SOURCES} ${CMAKE_SOURCE_DIR}/tests/host/fake_plugin/fake_plugin.def)
    target_link_libraries(fake-plugin PRIVATE gdi32 user32)
    # The .def lists plain names; stdcall-fixup maps them to the i686 @N symbols.
    target_link_options(fake-plugin PRIVATE -Wl,--kill-at -Wl,--enable-stdcall-fixup)
    set_target_properties(fake-plugin PROPERTIES PREFIX "" OUTPUT_NAME fake_plugin SUFFIX ${GW_PLUGIN_SUFFIX})
endif()
