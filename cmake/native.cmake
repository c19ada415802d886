# Native build: the portable core with AddressSanitizer and UBSan, its
# GoogleTest suite, the dump tool, libFuzzer targets (clang) and benchmarks.
option(GW_SANITIZE "Build with ASan and UBSan" ON)
option(GW_FUZZ "Build libFuzzer targets (needs clang)" OFF)
if(GW_FUZZ)
    # Coverage instrumentation for everything; the fuzzer's main only in the targets.
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Warnings are errors in everything this tree compiles (libraries, tests,
# tools, fuzzers, benchmarks); third-party headers come from system include
# directories, where the compiler keeps quiet.
set(GW_WARNINGS -Wall -Wextra -Wno-unused-parameter -Werror)
add_compile_options(${GW_WARNINGS})
if(GW_SANITIZE)
    set(GW_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_compile_options(${GW_SAN_FLAGS})
    add_link_options(${GW_SAN_FLAGS})
    # Line tables are all a sanitizer's report needs, and they compile a
    # third faster than full debug information (-g1 after the build type's -g
    # wins); the code is optimised as the build type says.
    add_compile_options(-g1)
endif()

# The portable core as one library per area, so that each area's tests and
# fuzzers build without the others.
file(GLOB GW_POSIX_SOURCES CONFIGURE_DEPENDS ${GW_SRC}/platform/posix/*.cpp)
file(GLOB GW_COMMON_SOURCES CONFIGURE_DEPENDS ${GW_SRC}/common/*.cpp)
file(GLOB GW_DECODE_SOURCES CONFIGURE_DEPENDS ${GW_SRC}/decode/*.cpp)
file(GLOB GW_INTELLIFONT_SOURCES CONFIGURE_DEPENDS ${GW_SRC}/formats/intellifont/*.cpp)
file(GLOB GW_RETRO_SOURCES CONFIGURE_DEPENDS ${GW_SRC}/retro/*.cpp
     ${GW_SRC}/formats/atari/*.cpp ${GW_SRC}/formats/amiga/*.cpp)

find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)

# Brotli and woff2 from the very sources the DLLs are built from (prepared
# and patched by tools/build-win-deps.sh), compiled here with this build's
# sanitizer and fuzzer flags so that ASan and the fuzzers see into them too.
# Their own warnings are theirs: -w, and their headers come in as system ones;
# woff2 reads big-endian words from unaligned addresses on purpose, which
# UBSan's alignment check would stop at.
set(GW_THIRD_PARTY_SOURCE "${CMAKE_SOURCE_DIR}/build/deps/src" CACHE PATH
    "Brotli and woff2 sources prepared by tools/build-win-deps.sh")
set(GW_BROTLI_SOURCE ${GW_THIRD_PARTY_SOURCE}/brotli/c)
set(GW_WOFF2_SOURCE ${GW_THIRD_PARTY_SOURCE}/woff2)
if(NOT EXISTS ${GW_THIRD_PARTY_SOURCE}/.done)
    message(FATAL_ERROR "${GW_THIRD_PARTY_SOURCE} is not prepared: run tools/build-win-deps.sh")
endif()
# The prepared tree changes as a whole when the script or the patch does.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/build/deps/.stamp)
file(GLOB GW_BROTLI_COMMON_SOURCES CONFIGURE_DEPENDS ${GW_BROTLI_SOURCE}/common/*.c)
file(GLOB GW_BROTLI_DEC_SOURCES CONFIGURE_DEPENDS ${GW_BROTLI_SOURCE}/dec/*.c)
file(GLOB GW_BROTLI_ENC_SOURCES CONFIGURE_DEPENDS ${GW_BROTLI_SOURCE}/enc/*.c)
add_library(gw_brotli STATIC ${GW_BROTLI_COMMON_SOURCES} ${GW_BROTLI_DEC_SOURCES})
target_include_directories(gw_brotli SYSTEM PUBLIC ${GW_BROTLI_SOURCE}/include)
add_library(gw_brotlienc STATIC ${GW_BROTLI_ENC_SOURCES})
target_link_libraries(gw_brotlienc PUBLIC gw_brotli)
add_library(gw_woff2dec STATIC
    ${GW_WOFF2_SOURCE}/src/table_tags.cc ${GW_WOFF2_SOURCE}/src/variable_length.cc
    ${GW_WOFF2_SOURCE}/src/woff2_common.cc ${GW_WOFF2_SOURCE}/src/woff2_dec.cc
    ${GW_WOFF2_SOURCE}/src/woff2_out.cc)
target_include_directories(gw_woff2dec SYSTEM PUBLIC ${GW_WOFF2_SOURCE}/include)
target_link_libraries(gw_woff2dec PUBLIC gw_brotli)
add_library(gw_woff2enc STATIC
    ${GW_WOFF2_SOURCE}/src/font.cc ${GW_WOFF2_SOURCE}/src/glyph.cc
    ${GW_WOFF2_SOURCE}/src/normalize.cc ${GW_WOFF2_SOURCE}/src/transform.cc
    ${GW_WOFF2_SOURCE}/src/woff2_enc.cc)
target_link_libraries(gw_woff2enc PUBLIC gw_woff2dec gw_brotlienc)
foreach(lib gw_brotli gw_brotlienc gw_woff2dec gw_woff2enc)
    target_compile_options(${lib} PRIVATE -w $<$<BOOL:${GW_SANITIZE}>:-fno-sanitize=alignment>)
endforeach()
# The encoders only make test input; uninstrumented, they build in a
# fraction of the time (ASan-instrumented code links with plain code).
foreach(lib gw_brotlienc gw_woff2enc)
    target_compile_options(${lib} PRIVATE $<$<BOOL:${GW_SANITIZE}>:-fno-sanitize=all>)
endforeach()

add_library(gw_common STATIC ${GW_COMMON_SOURCES} ${GW_POSIX_SOURCES})
target_include_directories(gw_common PUBLIC ${GW_SRC})
set(GW_AREAS common)
foreach(area decode intellifont retro)
    string(TOUPPER ${area} AREA)
    if(GW_${AREA}_SOURCES)
        add_library(gw_${area} STATIC ${GW_${AREA}_SOURCES})
    else()
        add_library(gw_${area} INTERFACE)
    endif()
    list(APPEND GW_AREAS ${area})
endforeach()
foreach(area ${GW_AREAS})
    get_target_property(kind gw_${area} TYPE)
    if(NOT kind STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(gw_${area} PUBLIC ${GW_SRC})
    endif()
endforeach()
function(gw_area_links area)
    get_target_property(kind gw_${area} TYPE)
    if(kind STREQUAL "INTERFACE_LIBRARY")
        target_link_libraries(gw_${area} INTERFACE ${ARGN})
    else()
        target_link_libraries(gw_${area} PUBLIC ${ARGN})
    endif()
endfunction()
gw_area_links(decode gw_common gw_woff2dec ZLIB::ZLIB)
gw_area_links(intellifont gw_common)
gw_area_links(retro gw_intellifont gw_common)
add_library(glyphwick_core INTERFACE)
target_link_libraries(glyphwick_core INTERFACE gw_decode gw_retro gw_intellifont gw_common)

# Native tests: tests/native/<area>/*.cpp become native_tests_<area>, linked
# with that area's library; tests/native/support holds shared test helpers.
find_package(GTest REQUIRED)
include(GoogleTest)
file(GLOB GW_TEST_SUPPORT CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/native/support/*.cpp)
foreach(area ${GW_AREAS})
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/native/${area}/*.cpp)
    if(NOT tests)
        continue()
    endif()
    add_executable(native_tests_${area} ${tests} ${GW_TEST_SUPPORT})
    target_include_directories(native_tests_${area} PRIVATE ${CMAKE_SOURCE_DIR}/tests/native)
    target_link_libraries(native_tests_${area} PRIVATE gw_${area} GTest::gtest GTest::gtest_main GTest::gmock)
    # The tests' own code, GoogleTest's macros and all, compiles in half the
    # time at -O1; the code under test keeps the build's optimisation.
    target_compile_options(native_tests_${area} PRIVATE -O1)
    target_precompile_headers(native_tests_${area} PRIVATE <gtest/gtest.h> <string> <vector>)
    target_compile_definitions(native_tests_${area} PRIVATE
        GW_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures"
        GW_CORPUS="${CMAKE_SOURCE_DIR}/corpus"
        GW_BUILD_DIR="${CMAKE_BINARY_DIR}")
    # A decoder that loops on crafted input shows as a failure within minutes,
    # not after CTest's default of 25.
    gtest_discover_tests(native_tests_${area} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endforeach()

# Decoding: the tests build WOFF2 files with the woff2 encoder; a small tool
# prints what the decoders read, and a script compares that with fontTools,
# woff2sfnt and woff2_decompress on the fetched test fonts.
if(TARGET native_tests_decode)
    target_link_libraries(native_tests_decode PRIVATE gw_woff2enc)
    # WOFF2 files of 29 MB each whose Brotli stream makes an invalid block
    # switch, made by their generator rather than kept in the tree.
    set(GW_GENERATED_FIXTURES ${CMAKE_BINARY_DIR}/generated-fixtures)
    set(GW_BLOCK_SWITCH_GENERATOR ${CMAKE_SOURCE_DIR}/tests/host/brotli_block_switch.py)
    foreach(variant fast safe)
        set(fixture ${GW_GENERATED_FIXTURES}/brotli-block-switch-${variant}.woff2)
        add_custom_command(OUTPUT ${fixture}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${GW_GENERATED_FIXTURES}
            COMMAND /usr/bin/python3 ${GW_BLOCK_SWITCH_GENERATOR} ${fixture} ${variant}
            DEPENDS ${GW_BLOCK_SWITCH_GENERATOR} VERBATIM)
        list(APPEND GW_GENERATED_WOFF2_FILES ${fixture})
    endforeach()
    # WOFF2 files of 160 KB with one glyph of 32768 and of 32769 points whose
    # coordinates step by 65535: the second passes INT_MAX. The generator
    # borrows the block-switch generator's Brotli writer.
    set(GW_TRIPLET_GENERATOR ${CMAKE_SOURCE_DIR}/tests/host/woff2_triplet_overflow.py)
    foreach(points 32768 32769)
        set(fixture ${GW_GENERATED_FIXTURES}/woff2-triplet-${points}-points.woff2)
        add_custom_command(OUTPUT ${fixture}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${GW_GENERATED_FIXTURES}
            COMMAND /usr/bin/python3 ${GW_TRIPLET_GENERATOR} ${fixture} ${points}
            DEPENDS ${GW_TRIPLET_GENERATOR} ${GW_BLOCK_SWITCH_GENERATOR} VERBATIM)
        list(APPEND GW_GENERATED_WOFF2_FILES ${fixture})
    endforeach()
    add_custom_target(generated_woff2_fixtures DEPENDS ${GW_GENERATED_WOFF2_FILES})
    add_dependencies(native_tests_decode generated_woff2_fixtures)
    target_compile_definitions(native_tests_decode PRIVATE GW_GENERATED_FIXTURES="${GW_GENERATED_FIXTURES}")
    add_executable(decode_tool ${CMAKE_SOURCE_DIR}/tests/native/decode/tool/decode_tool.cpp)
    target_link_libraries(decode_tool PRIVATE gw_decode)
    add_test(NAME decode_reference_comparison
        COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/native/decode/compare_with_references.py
                $<TARGET_FILE:decode_tool> ${CMAKE_BINARY_DIR}/../test-fonts)
    set_tests_properties(decode_reference_comparison PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900)
    # The stand-ins in corpus/made are what their script makes, byte for byte.
    add_test(NAME corpus_stand_ins_are_what_their_script_makes
        COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tools/make-corpus-fixtures --check)
    # FreeType's Windows FNT driver is the independent reader for .FON files.
    pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
    target_link_libraries(native_tests_decode PRIVATE PkgConfig::FREETYPE)
endif()

# Command-line tools over the portable core.
file(GLOB GW_DUMP_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/dump/*.cpp)
if(GW_DUMP_SOURCES)
    pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
    add_executable(glyphwick-dump ${GW_DUMP_SOURCES})
    target_link_libraries(glyphwick-dump PRIVATE glyphwick_core PkgConfig::PNG)
endif()

# Benchmarks (Google Benchmark), built and run only on request
# (./glyphwick bench names its targets): the test build need not compile them.
file(GLOB GW_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/native/*.cpp)
find_package(benchmark QUIET)
if(benchmark_FOUND AND GW_BENCH_SOURCES)
    foreach(src ${GW_BENCH_SOURCES})
        get_filename_component(name ${src} NAME_WE)
        add_executable(bench_${name} EXCLUDE_FROM_ALL ${src})
        target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/native)
        target_link_libraries(bench_${name} PRIVATE glyphwick_core benchmark::benchmark)
    endforeach()
endif()

# libFuzzer targets: fuzz/<area>/fuzz_<name>.cpp, each its own binary linked
# with its area's library.
if(GW_FUZZ)
    foreach(area ${GW_AREAS})
        file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/${area}/fuzz_*.cpp)
        foreach(src ${srcs})
            get_filename_component(name ${src} NAME_WE)
            add_executable(${name} ${src})
            target_link_options(${name} PRIVATE -fsanitize=fuzzer)
            target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/native)
            target_link_libraries(${name} PRIVATE gw_${area})
        endforeach()
    endforeach()
endif()

# The Intellifont tests and benchmark hold the rasteriser against FreeType's
# grey rendering of the same outlines and write PNG sheets to look at;
# FreeType and libpng link only into these, never into the plug-in.
if(TARGET native_tests_intellifont OR TARGET bench_intellifont_bench)
    pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
    if(NOT TARGET PkgConfig::PNG)
        pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
    endif()
    foreach(target native_tests_intellifont bench_intellifont_bench)
        if(TARGET ${target})
            target_link_libraries(${target} PRIVATE PkgConfig::FREETYPE PkgConfig::PNG)
        endif()
    endforeach()
endif()
