# The syllable bank: its reader, the in-memory bank with builder and merge, and
# the random generator shared by both engines.
fenwip_component(bank
  dsp/Rng.cpp
  control/SyllableBank.cpp
  control/SyllableBankMerge.cpp
  io/BankJson.cpp
  io/VariationBlockReader.cpp
  io/SyllableBankReader.cpp)
