# Real-time factor of one physical-model voice (engine only).
add_executable(bench_voice voice/VoiceBenchmark.cpp)
target_link_libraries(bench_voice PRIVATE fenwip_voice benchmark::benchmark)
target_compile_options(bench_voice PRIVATE ${FENWIP_WARNINGS})

# Real-time factors of 1, 4 and 16 voices, scalar and in vector lanes.
add_executable(bench_voice_lanes voice/VoiceLanesBenchmark.cpp)
target_link_libraries(bench_voice_lanes PRIVATE fenwip_voice benchmark::benchmark)
target_compile_options(bench_voice_lanes PRIVATE ${FENWIP_WARNINGS})
