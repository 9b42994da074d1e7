// A CD drive for tests, put in place of the machine's for the fixture's
// life: it serves the table of contents of a disc the test describes and
// reads its sectors from a disc image made from that table, every sample of
// track n being n * 1000 on both channels (so a mix shows which track
// plays). The tray, a missing drive and unreadable sectors are the test's
// to set; every read is recorded.
#pragma once

#include <cstring>
#include <utility>
#include <vector>

#include "host/HostCdrom.h"

class FakeCdDrive : public ICdDrive {
public:
    FakeCdDrive() { HostCd_SetDrive(this); }
    ~FakeCdDrive() override { HostCd_SetDrive(nullptr); }
    FakeCdDrive(const FakeCdDrive&) = delete;
    FakeCdDrive& operator=(const FakeCdDrive&) = delete;

    // A disc of audio tracks of the given lengths in sectors, one after the
    // other from sector 0.
    void Insert(const std::vector<int32_t>& sectors)
    {
        toc = CdToc{};
        int32_t lba = 0;
        for (size_t i = 0; i < sectors.size(); ++i) {
            toc.tracks.push_back({static_cast<int32_t>(i + 1), lba, true});
            lba += sectors[i];
        }
        toc.leadoutLba = lba;
    }

    bool Open() override { return present; }
    void Close() override {}
    CdDriveState State() override
    {
        if (!present)
            return CdDriveState::NoDrive;
        if (trayOpen)
            return CdDriveState::TrayOpen;
        return toc.tracks.empty() ? CdDriveState::NoDisc : CdDriveState::Ready;
    }
    bool ReadToc(CdToc* out) override
    {
        if (State() != CdDriveState::Ready)
            return false;
        *out = toc;
        return true;
    }
    bool ReadAudio(int32_t lba, int32_t count, uint8_t* out) override
    {
        reads.emplace_back(lba, count);
        if (State() != CdDriveState::Ready || lba < 0 || count < 0 || lba + count > toc.leadoutLba ||
            lba + count > unreadableFrom)
            return false;
        for (int32_t sector = lba; sector < lba + count; ++sector) {
            int16_t value = 0;
            for (const CdTrack& track : toc.tracks)
                if (track.startLba <= sector)
                    value = static_cast<int16_t>(track.number * 1000);
            for (int32_t i = 0; i < kCdSectorBytes / 2; ++i, out += 2)
                memcpy(out, &value, 2);
        }
        return true;
    }
    bool OpenTray() override
    {
        trayOpen = true;
        return present;
    }
    bool CloseTray() override
    {
        trayOpen = false;
        return present;
    }

    CdToc toc;
    bool present = true;
    bool trayOpen = false;
    int32_t unreadableFrom = INT32_MAX;
    std::vector<std::pair<int32_t, int32_t>> reads;
};
