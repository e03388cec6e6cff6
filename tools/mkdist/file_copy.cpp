// Plain and imploded copies through the platform's implode and explode, whose read and
// write routines are handed the pair of streams of the copy.
#include "tools/mkdist/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/dcl/crc32.h"
#include "platform/dcl/dcl.h"

namespace mkdist {

namespace {

// Copies one file into a distribution, byte for byte or through the implode coder, and returns the
// CRC-32 of the source's bytes with the outcome. A File closes its stream on each early return. An
// imploded copy hands one Streams to the coder's callbacks, which move the bytes, advance the CRCs
// and note failures there; the copy is then expanded again from disk and the CRCs are compared.
// Mode and times are carried over by a separate call, which belongs after the copy is written,
// because writing renews the modification time.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The coder passes this back as its untyped context. The CRCs are running values and still need
// CRC32_FINAL_XOR, and a failure flag once set stays set, so it can be tested after the coder
// returns.
struct Streams {
    std::FILE* input = nullptr;        // read by the coder
    std::FILE* output = nullptr;       // written by the coder; nullptr: bytes only counted
    DWORD inputCrc = CRC32_INITIAL;    // running CRC of the bytes read
    DWORD outputCrc = CRC32_INITIAL;   // running CRC of the bytes written
    bool readFailed = false;
    bool writeFailed = false;
};

UINT ReadStream(char* buffer, UINT* size, void* context)
{
    Streams& streams = *static_cast<Streams*>(context);
    size_t got = std::fread(buffer, 1, *size, streams.input);
    // A short count is normal at the end of the file, so only ferror tells an error apart. The
    // coder sees both as fewer bytes, which is why the flag is kept for the caller.
    if (got < *size && std::ferror(streams.input))
        streams.readFailed = true;
    streams.inputCrc = Crc32Update(streams.inputCrc, buffer, got);
    return static_cast<UINT>(got);
}

UINT WriteStream(char* buffer, UINT* size, void* context)
{
    Streams& streams = *static_cast<Streams*>(context);
    streams.outputCrc = Crc32Update(streams.outputCrc, buffer, *size);
    if (streams.output != nullptr && std::fwrite(buffer, 1, *size, streams.output) != *size)
        streams.writeFailed = true;
    // The full size is returned even when fwrite fell short; writeFailed is the only trace of the
    // failure.
    return *size;
}

std::string Why(const std::string& path)
{
    return path + ": " + std::strerror(errno);
}

File Open(const std::string& path, const char* mode, CopyResult& result)
{
    File file(std::fopen(path.c_str(), mode));
    if (!file)
        result.problem = Why(path);
    return file;
}

// Expands an imploded file without keeping the bytes: the CRC of what it gives.
bool ExplodedCrc(const std::string& path, DWORD& crc, std::string& problem)
{
    CopyResult opened;
    File input = Open(path, "rb", opened);
    if (!input) {
        problem = opened.problem;
        return false;
    }
    // With no output stream WriteStream only advances outputCrc, so the check needs no temporary
    // file.
    Streams streams{input.get(), nullptr};
    std::vector<char> work(EXPLODE_WORK_SIZE);
    UINT result = explode(ReadStream, WriteStream, work.data(), &streams);
    crc = streams.outputCrc ^ CRC32_FINAL_XOR;
    if (result != CMP_NO_ERROR) {
        problem = path + ": the imploded file does not expand (explode result " + std::to_string(result) + ")";
        return false;
    }
    return true;
}

}

CopyResult CopyPlain(const std::string& from, const std::string& to)
{
    CopyResult result;
    File input = Open(from, "rb", result);
    if (!input)
        return result;
    File output = Open(to, "wb", result);
    if (!output)
        return result;
    DWORD crc = CRC32_INITIAL;
    std::vector<char> buffer(65536);
    size_t got;
    // fread gives 0 both at the end and on an error; the ferror test after the loop separates the
    // two.
    while ((got = std::fread(buffer.data(), 1, buffer.size(), input.get())) != 0) {
        crc = Crc32Update(crc, buffer.data(), got);
        if (std::fwrite(buffer.data(), 1, got, output.get()) != got) {
            result.problem = Why(to);
            return result;
        }
    }
    if (std::ferror(input.get())) {
        result.problem = from + ": read error";
        return result;
    }
    // fclose writes out what stdio still buffers, so a full disk may show only here. release()
    // gives up ownership first, or the File would close the stream a second time.
    if (std::fclose(output.release()) != 0) {
        result.problem = Why(to);
        return result;
    }
    result.crc = crc ^ CRC32_FINAL_XOR;
    result.ok = true;
    return result;
}

CopyResult CopyImploded(const std::string& from, const std::string& to, bool codedLiterals,
                        unsigned dictionarySize)
{
    CopyResult result;
    File input = Open(from, "rb", result);
    if (!input)
        return result;
    File output = Open(to, "wb", result);
    if (!output)
        return result;
    Streams done{input.get(), output.get()};
    std::vector<char> work(IMPLODE_WORK_SIZE);
    UINT coded = implode(ReadStream, WriteStream, work.data(), codedLiterals ? CMP_ASCII : CMP_BINARY,
                         static_cast<UINT>(dictionarySize), &done);
    // A read error looks like the end of input to the coder, which may then report success on a
    // truncated source; hence the flag is tested too and takes precedence in the message.
    if (coded != CMP_NO_ERROR || done.readFailed) {
        result.problem = done.readFailed ? from + ": read error"
                                         : from + ": implode result " + std::to_string(coded);
        return result;
    }
    // The copy must be closed before ExplodedCrc opens it by name, or its buffered tail would be
    // missing from the file.
    if (done.writeFailed || std::fclose(output.release()) != 0) {
        result.problem = Why(to);
        return result;
    }
    DWORD expanded = 0;
    if (!ExplodedCrc(to, expanded, result.problem))
        return result;
    result.crc = done.inputCrc ^ CRC32_FINAL_XOR;
    if (expanded != result.crc) {
        result.problem = to + ": expands to other bytes than " + from;
        return result;
    }
    result.ok = true;
    return result;
}

// The mode and times are read from the source opened and set on the copy opened: names
// looked up once each, whatever is put in their place meanwhile.
bool CarryOverFileState(const std::string& from, const std::string& to)
{
    const int source = open(from.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // O_NOFOLLOW refuses a symbolic link as the copy, and O_NONBLOCK keeps the open from waiting
    // on a FIFO. Read access is enough, since fchmod and futimens depend on ownership, not on a
    // writable descriptor.
    const int target = open(to.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat sourceStatus;
    struct stat targetStatus;
    bool done = source >= 0 && target >= 0 && fstat(source, &sourceStatus) == 0 && fstat(target, &targetStatus) == 0 &&
                S_ISREG(targetStatus.st_mode);
    if (done) {
        // Only the execute bits come from the source: a copy of mode 0644 from a source of 0750
        // becomes 0754.
        const mode_t mode = (targetStatus.st_mode & 07777 & ~mode_t{0111}) | (sourceStatus.st_mode & 0111);
        const struct timespec times[2] = {sourceStatus.st_atim, sourceStatus.st_mtim};
        done = fchmod(target, mode) == 0 && futimens(target, times) == 0;
    }
    if (source >= 0)
        close(source);
    if (target >= 0)
        close(target);
    return done;
}

}
