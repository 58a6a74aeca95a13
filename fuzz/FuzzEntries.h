#pragma once
// One entry per reader of outside input. The fuzz programs call them with
// libFuzzer's inputs and the test suite replays the regression corpus
// (tests/fixtures/fuzz/<target>/) through them. Each returns 0 and aborts
// when a reader breaks its promise (a refusal without a message, an
// unbounded message, a written record its own reader refuses).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fh::fuzz {

using Entry = int (*)(const uint8_t* data, size_t size);

struct Target {
  const char* name;
  Entry entry;
};

// Every target, by the name of its program (fuzz_<name>) and corpus folder.
const std::vector<Target>& Targets();

int Level(const uint8_t* data, size_t size);
int RecordJson(const uint8_t* data, size_t size);
int RecordOlder(const uint8_t* data, size_t size);
int Prefs(const uint8_t* data, size_t size);
int InputScript(const uint8_t* data, size_t size);
int SimScript(const uint8_t* data, size_t size);
int Settings(const uint8_t* data, size_t size);
int RemoteConfig(const uint8_t* data, size_t size);
int BackendAnswer(const uint8_t* data, size_t size);

}  // namespace fh::fuzz
