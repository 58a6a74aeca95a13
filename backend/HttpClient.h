#pragma once
// Asynchronous HTTP on libcurl's multi interface. One worker thread runs the
// transfers; each completion is posted to a MainThreadQueue, so callbacks run
// on the main thread at the start of a frame and no frame waits on the
// network. Destroying the client stops the worker; completions not yet run
// are dropped.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fh {

class MainThreadQueue;

struct HttpRequest {
  std::string method = "POST";  // POST or GET
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  double connectTimeout = 10;  // seconds
  double timeout = 5;          // seconds, the whole request
  size_t maxBodyBytes = 8u << 20;
};

struct HttpResult {
  bool transportOk = false;  // an HTTP answer arrived (of any status)
  long status = 0;
  std::string body;
  std::string error;  // what went wrong when !transportOk or the body was cut
  bool tooLarge = false;
  bool Ok() const { return transportOk && status == 200 && !tooLarge; }
};

class HttpClient {
 public:
  explicit HttpClient(MainThreadQueue& queue);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Returns at once; `done` runs once on the main thread.
  void Send(HttpRequest request, std::function<void(HttpResult)> done);
  // Requests sent whose completion has not yet been posted.
  size_t InFlight() const { return inFlight_.load(); }

 private:
  struct Transfer;
  void Run();
  void Finish(Transfer* t, int code);

  MainThreadQueue& queue_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  void* multi_ = nullptr;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Transfer>> incoming_;
  std::vector<std::unique_ptr<Transfer>> running_;
  std::atomic<size_t> inFlight_{0};
  std::atomic<bool> stop_{false};
  std::thread worker_;
};

}  // namespace fh
