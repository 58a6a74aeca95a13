#include "ui/shell/Ads.h"

namespace fh {
namespace {
IAdService*& Slot() {
  static LocalAds local;
  static IAdService* current = &local;
  return current;
}
}  // namespace

IAdService& IAdService::Current() { return *Slot(); }
void IAdService::Set(IAdService* service) {
  static LocalAds fallback;
  Slot() = service ? service : &fallback;
}

}  // namespace fh
