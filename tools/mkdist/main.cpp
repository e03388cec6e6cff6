// mkdist: makes a distribution directory from a manifest.
//
//   mkdist [--install PATH] [--search DIR]... [--verbose] MANIFEST OUTDIR
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/program_info.h"
#include "tools/mkdist/distribution.h"
#include "tools/mkdist/locate_installer.h"
#include "tools/mkdist/manifest.h"

namespace {

// Turns the command line into build options, reads the manifest, finds the install program and the
// dialog host, and has the distribution built. One CommandLine is filled in steps, first from the
// arguments and then with the two program paths, before BuildDistribution takes it together with
// the manifest. A step that fails ends the run with a message on stderr and a nonzero status. The
// manifest is read before the programs are looked for, so its errors are reported first.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = plat::kExitUsage;

const char kUsage[] =
    "usage: mkdist [--install PATH] [--search DIR]... [--verbose] MANIFEST OUTDIR\n"
    "\n"
    "Makes the distribution directory OUTDIR (new, or empty) from MANIFEST: the files it\n"
    "lists (imploded where it says so), a copy of the install program and of the\n"
    "vlm-dialog-host that draws its windows, and INSTALL.INF with the CRC-32 of every file.\n"
    "\n"
    "  --install PATH  the install program to copy (default: the installed or built one)\n"
    "  --search DIR    look for sources here too, after the manifest's directory\n"
    "  --verbose       one line per file\n"
    "  --version       print the version\n"
    "\n"
    "Exit status: 0 made; 1 failed (the message says why); 64 a usage error.\n";

int Usage()
{
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

struct CommandLine {
    std::string installer;
    mkdist::BuildOptions build;
};

// Options and the two plain words may come in any order. False means a usage error, and the caller
// then prints the usage text; line may be partly filled by that time.
bool ReadCommandLine(int argc, char** argv, CommandLine& line)
{
    std::vector<std::string> words;
    for (int index = 1; index < argc; ++index) {
        const std::string word = argv[index];
        // An option that needs a value but stands last fails this test, falls through to the test
        // for a leading '-' and is refused like an unknown option.
        const bool hasValue = index + 1 < argc;
        if (word == "--install" && hasValue)
            line.installer = argv[++index];
        else if (word == "--search" && hasValue)
            line.build.searchPaths.push_back(argv[++index]);
        else if (word == "--verbose" || word == "-v")
            line.build.verbose = true;
        else if (!word.empty() && word[0] == '-')
            return false;
        else
            words.push_back(word);
    }
    if (words.size() != 2)
        return false;
    line.build.manifestPath = words[0];
    line.build.outputDirectory = words[1];
    // Trailing slashes are dropped, so "out//" becomes "out"; the size test keeps "/" itself from
    // becoming empty.
    while (line.build.outputDirectory.size() > 1 && line.build.outputDirectory.back() == '/')
        line.build.outputDirectory.pop_back();
    return true;
}

}

int main(int argc, char** argv)
{
    // Past a limit on the size of files (ulimit -f) a write fails, as on a full disk, and
    // the distribution being built is removed, instead of the kernel ending mkdist
    // half-way with SIGXFSZ.
    std::signal(SIGXFSZ, SIG_IGN);
    // Help and version are recognised only as the sole argument; beside others they reach
    // ReadCommandLine, which refuses them as unknown options.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
        return plat::PrintVersion("mkdist");
    CommandLine line;
    if (!ReadCommandLine(argc, argv, line))
        return Usage();
    mkdist::Manifest manifest;
    std::string problem;
    if (!mkdist::ReadManifest(line.build.manifestPath, manifest, problem)) {
        std::fprintf(stderr, "mkdist: %s\n", problem.c_str());
        return kExitFailed;
    }
    line.build.installerPath = mkdist::LocateInstaller(line.installer);
    // Empty only when --install gave no path and none of the usual places holds a program, since a
    // given path comes back as it is or made absolute.
    if (line.build.installerPath.empty()) {
        std::fputs("mkdist: no install program found; build it or give --install PATH\n", stderr);
        return kExitFailed;
    }
    // An empty path is no error here: the distribution is still built, and the closing message
    // says that the host is not carried.
    line.build.dialogHostPath = mkdist::LocateDialogHost();
    if (!mkdist::BuildDistribution(manifest, line.build, problem)) {
        std::fprintf(stderr, "mkdist: %s\n", problem.c_str());
        return kExitFailed;
    }
    if (line.build.dialogHostPath.empty())
        std::printf("mkdist: %s: %zu files, install and INSTALL.INF (no %s to carry: install shows windows "
                    "only where one is installed)\n",
                    line.build.outputDirectory.c_str(), manifest.entries.size(), mkdist::kDialogHostName);
    else
        std::printf("mkdist: %s: %zu files, install, %s and INSTALL.INF\n", line.build.outputDirectory.c_str(),
                    manifest.entries.size(), mkdist::kDialogHostName);
    return kExitOk;
}
