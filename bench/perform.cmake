# The whole perform path: allocator, chains, gesture engines, sixteen voices
# and the mix (no framework: the allocator is plain C++).
add_executable(bench_perform
  perform/PerformBenchmark.cpp
  ${PROJECT_SOURCE_DIR}/source/processor/VoiceAllocator.cpp)
target_include_directories(bench_perform PRIVATE ${PROJECT_SOURCE_DIR}/source/processor)
target_link_libraries(bench_perform PRIVATE fenwip_engine benchmark::benchmark)
target_compile_options(bench_perform PRIVATE ${FENWIP_WARNINGS})
