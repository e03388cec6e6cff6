// Execute bits and identity of host files named by DOS paths, and the copy of a file's
// bytes through a mapping of it.
#include "platform/dos/hostfile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/dos/dosfile.h"
#include "platform/dos/internal.h"

namespace {

constexpr mode_t kExecuteBits = S_IXUSR | S_IXGRP | S_IXOTH;

// The entry that a DOS path names, opened through its walk's directory (a final link
// followed, as DOS opens files, except below a guarded tree) into `entry`. 0, or the DOS
// error.
unsigned OpenNamedEntry(LPCSTR dosPath, plat::detail::EntryHandle& entry)
{
    plat::detail::WalkedPath walked;
    int error = walked.Walk(dosPath);
    if (error != 0)
        return static_cast<unsigned>(error);
    if (!walked.dos.exists)
        return plat::detail::DosErrorFromErrno(walked.dos.missing, DOSERR_FILE_NOT_FOUND);
    return entry.Open(walked.directory, walked.Name(), walked.LastLink());
}

// The same for a regular file only: 5 for anything else.
unsigned OpenRegularFile(LPCSTR dosPath, plat::detail::EntryHandle& entry)
{
    const unsigned error = OpenNamedEntry(dosPath, entry);
    if (error != 0)
        return error;
    return S_ISREG(entry.Status().st_mode) ? 0 : DOSERR_ACCESS_DENIED;
}

}

namespace plat {

// The mode is read from, and set on, the file that was opened: a name swapped meanwhile
// changes nothing else.
unsigned CopyExecuteBits(LPCSTR fromDos, LPCSTR toDos)
{
    if (fromDos == nullptr || toDos == nullptr)
        return DOSERR_FILE_NOT_FOUND;
    detail::EntryHandle from;
    detail::EntryHandle to;
    unsigned error = OpenRegularFile(fromDos, from);
    if (error == 0)
        error = OpenRegularFile(toDos, to);
    if (error != 0)
        return error;
    const mode_t toMode = to.Status().st_mode & 07777;
    const mode_t wanted = (toMode & ~kExecuteBits) | (from.Status().st_mode & kExecuteBits);
    return to.SetMode(wanted) == 0 ? 0 : DOSERR_ACCESS_DENIED;
}

bool SameHostFile(LPCSTR firstDos, LPCSTR secondDos)
{
    if (firstDos == nullptr || secondDos == nullptr)
        return false;
    detail::EntryHandle first;
    detail::EntryHandle second;
    return OpenNamedEntry(firstDos, first) == 0 && OpenNamedEntry(secondDos, second) == 0 && first.Status().st_dev == second.Status().st_dev && first.Status().st_ino == second.Status().st_ino;
}

}

// The copy through a mapping. A copy that checks what it writes must see every byte,
// and a read into a buffer of its own costs a second pass of memory copying on top of
// the write; reading the bytes where the kernel already holds them, in the page cache,
// saves it. A mapped file can lose pages under the reader, though: a file cut shorter
// by another process, or a page that the disk or the server cannot deliver, raises
// SIGBUS at the reading instruction. While a mapped copy runs, a handler of its own
// turns such a fault inside the mapping into a failed read.

