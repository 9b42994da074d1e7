// The loopback HTTP server of the HTTP tests (see LoopbackHttpServer.h).
#include "net/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Serves one HTTP request per TCP connection on the loopback interface, each connection on a
// thread of its own. Accept hands a connection to Serve, which reads and records the request, asks
// the handler for an answer and writes it, stopping in Hold where the answer wants that. Hold,
// Release and WaitHeld meet through counters under m_mutex and the one condition variable
// m_changed. The destructor sets m_stopping first, which frees held answers so that their threads
// can be joined.
bool SendAll(int socket, const char* bytes, size_t count)
{
    while (count > 0) {
        // MSG_NOSIGNAL turns a send to a closed peer into an error return; otherwise SIGPIPE would
        // end the whole test program.
        const ssize_t sent = send(socket, bytes, count, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        bytes += sent;
        count -= static_cast<size_t>(sent);
    }
    return true;
}

const char* Reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}

// Reads one request: the head up to the blank line, then the body its
// Content-Length announces.
bool ReadRequest(int client, HttpTestRequest* request)
{
    std::string data;
    char chunk[4096];
    size_t headEnd;
    // The search starts over from the first byte after each recv, so a blank line split between
    // two reads is still found.
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t got = recv(client, chunk, sizeof chunk, 0);
        if (got <= 0)
            return false;
        data.append(chunk, static_cast<size_t>(got));
    }
    const std::string head = data.substr(0, headEnd);
    const size_t lineEnd = head.find("\r\n");
    const std::string line = head.substr(0, lineEnd);
    const size_t space = line.find(' ');
    request->method = line.substr(0, space);
    // In "GET /a HTTP/1.1" the spaces are at 3 and 6, so the path is the 6 - 3 - 1 = 2 characters
    // from 4.
    request->path = line.substr(space + 1, line.find(' ', space + 1) - space - 1);
    request->headers = lineEnd == std::string::npos ? "" : head.substr(lineEnd + 2);
    size_t length = 0;
    const char* found = strcasestr(request->headers.c_str(), "Content-Length: ");
    if (found != nullptr)
        length = strtoul(found + 16, nullptr, 10);
    request->body = data.substr(headEnd + 4);
    while (request->body.size() < length) {
        const ssize_t got = recv(client, chunk, sizeof chunk, 0);
        if (got <= 0)
            return false;
        request->body.append(chunk, static_cast<size_t>(got));
    }
    return true;
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer(Handler handler) : m_handler(std::move(handler))
{
    m_listener = BoundLoopbackSocket(SOCK_STREAM, &m_port);
    listen(m_listener, 64);
    // Started in the body, when the mutex and the counters, declared after m_acceptor, already
    // exist.
    m_acceptor = std::thread([this] { Accept(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    shutdown(m_listener, SHUT_RDWR);
    close(m_listener);
    // Once the acceptor has ended nothing adds to m_clients, so the loop below needs no lock;
    // holding it there would block the very threads being joined.
    m_acceptor.join();
    for (std::thread& client : m_clients)
        client.join();
}

std::string LoopbackHttpServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void LoopbackHttpServer::Accept()
{
    for (;;) {
        const int client = accept(m_listener, nullptr, nullptr);
        // Checking m_stopping under the lock means no client thread is added once the destructor
        // has set it.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (client < 0 || m_stopping) {
            if (client >= 0)
                close(client);
            return;
        }
        m_clients.emplace_back([this, client] { Serve(client); });
    }
}

void LoopbackHttpServer::Hold()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_held;
    m_changed.notify_all();
    // Releases are counted: Release(2) with three held lets two go on, and a release given early
    // lets the next Hold straight through. Stopping lets holders pass without using one up.
    m_changed.wait(lock, [this] { return m_releases > 0 || m_stopping; });
    if (m_releases > 0)
        --m_releases;
    --m_held;
}

void LoopbackHttpServer::Serve(int client)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_maxOpen = std::max(m_maxOpen, ++m_open);
    }
    HttpTestRequest request;
    if (ReadRequest(client, &request)) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(request);
        }
        // Called without m_mutex on the connection's thread, so the handler can run for several
        // connections at once and must guard what it shares.
        const HttpTestAnswer answer = m_handler(request);
        if (answer.holdBeforeHeaders)
            Hold();
        std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " " + Reason(answer.status) + "\r\n";
        for (const auto& [name, value] : answer.headers)
            head += name + ": " + value + "\r\n";
        const long long announce = answer.announce >= 0 ? answer.announce : static_cast<long long>(answer.body.size());
        head += "Content-Length: " + std::to_string(announce) + "\r\nConnection: close\r\n\r\n";
        if (SendAll(client, head.data(), head.size())) {
            // With a body of 10 bytes, holdAfterBytes 4 sends 4, holds, then sends 6; 0 holds
            // right after the head, and 10 or more does not hold.
            size_t first = answer.body.size();
            if (answer.holdAfterBytes >= 0 && static_cast<size_t>(answer.holdAfterBytes) < first)
                first = static_cast<size_t>(answer.holdAfterBytes);
            if (SendAll(client, answer.body.data(), first)) {
                if (first < answer.body.size()) {
                    Hold();
                    SendAll(client, answer.body.data() + first, answer.body.size() - first);
                }
            }
        }
    }
    shutdown(client, SHUT_WR);
    close(client);
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_open;
}

void LoopbackHttpServer::Release(int n)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_releases += n;
    }
    m_changed.notify_all();
}

bool LoopbackHttpServer::WaitHeld(int n)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(60), [this, n] { return m_held >= n; });
}

int LoopbackHttpServer::Held()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_held;
}

int LoopbackHttpServer::MaxOpen()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_maxOpen;
}

std::vector<HttpTestRequest> LoopbackHttpServer::Requests()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

int BoundLoopbackSocket(int type, int* port)
{
    const int handle = socket(AF_INET, type, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still 0 here, which asks the system for a free one; getsockname then tells which
    // it gave.
    bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(handle, reinterpret_cast<sockaddr*>(&address), &size);
    *port = ntohs(address.sin_port);
    return handle;
}

int ClosedLoopbackPort(int type)
{
    // A port the system just gave and took back: nothing uses it now.
    int port = 0;
    close(BoundLoopbackSocket(type, &port));
    return port;
}
