/*
 * Sends HTTP requests from one worker thread through a curl multi handle and delivers the results
 * through the main-thread queue. Send puts a Transfer in `incoming_` under the mutex and wakes the
 * worker. Run moves it to `running_`, drives it to its end and passes it to Finish, which posts
 * the callback. Only `incoming_` is guarded by the mutex, because `running_` belongs to the worker
 * until the destructor has joined it.
 */
#include "backend/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>

#include "engine/core/MainThreadQueue.h"

namespace fh {

// Owns everything curl refers to during one request. It must be taken out of the multi handle
// before it is destroyed, because the destructor frees the easy handle.
struct HttpClient::Transfer {
  HttpRequest request;
  std::function<void(HttpResult)> done;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  HttpResult result;
  ~Transfer() {
    if (headers) curl_slist_free_all(headers);
    if (easy) curl_easy_cleanup(easy);
  }
};

namespace {
// Curl calls this for each piece of the body. With a limit of 1000 and 900 bytes stored, a piece
// of 200 would make 1100 and is refused whole; a body of exactly 1000 passes.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* pair = static_cast<std::pair<HttpResult*, size_t>*>(user);
  size_t n = size * count;
  if (pair->first->body.size() + n > pair->second) {
    pair->first->tooLarge = true;
    return 0;  // aborts the transfer
  }
  pair->first->body.append(data, n);
  return n;
}

void GlobalInit() {
  // Several clients may be constructed, but curl's global setup should run once and not on two
  // threads at a time.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}
}  // namespace

HttpClient::HttpClient(MainThreadQueue& queue) : queue_(queue) {
  GlobalInit();
  // Must exist before the thread starts, since Run reads it at once.
  multi_ = curl_multi_init();
  worker_ = std::thread([this] { Run(); });
}

// The wakeup cuts a waiting poll short so that join returns soon. Only after the join may this
// thread touch the transfers, and handles leave the multi handle before either is freed. Callbacks
// of unfinished requests are not called.
HttpClient::~HttpClient() {
  stop_ = true;
  curl_multi_wakeup(static_cast<CURLM*>(multi_));
  worker_.join();
  for (auto& t : running_) curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
  running_.clear();
  incoming_.clear();
  curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void HttpClient::Send(HttpRequest request, std::function<void(HttpResult)> done) {
  auto t = std::make_unique<Transfer>();
  t->request = std::move(request);
  t->done = std::move(done);
  // Counted before the worker can see the transfer, so its decrement in Finish cannot come first.
  ++inFlight_;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    incoming_.push_back(std::move(t));
  }
  // Curl allows this call from another thread while the worker is polling.
  curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void HttpClient::Run() {
  CURLM* multi = static_cast<CURLM*>(multi_);
  // The write callback's context lives next to each transfer.
  std::vector<std::unique_ptr<std::pair<HttpResult*, size_t>>> sinks;
  while (!stop_) {
    std::vector<std::unique_ptr<Transfer>> fresh;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Swapping the whole list keeps the lock short; the handles are set up outside it.
      fresh.swap(incoming_);
    }
    for (auto& t : fresh) {
      t->easy = curl_easy_init();
      const HttpRequest& r = t->request;
      curl_easy_setopt(t->easy, CURLOPT_URL, r.url.c_str());
      // Keeps curl from using signals for timeouts, which is unsuitable in a program with several
      // threads.
      curl_easy_setopt(t->easy, CURLOPT_NOSIGNAL, 1L);
      // The request gives seconds and curl wants milliseconds: 2.5 becomes 2500.
      curl_easy_setopt(t->easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.connectTimeout * 1000));
      curl_easy_setopt(t->easy, CURLOPT_TIMEOUT_MS, static_cast<long>(r.timeout * 1000));
      curl_easy_setopt(t->easy, CURLOPT_PROTOCOLS_STR, "http,https");
      // A redirect is handed back with its 3xx status and is not followed.
      curl_easy_setopt(t->easy, CURLOPT_FOLLOWLOCATION, 0L);
      if (r.method == "POST") {
        curl_easy_setopt(t->easy, CURLOPT_POST, 1L);
        // Curl keeps this pointer without copying the text, so the body must stay in the Transfer
        // until the request ends. The explicit size lets it contain zero bytes.
        curl_easy_setopt(t->easy, CURLOPT_POSTFIELDS, r.body.c_str());
        curl_easy_setopt(t->easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
      } else {
        curl_easy_setopt(t->easy, CURLOPT_HTTPGET, 1L);
      }
      // No "Expect: 100-continue" round trip.
      t->headers = curl_slist_append(t->headers, "Expect:");
      for (auto& [name, value] : r.headers) t->headers = curl_slist_append(t->headers, (name + ": " + value).c_str());
      curl_easy_setopt(t->easy, CURLOPT_HTTPHEADER, t->headers);
      // Allocated separately because curl keeps its address, which must not move when `sinks`
      // grows.
      auto sink = std::make_unique<std::pair<HttpResult*, size_t>>(&t->result, r.maxBodyBytes);
      curl_easy_setopt(t->easy, CURLOPT_WRITEFUNCTION, OnBody);
      curl_easy_setopt(t->easy, CURLOPT_WRITEDATA, sink.get());
      // Lets the completion loop get from curl's handle back to the Transfer.
      curl_easy_setopt(t->easy, CURLOPT_PRIVATE, t.get());
      sinks.push_back(std::move(sink));
      curl_multi_add_handle(multi, t->easy);
      running_.push_back(std::move(t));
    }
    int active = 0;
    curl_multi_perform(multi, &active);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      Transfer* t = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
      // Finish still needs the easy handle, so it runs first. The Transfer is erased last, as that
      // destroys it and leaves `t` dangling.
      Finish(t, msg->data.result);
      sinks.erase(std::remove_if(sinks.begin(), sinks.end(), [t](auto& s) { return s->first == &t->result; }),
                  sinks.end());
      curl_multi_remove_handle(multi, t->easy);
      running_.erase(std::remove_if(running_.begin(), running_.end(), [t](auto& p) { return p.get() == t; }),
                     running_.end());
    }
    // Waits up to 200 ms for network activity; a wakeup from Send or the destructor ends the wait
    // early.
    curl_multi_poll(multi, nullptr, 0, 200, nullptr);
  }
}

// Runs on the worker thread. An oversized answer reaches it as a curl write error, so `tooLarge`
// tells it apart from a network failure: the server did answer, so transportOk and the status are
// set, but the partial body is dropped.
void HttpClient::Finish(Transfer* t, int code) {
  HttpResult result = std::move(t->result);
  if (code == CURLE_OK) {
    result.transportOk = true;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &result.status);
  } else if (result.tooLarge) {
    result.transportOk = true;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &result.status);
    result.error = "answer longer than " + std::to_string(t->request.maxBodyBytes) + " bytes";
    result.body.clear();
  } else {
    result.error = curl_easy_strerror(static_cast<CURLcode>(code));
  }
  // The queued callback may run after the client is gone, and the weak pointer then makes it do
  // nothing.
  std::weak_ptr<int> alive = alive_;
  queue_.Post([alive, done = std::move(t->done), result = std::move(result)]() mutable {
    if (alive.lock() && done) done(std::move(result));
  });
  // Lowered after the post, so a count of zero means the results are already queued, though not
  // that their callbacks have run.
  --inFlight_;
}

}  // namespace fh
