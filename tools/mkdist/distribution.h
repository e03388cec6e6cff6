// Making a distribution directory from a manifest: the files (imploded where asked),
// the installer and the dialog host that draws its windows, and INSTALL.INF with the
// CRC-32 of every file.
#pragma once

#include <string>
#include <vector>

#include "tools/mkdist/manifest.h"

namespace mkdist {

struct BuildOptions {
    std::string manifestPath;               // sources are looked for beside it first
    std::vector<std::string> searchPaths;   // then in these directories, in order
    std::string installerPath;              // the install program to copy
    std::string dialogHostPath;             // the dialog host to carry beside it; empty for none
    std::string outputDirectory;            // must not exist, or be empty
    bool verbose = false;                   // one line per file on stdout
};

// Builds the whole distribution, or nothing: it is made in a directory beside the output
// and renamed into place when complete. False with the reason in problem.
bool BuildDistribution(const Manifest& manifest, const BuildOptions& options, std::string& problem);

// The text of INSTALL.INF for entries whose CRCs are known (crcs[i] for entries[i]).
std::string ScriptText(const Manifest& manifest, const std::vector<unsigned long>& crcs,
                       const std::string& madeFrom);

}
