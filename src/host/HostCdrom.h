// The machine's CD drive, behind the narrow interface the CD audio device
// (audio/MciCd.cpp) speaks to: its state, the disc's table of contents, its
// audio sectors read digitally, and the tray. Tests put a fake drive in its
// place.
//
// This platform's drive is "/dev/cdrom" through the kernel's CD-ROM ioctls;
// a machine without one has no drive, and every query says so.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

// One CD-DA sector: 588 frames of 44.1 kHz stereo 16-bit little-endian
// samples; 75 sectors make a second.
constexpr int32_t kCdSectorBytes = 2352;
constexpr int32_t kCdSectorsPerSecond = 75;
constexpr int32_t kCdFramesPerSector = 588;

enum class CdDriveState { NoDrive, NoDisc, TrayOpen, NotReady, Ready };

struct CdTrack {
    int32_t number = 0;
    int32_t startLba = 0;  // logical block address of the track's first sector
    bool audio = true;
};

// The tracks in order, numbered from first; leadoutLba ends the last one.
struct CdToc {
    std::vector<CdTrack> tracks;
    int32_t leadoutLba = 0;
};

class ICdDrive {
public:
    virtual ~ICdDrive() = default;
    // Opens the drive when it is not open; false when there is none.
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual CdDriveState State() = 0;
    // The disc's table of contents; false without a readable disc. The
    // tracks are numbered in order and start in increasing order before the
    // lead-out.
    virtual bool ReadToc(CdToc* toc) = 0;
    // Reads count sectors from lba into out (count * kCdSectorBytes bytes);
    // false when they cannot be read.
    virtual bool ReadAudio(int32_t lba, int32_t count, uint8_t* out) = 0;
    virtual bool OpenTray() = 0;
    virtual bool CloseTray() = 0;
};

// The drive in use; null restores the machine's own. The caller keeps a
// given drive alive while it is set.
void HostCd_SetDrive(ICdDrive* drive);
ICdDrive* HostCd_Drive();

// Checks a table of contents a drive read: 1 to 99 tracks, numbered one
// after the other, starting at or after 0 in increasing order, the lead-out
// after the last.
bool HostCd_TocIsValid(const CdToc& toc);
