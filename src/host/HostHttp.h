// The HTTP transport stand-in, on libcurl: one blocking exchange per call,
// made on the caller's thread (the request threads of net/Http.h), with
// its own easy handle.
//
// What goes out: the user agent "Vantor HTTP"; certificate checks on; an
// "http://" URL that names port 443 is sent as TLS. Redirects are followed
// (at most 10) only to http and https, never from https down to http; a
// redirect that may not be followed is answered as the final response. A
// redirect to another host leaves the caller's header lines behind, and a
// 303 (or a 301 or 302 after a POST) goes on as a GET without body.
//
// A connection that does not open within 60 s, or a transfer that moves no
// byte for 60 s, fails the exchange ("FARVANE_HTTP_TIMEOUT" in the
// environment sets another count of seconds for both).
//
// What comes back goes to a sink: the final response's status, its raw
// header text and announced length once, before its first body byte, then
// the body in pieces. Errors come back as "context: message" with the
// contexts "InternetCanonicalizeUrl" (the URL does not split),
// "InternetConnect" (no connection), "HttpSendRequest" (the request failed
// before a response arrived) and "InternetReadFile" (the body broke off).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

class IHostHttpSink {
public:
    virtual ~IHostHttpSink() = default;
    // The final response: its status code, raw header lines (each ending in
    // CRLF) and the Content-Length it announced (-1 for none).
    virtual void Response(int status, const char* rawHeaders, size_t headerLength, int64_t contentLength) = 0;
    // A piece of its body; false stops the transfer (an "InternetReadFile"
    // error follows).
    virtual bool Body(const void* bytes, size_t count) = 0;
};

struct HostHttpExchange {
    const char* url = nullptr;
    const char* method = "GET";
    // Header lines, each "Name: value\r\n" (may be null). A Content-Length
    // line is left out: the length sent is always the body's own.
    const char* headerText = nullptr;
    const void* body = nullptr;
    size_t bodyLength = 0;
    // Send "Accept: */*" (the form post and requests other than GET).
    bool acceptAny = false;
    // Set by another thread to end the exchange early.
    const std::atomic<bool>* abort = nullptr;
};

// Starts the library once for the process (main thread, before the first
// exchange); false, with the reason in error, when it cannot start.
bool HostHttp_Open(char* error, size_t errorSize);

// Runs the exchange. True when a final response was read whole; otherwise
// error holds "context: message".
bool HostHttp_Perform(const HostHttpExchange& exchange, IHostHttpSink* sink, char* error, size_t errorSize);
