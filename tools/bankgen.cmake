# bankgen: the deterministic generator of the synthetic syllable banks in
# resources/banks. Engine-only, no JUCE.
add_library(bankgen_lib STATIC
  bankgen/BankRecipe.cpp
  bankgen/SongLayout.cpp
  bankgen/RuleAnchors.cpp
  bankgen/Contour.cpp
  bankgen/CentreFit.cpp
  bankgen/VariationModel.cpp
  bankgen/DocumentWriter.cpp
  bankgen/BankGenerator.cpp)
target_include_directories(bankgen_lib PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_options(bankgen_lib PRIVATE ${FENWIP_WARNINGS})
target_link_libraries(bankgen_lib PUBLIC fenwip_bank)

add_executable(bankgen bankgen/main.cpp)
target_compile_options(bankgen PRIVATE ${FENWIP_WARNINGS})
target_link_libraries(bankgen PRIVATE bankgen_lib)
