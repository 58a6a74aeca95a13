// One libFuzzer program per reader; the build names the entry.
#include "engine/core/Log.h"
#include "fuzz/FuzzEntries.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fh::Log::SetEnabled(false);  // refusals are expected by the million
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fh::fuzz::FORTHOLD_FUZZ_ENTRY(data, size);
}
