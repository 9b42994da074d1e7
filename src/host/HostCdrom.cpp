// The machine's CD drive over the kernel's CD-ROM ioctls (see HostCdrom.h).
#include "host/HostCdrom.h"

#include <fcntl.h>
#include <climits>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// The kernel reads at most this many audio sectors per call.
constexpr int32_t kMaxSectorsPerRead = 75;

// Holds one file descriptor, opened on first need and kept until Close. State and the tray calls
// open the drive themselves; ReadAudio does not and fails while it is closed.
class LinuxCdDrive final : public ICdDrive {
public:
    ~LinuxCdDrive() override { Close(); }

    bool Open() override
    {
        // Non-blocking: the drive opens with its tray out or no disc in.
        if (m_fd < 0)
            m_fd = open("/dev/cdrom", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        return m_fd >= 0;
    }

    void Close() override
    {
        if (m_fd >= 0)
            close(m_fd);
        // -1 marks the drive closed, so a second Close does nothing and a later Open starts
        // afresh.
        m_fd = -1;
    }

    CdDriveState State() override
    {
        if (!Open())
            return CdDriveState::NoDrive;
        switch (ioctl(m_fd, CDROM_DRIVE_STATUS, CDSL_CURRENT)) {
        case CDS_DISC_OK:
            return CdDriveState::Ready;
        case CDS_TRAY_OPEN:
            return CdDriveState::TrayOpen;
        case CDS_DRIVE_NOT_READY:
            return CdDriveState::NotReady;
        // Also reached when the ioctl itself fails or the drive gives no information.
        default:
            return CdDriveState::NoDisc;
        }
    }

    bool ReadToc(CdToc* toc) override
    {
        cdrom_tochdr header{};
        if (State() != CdDriveState::Ready || ioctl(m_fd, CDROMREADTOCHDR, &header) != 0)
            return false;
        CdToc read;
        // Runs one step past the last track to fetch the lead-out: for tracks 1 to 3 it asks for
        // 1, 2, 3 and then CDROM_LEADOUT.
        for (int track = header.cdth_trk0; track <= header.cdth_trk1 + 1; ++track) {
            const bool leadout = track == header.cdth_trk1 + 1;
            cdrom_tocentry entry{};
            entry.cdte_track = static_cast<uint8_t>(leadout ? CDROM_LEADOUT : track);
            entry.cdte_format = CDROM_LBA;
            if (ioctl(m_fd, CDROMREADTOCENTRY, &entry) != 0)
                return false;
            if (leadout)
                read.leadoutLba = entry.cdte_addr.lba;
            else
                read.tracks.push_back({track, entry.cdte_addr.lba, (entry.cdte_ctrl & CDROM_DATA_TRACK) == 0});
        }
        // The table is built in a local copy, so a failed read or a table out of order leaves the
        // caller's toc untouched.
        if (!HostCd_TocIsValid(read))
            return false;
        *toc = read;
        return true;
    }

    bool ReadAudio(int32_t lba, int32_t count, uint8_t* out) override
    {
        if (m_fd < 0 || count < 0)
            return false;
        while (count > 0) {
            // 200 sectors are read as 75, 75 and 50, with out moving on 75 * 2352 = 176400 bytes
            // after each full part. If a later part fails, the earlier ones are already in out.
            const int32_t part = count < kMaxSectorsPerRead ? count : kMaxSectorsPerRead;
            cdrom_read_audio request{};
            request.addr.lba = lba;
            request.addr_format = CDROM_LBA;
            request.nframes = part;
            request.buf = out;
            if (ioctl(m_fd, CDROMREADAUDIO, &request) != 0)
                return false;
            lba += part;
            count -= part;
            out += static_cast<size_t>(part) * kCdSectorBytes;
        }
        return true;
    }

    bool OpenTray() override { return Open() && ioctl(m_fd, CDROMEJECT, 0) == 0; }

    bool CloseTray() override { return Open() && ioctl(m_fd, CDROMCLOSETRAY, 0) == 0; }

private:
    int m_fd = -1;
};

LinuxCdDrive s_machineDrive;
ICdDrive* s_drive = nullptr;

}  // namespace

void HostCd_SetDrive(ICdDrive* drive)
{
    s_drive = drive;
}

ICdDrive* HostCd_Drive()
{
    // With no drive set, the machine's own is used; it is not opened until a call needs it.
    return s_drive != nullptr ? s_drive : &s_machineDrive;
}

bool HostCd_TocIsValid(const CdToc& toc)
{
    if (toc.tracks.empty() || toc.tracks.size() > 99)
        return false;
    // Starting at -1 lets the first track begin at sector 0.
    int32_t previous = -1;
    for (size_t i = 0; i < toc.tracks.size(); ++i) {
        const CdTrack& track = toc.tracks[i];
        // The first track may carry any number from 1 to 99, but the rest must follow on: 5, 6, 7
        // passes and 5, 7 does not.
        if (track.startLba <= previous || track.startLba < 0 ||
            (i > 0 && track.number != toc.tracks[i - 1].number + 1) || track.number < 1 || track.number > 99)
            return false;
        previous = track.startLba;
    }
    // Strictly greater, so the last track holds at least one sector.
    return toc.leadoutLba > previous;
}
