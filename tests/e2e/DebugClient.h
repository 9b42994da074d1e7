// A loopback debugger of our own for the tests of the debugger link: it
// connects to the link, logs in with a token, sends request packets and
// reads whole replies, and a cursor reads a reply's values in order.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "e2e/GameRun.h"
#include "host/HostSocket.h"
#include "net/nbSocket.h"

namespace {

inline void PutWord(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t at)
{
    return at + 4 <= bytes.size() ? nbSocket_ReadWord(bytes.data() + at) : 0xFFFFFFFFu;
}

// A request packet: the header and the argument words.
inline std::vector<uint8_t> Packet(uint32_t command, const std::vector<uint32_t>& arguments = {})
{
    std::vector<uint8_t> bytes;
    PutWord(bytes, 0xBE11C0DE);
    PutWord(bytes, 44);
    PutWord(bytes, static_cast<uint32_t>(16 + 4 * arguments.size()));
    PutWord(bytes, command);
    for (uint32_t word : arguments)
        PutWord(bytes, word);
    return bytes;
}

class Client {
public:
    explicit Client(int port)
    {
        m_handle = HostSocket_Open(HOST_SOCKET_STREAM);
        // A safety net only: a missing answer fails the read, not the run.
        HostSocket_SetTimeouts(m_handle, 5000, 5000);
        // Each request reaches the game as soon as it is sent.
        HostSocket_SetNoDelay(m_handle);
        m_connected = HostSocket_Connect(m_handle, 0x7F000001u, port) == 0;
    }
    ~Client() { HostSocket_Close(m_handle); }
    bool Connected() const { return m_connected; }
    void Send(const std::vector<uint8_t>& bytes) { HostSocket_Send(m_handle, bytes.data(), bytes.size()); }
    // Exactly count bytes, or fewer when the peer closed.
    std::vector<uint8_t> Read(size_t count)
    {
        std::vector<uint8_t> bytes(count);
        size_t got = 0;
        while (got < count) {
            const long n = HostSocket_Receive(m_handle, bytes.data() + got, count - got);
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        bytes.resize(got);
        return bytes;
    }
    // A whole reply packet.
    std::vector<uint8_t> Reply()
    {
        std::vector<uint8_t> bytes = Read(8);
        const uint32_t length = WordAt(bytes, 4);
        if (bytes.size() < 8 || length < 8 || length > (1u << 20))
            return bytes;
        std::vector<uint8_t> rest = Read(length - 8);
        bytes.insert(bytes.end(), rest.begin(), rest.end());
        return bytes;
    }
    bool Closed()
    {
        uint8_t byte;
        return HostSocket_Receive(m_handle, &byte, 1) == 0;
    }
    void Login(const char* token)
    {
        std::vector<uint8_t> login(NB_LOGIN_SIZE);
        nbSocket_WriteWords(login.data(), NB_LOGIN_WORDS, 4);
        login.insert(login.end(), token, token + strlen(token));
        Send(login);
    }

private:
    int m_handle = -1;
    bool m_connected = false;
};

// Connects and logs in, checking the greeting; the acceptance is left to
// read.
inline void LogInTo(GameRun& run, Client& client, const char* token)
{
    ASSERT_TRUE(client.Connected());
    run.Frames(1);
    const std::vector<uint8_t> greeting = client.Read(NB_GREETING_SIZE);
    ASSERT_EQ(greeting.size(), static_cast<size_t>(NB_GREETING_SIZE));
    EXPECT_EQ(memcmp(greeting.data(), NB_GREETING, NB_GREETING_SIZE), 0);
    client.Login(token);
    run.Frames(1);
}

// Reads a reply's values in order; a read past its end gives 0 and marks
// the cursor failed.
class ReplyCursor {
public:
    explicit ReplyCursor(const std::vector<uint8_t>& bytes, size_t at = 12) : m_bytes(bytes), m_at(at) {}
    uint32_t U32() { return Take<uint32_t>(); }
    int32_t S32() { return Take<int32_t>(); }
    uint16_t U16() { return Take<uint16_t>(); }
    uint64_t U64() { return Take<uint64_t>(); }
    double F64() { return Take<double>(); }
    float F32() { return Take<float>(); }
    std::string CountedString()
    {
        const uint32_t count = U32();
        if (count == 0 || count > m_bytes.size() - std::min(m_at, m_bytes.size())) {
            m_failed = true;
            return "";
        }
        std::string text(reinterpret_cast<const char*>(m_bytes.data() + m_at), count - 1);
        m_at += count;
        return text;
    }
    void Skip(size_t count)
    {
        if (m_at + count > m_bytes.size())
            m_failed = true;
        m_at += count;
    }
    size_t At() const { return m_at; }
    bool Failed() const { return m_failed; }
    bool AtEnd() const { return m_at == m_bytes.size(); }

private:
    template <typename T>
    T Take()
    {
        T value{};
        if (m_failed || m_at + sizeof(T) > m_bytes.size()) {
            m_failed = true;
            return value;
        }
        memcpy(&value, m_bytes.data() + m_at, sizeof(T));
        m_at += sizeof(T);
        return value;
    }
    const std::vector<uint8_t>& m_bytes;
    size_t m_at;
    bool m_failed = false;
};

}  // namespace
