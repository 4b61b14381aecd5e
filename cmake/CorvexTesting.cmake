include(GoogleTest)

# corvex_test(NAME name SOURCES ... LIBS ...): one GoogleTest program, its cases discovered by ctest.
function(corvex_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  # GoogleTest's static libraries come before the program's: the standard library's templates they
  # use then resolve in the shared library `corvex`, which the linker (--as-needed) would otherwise
  # drop from a test that calls none of it and take the same code from the static archives behind.
  target_link_libraries(${T_NAME} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main ${T_LIBS} Threads::Threads)
  if(CORVEX_DEBUG_INFO)
    target_compile_options(${T_NAME} PRIVATE -g1)  # line tables: backtraces and stepping
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# corvex_test_dir(NAME name DIR dir LIBS ...): every .cpp in a folder becomes one test program.
function(corvex_test_dir)
  cmake_parse_arguments(T "" "NAME;DIR" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${T_DIR}/*.cpp")
  if(sources)
    corvex_test(NAME ${T_NAME} SOURCES ${sources} LIBS ${T_LIBS})
  endif()
endfunction()

# corvex_benchmark(NAME name SOURCES ... LIBS ...): a Google Benchmark program; built, not run by ctest.
function(corvex_benchmark)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(CORVEX_BENCHMARKS AND TARGET benchmark::benchmark)
    add_executable(${B_NAME} ${B_SOURCES})
    target_link_libraries(${B_NAME} PRIVATE benchmark::benchmark benchmark::benchmark_main ${B_LIBS} Threads::Threads)
    if(CORVEX_DEBUG_INFO)
      target_compile_options(${B_NAME} PRIVATE -g1)
    endif()
  endif()
endfunction()

# corvex_fuzzer(NAME name SOURCES ... LIBS ...): a libFuzzer target, built only with CORVEX_FUZZ under clang.
function(corvex_fuzzer)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(CORVEX_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_executable(${F_NAME} ${F_SOURCES})
    target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize=function)
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize=function)
    target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  endif()
endfunction()
