# Build helpers shared by every subsystem folder.
find_package(GTest REQUIRED)
include(GoogleTest)
find_package(Threads REQUIRED)

add_compile_options(-Wall -Wextra)
if(OV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  # The instrumentation makes GCC report uninitialised reads inside the standard library's own
  # templates (std::function in <regex>) that are not there.
  add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
  add_link_options(-fsanitize=address,undefined)
endif()
if(OV_FUZZ)
  # Every library is instrumented for coverage; only the fuzz targets link the fuzzer's main. An
  # undefined behaviour ends the target as a crash, so that the fuzzer keeps the input and the
  # run fails, as in the sanitizer build.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# ov_library(<name> <sources...>): one static library of system code. System code runs without
# exceptions; includes are written from src/ ("vos/ov_vos_queue.h").
# A folder may declare its library before its first module lands and add sources later with
# target_sources; until then the library builds from one empty unit.
function(ov_library name)
  set(sources ${ARGN})
  if(NOT sources)
    set(sources ${PROJECT_BINARY_DIR}/ov_empty_unit.cpp)
    # Written only when its text changes: rewriting it at every configure would relink every
    # library and program that depends on it.
    file(CONFIGURE OUTPUT ${sources}
         CONTENT "// Placeholder unit of a library whose modules have not landed yet.\n")
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions>)
endfunction()

# The guard linked into every test program: a failed global set-up fails the program instead of
# leaving all its tests "Skipped", which CTest would count as passing.
add_library(ov_test_setup_guard OBJECT ${PROJECT_SOURCE_DIR}/tests/support/setup_guard.cpp)
target_link_libraries(ov_test_setup_guard PRIVATE GTest::gtest)

# The GL driver's shader cache of the tests: in the build folder, beside nothing the tests check,
# rather than in the user's ~/.cache (every simulator start of the end-to-end suites writes to it).
set(OV_TEST_SHADER_CACHE ${PROJECT_BINARY_DIR}/test-shader-cache)

# ov_test(<name> SOURCES <files...> LIBS <libs...> [LABELS <labels...>] [TIMEOUT <s>]): one
# GoogleTest program whose tests CTest discovers one by one.
function(ov_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 60)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  # The C++ runtime comes first: the test framework's uses of the standard library must bind to
  # it, not to a copy that an archive of ours happens to carry (which would drag that archive's
  # other needs, such as the JavaScript engine's port, into a program that has no use for them).
  target_link_libraries(${name} PRIVATE stdc++ ${T_LIBS} ov_test_setup_guard GTest::gtest GTest::gmock
    GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30
    PROPERTIES ENVIRONMENT MESA_SHADER_CACHE_DIR=${OV_TEST_SHADER_CACHE} TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}"
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# ov_fuzz(<name> SOURCES <files...> LIBS <libs...>): a libFuzzer target, built only with OV_FUZZ.
# Its seed corpus lives in tests/fuzz/corpus/<name>/.
function(ov_fuzz name)
  if(NOT OV_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${F_LIBS} Threads::Threads)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY OV_FUZZ_TARGETS ${name})
endfunction()

# ov_bench(<name> SOURCES <files...> LIBS <libs...>): a Google Benchmark program under bench/.
function(ov_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE stdc++ ${B_LIBS} benchmark::benchmark Threads::Threads)
endfunction()

# ov_subdirectories(<folders...>): adds each folder that already has a CMakeLists.txt, so a
# subsystem joins the build when its folder lands.
function(ov_subdirectories)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
