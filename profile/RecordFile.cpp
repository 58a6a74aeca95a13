/*
 * Reads the record text from disk, parses it and writes it into a private in-memory store, then
 * points a new controller at that store and loads from there. The controller must get its store
 * before it loads.
 */
#include "profile/RecordFile.h"

#include "engine/core/Paths.h"
#include "profile/UserController.h"
#include "profile/UserStorage.h"

namespace fh {

// Defined here, where UserController is a complete type; the header only declares it, and
// unique_ptr cannot delete an incomplete type.
RecordFile::~RecordFile() = default;

std::unique_ptr<RecordFile> RecordFile::Open(const std::filesystem::path& file, std::string* error) {
  std::string text, err;
  if (!ReadFile(file, text, &err)) {
    if (error) *error = err;
    return nullptr;
  }
  auto user = UserStorage::ReadRecordText(text, &err);
  if (!user) {
    if (error) *error = file.string() + ": " + err;
    return nullptr;
  }
  std::unique_ptr<RecordFile> r(new RecordFile());
  UserStorage::Write(r->store_, *user);
  r->user_ = std::make_unique<UserController>();
  r->user_->UseStore(&r->store_);
  r->user_->GetUserFromLocalData();
  r->progress_.emplace(*r->user_);
  return r;
}

}  // namespace fh
