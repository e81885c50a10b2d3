# Cost of perform mode's control side: sixteen gesture engines and their map
# lookups per control period (engine only).
add_executable(bench_gesture perform/GestureBenchmark.cpp)
target_link_libraries(bench_gesture PRIVATE fenwip_perform benchmark::benchmark)
target_compile_options(bench_gesture PRIVATE ${FENWIP_WARNINGS})

# The whole perform path: allocator, chains, gesture engines, sixteen voices
# and the mix (no framework: the allocator is plain C++).
add_executable(bench_perform
  perform/PerformBenchmark.cpp
  ${PROJECT_SOURCE_DIR}/source/processor/VoiceAllocator.cpp)
target_include_directories(bench_perform PRIVATE ${PROJECT_SOURCE_DIR}/source/processor)
target_link_libraries(bench_perform PRIVATE fenwip_engine benchmark::benchmark)
target_compile_options(bench_perform PRIVATE ${FENWIP_WARNINGS})
