// A small HTTP/1.1 server on 127.0.0.1 for the HTTP tests: one thread per
// connection, one request per connection, answers chosen by the test's
// handler. An answer may hold (before its headers, or after a first part of
// its body) until the test releases it, so that tests can see requests in
// flight without timing anything.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct HttpTestRequest {
    std::string method;
    std::string path;
    std::string headers;  // raw lines, CRLF-separated
    std::string body;
};

struct HttpTestAnswer {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Content-Length to announce; -1 announces the body's size.
    long long announce = -1;
    // Wait for a release before the status line.
    bool holdBeforeHeaders = false;
    // Send this many body bytes, then wait for a release before the rest.
    long long holdAfterBytes = -1;
};

class LoopbackHttpServer {
public:
    using Handler = std::function<HttpTestAnswer(const HttpTestRequest&)>;

    explicit LoopbackHttpServer(Handler handler);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int Port() const { return m_port; }
    std::string Url(const std::string& path) const;

    // Lets n held answers go on.
    void Release(int n);
    // Waits (up to a generous limit) until at least n answers are held.
    bool WaitHeld(int n);
    int Held();
    // The most connections that were open at once, and the requests seen.
    int MaxOpen();
    std::vector<HttpTestRequest> Requests();

private:
    void Accept();
    void Serve(int client);
    void Hold();

    Handler m_handler;
    int m_listener = -1;
    int m_port = 0;
    bool m_stopping = false;
    std::thread m_acceptor;
    std::vector<std::thread> m_clients;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_held = 0;
    int m_releases = 0;
    int m_open = 0;
    int m_maxOpen = 0;
    std::vector<HttpTestRequest> m_requests;
};

// A socket of the type (SOCK_STREAM, SOCK_DGRAM) bound to 127.0.0.1 at a
// port the system chose; the port into *port.
int BoundLoopbackSocket(int type, int* port);
// A port on 127.0.0.1 where nothing listens (nor, for datagrams, receives).
int ClosedLoopbackPort(int type);
