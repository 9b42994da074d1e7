// A media command sender for tests: it records every command sent, answers
// the replies the test sets (by command text, "" otherwise) and fails the
// commands the test lists. Installed for the fixture's life.
#pragma once

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "audio/Mci.h"

class FakeMciSender : public IMciSender {
public:
    FakeMciSender() { Mci_SetSender(this); }
    ~FakeMciSender() override { Mci_SetSender(nullptr); }
    FakeMciSender(const FakeMciSender&) = delete;
    FakeMciSender& operator=(const FakeMciSender&) = delete;

    int Send(const char* command, char* reply, size_t replySize) override
    {
        sent.emplace_back(command);
        const auto found = replies.find(command);
        if (reply != nullptr && replySize > 0)
            snprintf(reply, replySize, "%s", found != replies.end() ? found->second.c_str() : "");
        return failing.count(command) != 0 ? 277 : 0;
    }
    void ErrorString(int error, char* text, size_t size) override { snprintf(text, size, "device error %d", error); }

    // The commands sent, then forgotten.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(sent);
        return taken;
    }

    std::vector<std::string> sent;
    std::map<std::string, std::string> replies;
    std::set<std::string> failing;
};
