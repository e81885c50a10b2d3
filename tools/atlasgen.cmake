# atlasgen: measures the built labial oscillator and writes the inverse pitch
# map's tables (source/engine/generated/Atlas.cpp). Engine-only, no JUCE.
add_library(atlasgen_lib STATIC
  atlasgen/OscillationProbe.cpp
  atlasgen/ActivationScan.cpp
  atlasgen/AtlasBuilder.cpp
  atlasgen/AtlasSource.cpp
  atlasgen/TailScan.cpp)
target_include_directories(atlasgen_lib PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_options(atlasgen_lib PRIVATE ${FENWIP_WARNINGS})
find_package(Threads REQUIRED)
target_link_libraries(atlasgen_lib PUBLIC fenwip_voice fenwip_perform Threads::Threads)

add_executable(atlasgen atlasgen/main.cpp)
target_compile_options(atlasgen PRIVATE ${FENWIP_WARNINGS})
target_link_libraries(atlasgen PRIVATE atlasgen_lib)
