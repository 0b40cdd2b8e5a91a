// Generators of hostile input for the agent: command lines in (and around)
// its switch grammar, parameter files it may be pointed at, and spoiled
// versions of the files its driver ships. Every generator is seeded, so a
// failure names the case that shows it again.
#pragma once
#include <random>
#include <string>
#include <vector>

namespace reliability {

// The files a /F switch of a hostile line may name, made in one folder.
class CHostileFiles {
public:
    explicit CHostileFiles(const std::string& dir);
    ~CHostileFiles();
    CHostileFiles(const CHostileFiles&) = delete;
    CHostileFiles& operator=(const CHostileFiles&) = delete;
    // (Re)writes every file; the agent deletes a parameter file it has read.
    bool Place();
    // The names /F can take: paths of missing, empty, binary, huge, locked and
    // self-naming files, a folder, a bare name, an overlong path.
    const std::vector<std::string>& Names() const { return m_names; }

private:
    std::string m_dir;
    std::vector<std::string> m_names;
    void* m_hLocked = nullptr;
};

// Hostile command-line arguments (the text after the program's path), number
// index of the series of the seed; /F values are drawn from fileNames.
std::string HostileCommandLine(unsigned seed, int index, const std::vector<std::string>& fileNames);

// Spoiled versions of a file's good content, by kind:
//   "empty", "binary" (random bytes with zero bytes), "truncated" (the first
//   part of the good content), "oversized" (the good content followed by
//   lines up to 256 KB), "garbage" (random text lines), "longline"
//   (one line of 200,000 characters before the good content)
const std::vector<std::string>& SpoilKinds();
std::string Spoiled(const std::string& good, const std::string& kind, unsigned seed);

} // namespace reliability