namespace {

// Below this many bytes the mapping's own dozen system calls cost about what it saves:
// one read call and one pass of copying for each block.
constexpr off_t kLeastMappedBytes = 4 * 16384;

// The mapping that a copy reads, and where its reading resumes after a fault in it.
struct FaultGuard {
    uintptr_t start = 0;   // first byte of the mapping
    uintptr_t end = 0;     // one past its last byte
    sigjmp_buf resume;     // set by VisitGuarded while the visitor runs
};

thread_local FaultGuard* volatile activeGuard = nullptr;   // this thread's mapped copy
std::mutex guardMutex;                                     // one mapped copy at a time: SIGBUS's handler is the process's
struct sigaction busActionBefore;                          // SIGBUS's disposition outside mapped copies

void OnBusError(int signal, siginfo_t* info, void*)
{
    FaultGuard* guard = activeGuard;
    const uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
    if (guard != nullptr && info->si_code > 0 && address >= guard->start && address < guard->end)
        siglongjmp(guard->resume, 1);
    // Not a page of the mapping: the disposition from before takes the signal, when the
    // faulting instruction runs again, or at once for a signal that was sent.
    sigaction(SIGBUS, &busActionBefore, nullptr);
    if (info->si_code <= 0)
        raise(signal);
}

// Holds the process's SIGBUS handler for one mapped copy and gives it back.
class BusErrorHandler {
public:
    explicit BusErrorHandler(FaultGuard& guard) : hold_(guardMutex)
    {
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        // The mask stays as it is during the handler, so that the jump out of it need
        // not restore one (sigsetjmp without the mask costs no system call).
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        activeGuard = &guard;
        installed_ = sigaction(SIGBUS, &action, &busActionBefore) == 0;
    }
    ~BusErrorHandler()
    {
        if (installed_)
            sigaction(SIGBUS, &busActionBefore, nullptr);
        activeGuard = nullptr;
    }
    BusErrorHandler(const BusErrorHandler&) = delete;
    BusErrorHandler& operator=(const BusErrorHandler&) = delete;
    bool Installed() const { return installed_; }

private:
    std::lock_guard<std::mutex> hold_;
    bool installed_ = false;
};

// A read-only mapping of a whole file, unmapped when it goes out of scope.
class SourceMapping {
public:
    SourceMapping(int fd, size_t length) : length_(length)
    {
        void* address = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
        bytes_ = address == MAP_FAILED ? nullptr : static_cast<const unsigned char*>(address);
    }
    ~SourceMapping()
    {
        if (bytes_ != nullptr)
            munmap(const_cast<unsigned char*>(bytes_), length_);
    }
    SourceMapping(const SourceMapping&) = delete;
    SourceMapping& operator=(const SourceMapping&) = delete;
    const unsigned char* Bytes() const { return bytes_; }
    size_t Length() const { return length_; }

private:
    const unsigned char* bytes_;   // the mapping, or null when the file cannot be mapped
    size_t length_;                // its length in bytes
};

// Runs the visitor on one step's bytes: false when a page of them could not be read.
// Nothing between here and the visitor has a destructor for the jump to skip.
bool VisitGuarded(FaultGuard& guard, plat::MappedBytesVisitor visit, const unsigned char* bytes,
                  UINT count, void* context)
{
    if (sigsetjmp(guard.resume, 0) != 0)
        return false;
    visit(bytes, count, context);
    return true;
}

// Whether the file is now shorter than `end`, or cannot be asked: a write that failed
// for that reason failed at the source's side.
bool EndsBefore(int fd, off_t end)
{
    struct stat now;
    return fstat(fd, &now) != 0 || now.st_size < end;
}

// Whether the file was written to since `before` was taken: its bytes may then differ
// from those that were seen, and the copy is not to be trusted.
bool ChangedSince(int fd, const struct stat& before)
{
    struct stat now;
    return fstat(fd, &now) != 0 || now.st_size != before.st_size ||
           now.st_mtim.tv_sec != before.st_mtim.tv_sec || now.st_mtim.tv_nsec != before.st_mtim.tv_nsec;
}

// Tells the kernel what is coming: the source read once from front to back, and the
// destination's blocks wanted all at once. Neither is needed; a refusal changes nothing.
// The blocks are taken without growing the file, so a copy that stops short leaves no
// bytes behind what it wrote.
void AnnounceCopy(int source, off_t size, int destination, off_t from)
{
    const off_t length = size - from;
    posix_fadvise(source, from, length, POSIX_FADV_SEQUENTIAL);
    const off_t at = lseek(destination, 0, SEEK_CUR);
    if (at >= 0)
        fallocate(destination, FALLOC_FL_KEEP_SIZE, at, length);
}

plat::MappedCopyResult CopySteps(int source, HFILE destination, const SourceMapping& mapping,
                                 off_t from, UINT step, plat::MappedBytesVisitor visit, void* context)
{
    FaultGuard guard;
    guard.start = reinterpret_cast<uintptr_t>(mapping.Bytes());
    guard.end = guard.start + mapping.Length();
    BusErrorHandler handler(guard);
    if (!handler.Installed())
        return plat::MappedCopyResult::Unavailable;
    const off_t to = static_cast<off_t>(mapping.Length());
    for (off_t at = from; at < to;) {
        const UINT count = static_cast<UINT>(std::min<off_t>(step, to - at));
        const unsigned char* bytes = mapping.Bytes() + at;
        if (!VisitGuarded(guard, visit, bytes, count, context))
            return plat::MappedCopyResult::ReadFailed;
        // The kernel reads the mapping itself here: a page gone from it fails the write.
        if (_lwrite(destination, bytes, count) != count)
            return EndsBefore(source, at + count) ? plat::MappedCopyResult::ReadFailed
                                                  : plat::MappedCopyResult::WriteFailed;
        at += count;
    }
    return plat::MappedCopyResult::Copied;
}

}

namespace plat {

MappedCopyResult CopyThroughMapping(HFILE source, HFILE destination, UINT step,
                                    MappedBytesVisitor visit, void* context)
{
    struct stat before;
    // A small file is not worth the mapping, wherever it is read from.
    if (step == 0 || visit == nullptr || fstat(source, &before) != 0 || !S_ISREG(before.st_mode) ||
        before.st_size < kLeastMappedBytes)
        return MappedCopyResult::Unavailable;
    const off_t from = lseek(source, 0, SEEK_CUR);
    if (from < 0 || before.st_size - from < kLeastMappedBytes ||
        static_cast<uintmax_t>(before.st_size) > SIZE_MAX)
        return MappedCopyResult::Unavailable;
    SourceMapping mapping(source, static_cast<size_t>(before.st_size));
    if (mapping.Bytes() == nullptr)
        return MappedCopyResult::Unavailable;
    AnnounceCopy(source, before.st_size, destination, from);
    MappedCopyResult result = CopySteps(source, destination, mapping, from, step, visit, context);
    if (result != MappedCopyResult::Copied)
        return result;
    if (ChangedSince(source, before) || lseek(source, before.st_size, SEEK_SET) != before.st_size)
        return MappedCopyResult::ReadFailed;
    return MappedCopyResult::Copied;
}

}
