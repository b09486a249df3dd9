# The warnings every build of our sources uses (the programs, the tests, the
# benchmarks, the fuzz targets), and the floating-point rules: output files
# must be identical across builds, so no fast-math and no FMA contraction.
set(HILLCAST_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
# GCC 12 reports false -Wrestrict positives inside std::string concatenation.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND HILLCAST_WARNINGS -Wno-restrict)
endif()
if(NOT DEFINED HILLCAST_WERROR OR HILLCAST_WERROR)
  list(APPEND HILLCAST_WARNINGS -Werror)
endif()
add_compile_options(${HILLCAST_WARNINGS} -ffp-contract=off -fno-fast-math)
