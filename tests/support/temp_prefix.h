// A temporary directory of a test's own, made unique by mkdtemp below $TMPDIR, laid out as
// a prefix and removed with everything in it at the end. The prefix is the directory
// itself or, for tests that keep other files beside it, its subdirectory "prefix". A fixture
// whose tests start afresh within one test (TearDown, SetUp) holds it in a std::optional.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace testing_support {

class TempPrefix {
public:
    struct Options {
        const char* name = "vlm-test";   // start of the directory's name, for whoever finds it
        bool prefixBelow = false;        // the prefix is Root()/prefix, not Root()
        bool use = true;                 // this process's prefix from now on, laid out
    };

    TempPrefix() : TempPrefix(Options{}) {}
    explicit TempPrefix(const Options& options);
    ~TempPrefix();
    TempPrefix(const TempPrefix&) = delete;
    TempPrefix& operator=(const TempPrefix&) = delete;

    // The temporary directory, in its real form (no links), so that host paths compare
    // equal to what realpath gives.
    const std::string& Root() const { return root_; }
    const std::string& Prefix() const { return prefix_; }
    // A host path inside the temporary directory.
    std::string Path(const std::string& name) const { return root_ + "/" + name; }
    // The environment entry that points a child process at the prefix.
    std::string Environment() const { return "VLM_PREFIX=" + prefix_; }

    // Makes the prefix this process's and lays it out.
    void Use() const;

    // Host path of a path below drive C: given with forward slashes ("SRC/A.TXT").
    std::string Host(const std::string& belowC) const { return prefix_ + "/drive_c/" + belowC; }
    void MakeDir(const std::string& belowC) const;
    void Write(const std::string& belowC, const std::string& bytes) const;
    bool Exists(const std::string& belowC) const;
    std::string Read(const std::string& belowC) const;
    // Sets a file's modification time to a DOS date and time.
    void SetDosTime(const std::string& belowC, unsigned date, unsigned time) const;
    // The DOS date and time of a file, as the layer reads it.
    void GetDosTime(const std::string& belowC, unsigned* date, unsigned* time) const;
    void SetMode(const std::string& belowC, mode_t mode) const;
    mode_t Mode(const std::string& belowC) const;

private:
    std::string root_;
    std::string prefix_;
};

// Removes a tree that tests may have left read-only or unsearchable: the owner's bits
// are given back first, since they would stop the removal of what they guard.
void RemoveTree(const std::string& root);

}
