/*
 * Answers each request by its path: fixed routes give a set reply or fault, and /files/ gives what
 * Serve() stored. The constructor installs the routes, binds a free port and starts a listening
 * thread, so a constructed server can be used at once. Handlers run on the library's threads
 * beside the test's own, which is why the counter and the stop flag are atomic and the file table
 * has a mutex. Stopping raises the flag before it joins, to release handlers that are waiting.
 */
#pragma once
// A real HTTP server on 127.0.0.1 inside the test process, for the network
// and bundle tests: fixed answers, faults on purpose, and a count of requests.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace NetTestSupport {

class LoopbackServer {
public:
    LoopbackServer() {
        Install();
        // Binding comes before the thread starts, so port_ is set once and can be read later
        // without a lock. The wait below then makes sure that the listener runs before a request
        // or Stop() arrives.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer() { Stop(); }

    void Stop() {
        // The flag must go up first: a stalled handler watches it, and the join would otherwise
        // wait for that handler.
        stopping_ = true;
        server_.stop();
        // A test may stop the server itself, and the destructor then calls this again; a joined
        // thread is no longer joinable, so the second call passes.
        if (thread_.joinable()) thread_.join();
    }

    int Port() const { return port_; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // Counts requests, not fetches: a client that follows /hop/2 to its end adds three.
    int Hits() const { return hits_; }

    // A file served at `path` with 200 (or the given status).
    void Serve(const std::string& path, std::string body, const std::string& type = "application/octet-stream") {
        // The file is reached below /files, so "/pic.png" is fetched as "/files/pic.png". Storing
        // the same path again replaces the earlier body.
        std::lock_guard lock(mutex_);
        files_[path] = {std::move(body), type};
    }

private:
    struct FileBody {
        std::string body, type;
    };

    // Waits in small steps until the test ends or the client goes away, so
    // that a stalled answer never outlives its test.
    void Linger(httplib::DataSink& sink) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!stopping_ && sink.is_writable() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    void Install() {
        // One request per connection: a client kept alive past the test
        // (the shared one) must not hold the server's stop for seconds.
        server_.set_keep_alive_max_count(1);
        server_.set_tcp_nodelay(true);
        server_.set_logger([this](const httplib::Request&, const httplib::Response&) {});
        server_.set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
            ++hits_;
            // Unhandled lets normal routing go on after the count.
            return httplib::Server::HandlerResponse::Unhandled;
        });
        server_.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello", "text/plain");
        });
        server_.Get("/404", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        server_.Get("/500", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("broken", "text/plain");
        });
        // /hop/N redirects to /hop/N-1; /hop/0 answers.
        server_.Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            int n = std::stoi(req.matches[1]);
            if (n == 0) return res.set_content("arrived", "text/plain");
            res.set_redirect("/hop/" + std::to_string(n - 1));
        });
        server_.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
        server_.Get("/away", [](const httplib::Request&, httplib::Response& res) {
            // The first address is allowed and this target is not, so the client has to check each
            // redirect as well.
            res.set_redirect("http://example.com/bundle");
        });
        server_.Get("/file", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/passwd");
        });
        // Headers and a few bytes, then nothing.
        server_.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1000, "application/octet-stream",
                                     [this](size_t offset, size_t, httplib::DataSink& sink) {
                                         // The offset is the number of bytes already sent. The
                                         // first call writes 3 of the 1000; the next one, at
                                         // offset 3, waits and then returns false, which breaks
                                         // off the answer.
                                         if (offset == 0) return sink.write("abc", 3);
                                         Linger(sink);
                                         return false;
                                     });
        });
        // Promises 1000 bytes, sends 100 and closes.
        server_.Get("/truncate", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1000, "application/octet-stream",
                                     [](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset > 0) return false;
                                         std::string part(100, 'x');
                                         sink.write(part.data(), part.size());
                                         // Returning false ends the answer with 900 bytes still
                                         // owed.
                                         return false;
                                     });
        });
        // Says 100 bytes but has 2 MiB behind them.
        server_.Get("/lie-small", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(100, "application/octet-stream",
                                     [](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset > 0) return false;
                                         std::string body(2u << 20, 'y');
                                         // One write passes the promised 100 bytes at once, so the
                                         // provider is not needed again.
                                         sink.write(body.data(), body.size());
                                         return true;
                                     });
        });
        // 2 MiB with a Content-Length, and 2 MiB without one (chunked).
        server_.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(2u << 20, 'z'), "application/octet-stream");
        });
        server_.Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
            // Without a length the client can only notice the excess as data arrives. 32 parts of
            // 64 KiB make 2 MiB, and the call at that offset ends the stream with done().
            res.set_chunked_content_provider("application/octet-stream",
                                             [](size_t offset, httplib::DataSink& sink) {
                                                 if (offset >= (2u << 20)) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 std::string part(64u << 10, 'c');
                                                 return sink.write(part.data(), part.size());
                                             });
        });
        server_.Get(R"(/files/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            // The pattern captures the name without its leading slash, which is put back to match
            // the keys that Serve() stores.
            auto it = files_.find("/" + std::string(req.matches[1]));
            if (it == files_.end()) {
                res.status = 404;
                return;
            }
            res.set_content(it->second.body, it->second.type);
        });
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<int> hits_{0};
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::map<std::string, FileBody> files_;
};

}  // namespace NetTestSupport
