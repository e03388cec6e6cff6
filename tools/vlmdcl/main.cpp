// vlmdcl: the distribution maker's tool for compressed files.
//
//   vlmdcl implode [--ascii] [--dict 1024|2048|4096] IN OUT
//   vlmdcl explode IN OUT
//   vlmdcl crc FILE...
//
// Output files are written beside their final name and renamed into place only when
// complete, so a failure never leaves a partial file behind.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/dcl/crc32.h"
#include "platform/dcl/dcl.h"
#include "platform/program_info.h"
#include "tools/vlmdcl/streams.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = plat::kExitUsage;

const char kUsage[] =
    "usage: vlmdcl implode [--ascii] [--dict 1024|2048|4096] IN OUT\n"
    "       vlmdcl explode IN OUT\n"
    "       vlmdcl crc FILE...\n"
    "\n"
    "implode  compress IN into OUT in the PKWARE DCL implode format; --ascii codes the\n"
    "         literals (best for text), --dict sets the dictionary size (default 4096)\n"
    "explode  expand IN into OUT; on failure OUT is not created\n"
    "crc      print the CRC-32 of each FILE as an installation script lists it\n"
    "\n"
    "--version prints the version. Exit status: 0 done; 1 failed (the message says\n"
    "why); 64 a usage error.\n";

int Usage()
{
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

const char* ExplodeMeaning(UINT result)
{
    switch (result) {
    case CMP_INVALID_DICTSIZE:
        return "the dictionary size byte is not 4, 5 or 6";
    case CMP_INVALID_MODE:
        return "the literal coding byte is neither 0 nor 1";
    case CMP_BAD_DATA:
        return "the compressed data is 4 bytes long or shorter";
    case CMP_ABORT:
        return "the compressed data is corrupt or ends early";
    default:
        return "unknown error";
    }
}

// An output file under a temporary name beside its final one.
class PendingOutput {
public:
    explicit PendingOutput(std::string target) : target_(std::move(target)), temporary_(target_ + ".XXXXXX") {}
    ~PendingOutput() { Discard(); }
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    // Opens the temporary file; false (with errno) when it cannot be made.
    bool Open()
    {
        const int fd = mkstemp(temporary_.data());
        if (fd < 0)
            return false;
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);   // what a plain create would have given
        file_ = fdopen(fd, "wb");
        if (file_ == nullptr) {
            close(fd);
            unlink(temporary_.c_str());
            return false;
        }
        return true;
    }
    std::FILE* File() const { return file_; }

    // Closes and renames the file into place; false (with errno) on failure.
    bool Commit()
    {
        std::FILE* file = file_;
        file_ = nullptr;
        if (std::fclose(file) != 0 || std::rename(temporary_.c_str(), target_.c_str()) != 0) {
            unlink(temporary_.c_str());
            return false;
        }
        committed_ = true;
        return true;
    }

private:
    void Discard()
    {
        if (file_ != nullptr) {
            std::fclose(file_);
            file_ = nullptr;
        }
        if (!committed_)
            unlink(temporary_.c_str());
        committed_ = true;
    }

    std::string target_;
    std::string temporary_;
    std::FILE* file_ = nullptr;
    bool committed_ = false;
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using InputFile = std::unique_ptr<std::FILE, FileCloser>;

int Fail(const char* command, const char* path, const char* what)
{
    std::fprintf(stderr, "vlmdcl: %s %s: %s\n", command, path, what);
    return kExitFailed;
}

// Runs one explode or implode from in to out; the coder is handed its work area and the
// streams for its routines.
template <typename Coder>
int Transform(const char* command, const char* in, const char* out, size_t workSize, Coder coder)
{
    InputFile input(std::fopen(in, "rb"));
    if (!input)
        return Fail(command, in, std::strerror(errno));
    PendingOutput output(out);
    if (!output.Open())
        return Fail(command, out, std::strerror(errno));
    std::vector<char> work(workSize);
    vlmdcl::Streams streams{input.get(), output.File()};
    const UINT result = coder(work.data(), &streams);
    if (streams.readFailed)
        return Fail(command, in, "read error");
    if (result != CMP_NO_ERROR) {
        std::fprintf(stderr, "vlmdcl: %s %s: error %u: %s\n", command, in, static_cast<unsigned>(result),
                     ExplodeMeaning(result));
        return kExitFailed;
    }
    if (streams.writeFailed || !output.Commit())
        return Fail(command, out, "write error");
    return kExitOk;
}

int Explode(int argc, char** argv)
{
    if (argc != 2)
        return Usage();
    return Transform("explode", argv[0], argv[1], EXPLODE_WORK_SIZE, [](char* work, void* streams) {
        return explode(vlmdcl::ReadInput, vlmdcl::WriteOutput, work, streams);
    });
}

int Implode(int argc, char** argv)
{
    UINT coding = CMP_BINARY;
    UINT dictionary = 4096;
    int index = 0;
    for (; index < argc && argv[index][0] == '-'; ++index) {
        if (std::strcmp(argv[index], "--ascii") == 0) {
            coding = CMP_ASCII;
        } else if (std::strcmp(argv[index], "--dict") == 0 && index + 1 < argc) {
            const std::string value = argv[++index];
            if (value != "1024" && value != "2048" && value != "4096")
                return Usage();
            dictionary = static_cast<UINT>(std::stoul(value));
        } else {
            return Usage();
        }
    }
    if (argc - index != 2)
        return Usage();
    return Transform("implode", argv[index], argv[index + 1], IMPLODE_WORK_SIZE, [&](char* work, void* streams) {
        return implode(vlmdcl::ReadInput, vlmdcl::WriteOutput, work, coding, dictionary, streams);
    });
}

// One line per file: the CRC with the 0x prefix under which an installation script reads
// it as hexadecimal (without it, "CRC%u" would be taken as decimal or octal), then the name.
int Crc(int argc, char** argv)
{
    if (argc == 0)
        return Usage();
    int status = kExitOk;
    std::vector<char> buffer(65536);
    for (int index = 0; index < argc; ++index) {
        InputFile input(std::fopen(argv[index], "rb"));
        if (!input) {
            status = Fail("crc", argv[index], std::strerror(errno));
            continue;
        }
        DWORD reg = CRC32_INITIAL;
        size_t got;
        while ((got = std::fread(buffer.data(), 1, buffer.size(), input.get())) != 0)
            reg = Crc32Update(reg, buffer.data(), got);
        if (std::ferror(input.get())) {
            status = Fail("crc", argv[index], "read error");
            continue;
        }
        std::printf("0x%08lX %s\n", static_cast<unsigned long>(reg ^ CRC32_FINAL_XOR), argv[index]);
    }
    return status;
}

}   // namespace

int main(int argc, char** argv)
{
    // Past a limit on the size of files (ulimit -f) a write fails, as on a full disk, and
    // the output being written is removed, instead of the kernel ending vlmdcl half-way
    // with SIGXFSZ.
    std::signal(SIGXFSZ, SIG_IGN);
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    if (command == "--help" || command == "-h") {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    if (command == "--version")
        return plat::PrintVersion("vlmdcl");
    if (command == "explode")
        return Explode(argc - 2, argv + 2);
    if (command == "implode")
        return Implode(argc - 2, argv + 2);
    if (command == "crc")
        return Crc(argc - 2, argv + 2);
    return Usage();
}
