/*
 * Builds hostile input for the agent that can be rebuilt from a seed and an index: command lines
 * of switches, numbers and values in broken framing, and spoiled versions of a driver file's text.
 * CHostileFiles names the files such a command line can point to with /F and, through Place,
 * writes them again before use and keeps one of them open with no sharing. Every random choice
 * goes through CRandom, so a given seed and index always give the same line, and a seed the same
 * spoiled text for each kind. HostileCommandLine draws the names it uses from
 * CHostileFiles::Names.
 */
#include "tests/reliability/hostileinput.h"
#include "tests/support/files.h"
#include <windows.h>

namespace reliability {

namespace {

// Switch names the generator draws from before changing the case of some letters.
const char* const kSwitchNames[] = {"P",  "D",  "O",   "M",     "R",  "S",    "U",  "C",  "E",   "J",  "QZM",
                                    "I",  "EF", "HWND", "SPL",  "DP", "A",    "T",  "L",  "N",   "IC", "CN",
                                    "ASMRT", "TC", "PPOP", "X", "PS", "BSR",  "RP", "TD", "F"};
const char* const kIconFrom[] = {"HKCU", "hkcu", "HKLM", "hklm", "HKXX", ""};
// 8 MiB of filler follows the switches in huge.prm.
const size_t kHugeFileBytes = 8 * 1024 * 1024;
const size_t kMaxLineChars = 30000;  // below the system's command-line limit
// About a hundred times a real driver's file; the agent reads its installation
// data anew for every lookup, so start-up time grows with this size.
const size_t kOversizedBytes = 256 * 1024;

class CRandom {
public:
    // Each seed and index pair gives its own repeatable sequence: seed 16 and index 3 seed the
    // engine with 126707.
    CRandom(unsigned seed, int index) : m_engine(seed * 7919u + static_cast<unsigned>(index)) {}
    // A number from 0 to n - 1.
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_engine); }
    bool Chance(int nPercent) { return Below(100) < nPercent; }
    std::mt19937& Engine() { return m_engine; }

private:
    std::mt19937 m_engine;
};

char RandomChar(CRandom& random, bool fSpecials, bool fHighBytes)
{
    static const char kSpecials[] = "/\"\r\n\t \\";
    if (fSpecials && random.Chance(15))
        return kSpecials[random.Below(sizeof(kSpecials) - 1)];
    if (fHighBytes && random.Chance(30))
        return static_cast<char>(0x80 + random.Below(0x80));
    // A byte from 0x21 to 0x7E: printable, never a blank.
    return static_cast<char>(0x21 + random.Below(0x5E));
}

std::string RandomText(CRandom& random, size_t cch, bool fSpecials, bool fHighBytes)
{
    std::string text;
    for (size_t i = 0; i < cch; ++i)
        text += RandomChar(random, fSpecials, fHighBytes);
    return text;
}

// Lengths are 258 to 261 one time in ten, 1000 to 4999 one in ten, zero one in ten, and 1 to 24
// otherwise.
size_t RandomLength(CRandom& random)
{
    switch (random.Below(10)) {
    case 0:
        return 258 + random.Below(4);  // around the 260-character buffers
    case 1:
        return 1000 + random.Below(4000);
    case 2:
        return 0;
    default:
        return 1 + random.Below(24);
    }
}

std::string SwitchName(CRandom& random)
{
    std::string name;
    // One in twenty is empty, one in twenty random text of 1 to 5 characters, one in twenty a run
    // of 80 to 379 'Q's; these return before the case change below.
    switch (random.Below(20)) {
    case 0:
        return "";
    case 1:
        return RandomText(random, 1 + random.Below(5), false, random.Chance(50));
    case 2:
        return std::string(80 + random.Below(300), 'Q');
    default:
        name = kSwitchNames[random.Below(sizeof(kSwitchNames) / sizeof(kSwitchNames[0]))];
    }
    for (char& c : name) {
        if (random.Chance(40))
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    }
    return name;
}

std::string SwitchNumber(CRandom& random)
{
    // The number follows the name directly; 8 of the 12 cases add nothing, and one embeds a blank
    // and an 'x'.
    switch (random.Below(12)) {
    case 0:
        return std::to_string(random.Below(20));
    case 1:
        return std::to_string(1000000 + random.Below(2000000000));
    case 2:
        return std::string(20 + random.Below(20), '9');
    case 3:
        return std::to_string(random.Below(9)) + " x" + std::to_string(random.Below(9));
    default:
        return "";
    }
}

std::string SwitchValue(CRandom& random, const std::string& name, const std::vector<std::string>& fileNames)
{
    std::string text;
    // Only the exact forms "F"/"f" and "EF"/"ef" get file names or icon sources; a mixed case such
    // as "Ef" gets random text.
    if ((name == "F" || name == "f") && !fileNames.empty())
        text = fileNames[random.Below(static_cast<int>(fileNames.size()))];
    else if ((name == "EF" || name == "ef") && random.Chance(80))
        text = kIconFrom[random.Below(sizeof(kIconFrom) / sizeof(kIconFrom[0]))];
    else
        text = RandomText(random, RandomLength(random), random.Chance(40), random.Chance(30));
    // The value is then framed in one of eight ways; the three default cases give a blank and a
    // closed quote.
    switch (random.Below(8)) {
    case 0:
        return "";
    case 1:
        return " " + text;                 // unquoted
    case 2:
        return " \"" + text;               // never closed
    case 3:
        return "\"" + text + "\"";         // quoted without a blank
    case 4:
        return " \"\"";                    // empty quotes
    default:
        return " \"" + text + "\"";
    }
}

std::string Junk(CRandom& random)
{
    // The separator before a switch is a lone open quote, a random word between blanks or a tab,
    // each one time in ten, and a blank otherwise.
    switch (random.Below(10)) {
    case 0:
        return " \"";
    case 1:
        return " " + RandomText(random, 1 + random.Below(12), false, random.Chance(50)) + " ";
    case 2:
        return "\t";
    default:
        return " ";
    }
}

bool WriteBytes(const std::string& path, const std::string& bytes)
{
    return testsupport::WriteTextFile(path, bytes);
}

} // namespace

CHostileFiles::CHostileFiles(const std::string& dir) : m_dir(dir)
{
    // missing.prm is never written, m_dir itself is a directory, the bare name resolves against
    // the working folder, and the 300-'L' name gives a path longer than MAX_PATH.
    m_names = {m_dir + "\\missing.prm", m_dir + "\\empty.prm",  m_dir + "\\binary.prm", m_dir + "\\huge.prm",
               m_dir + "\\locked.prm",  m_dir + "\\self.prm",   m_dir,                  "ra_no_such_bare.prm",
               m_dir + "\\" + std::string(300, 'L') + ".prm"};
}

CHostileFiles::~CHostileFiles()
{
    if (m_hLocked != nullptr)
        CloseHandle(m_hLocked);
}

bool CHostileFiles::Place()
{
    // A fixed seed makes binary.prm hold the same 4096 bytes at every placing.
    CRandom random(1, 0);
    std::string binary;
    for (int i = 0; i < 4096; ++i)
        binary += static_cast<char>(random.Below(256));
    std::string huge = "/P \"ra no such printer\" ";
    huge += std::string(kHugeFileBytes, 'A');
    // The lock from the last placing is released first, so locked.prm can be written again.
    if (m_hLocked != nullptr) {
        CloseHandle(m_hLocked);
        m_hLocked = nullptr;
    }
    // huge.prm is written only when it is missing, so the 8 MiB file is made once per folder.
    bool fPlaced = WriteBytes(m_dir + "\\empty.prm", "") && WriteBytes(m_dir + "\\binary.prm", binary) &&
                   WriteBytes(m_dir + "\\self.prm", "/EF \"HKCU\" /F \"" + m_dir + "\\self.prm\" /P \"ra x\"") &&
                   WriteBytes(m_dir + "\\locked.prm", "/P \"ra locked\"") &&
                   (testsupport::PathExists(m_dir + "\\huge.prm") || WriteBytes(m_dir + "\\huge.prm", huge));
    // Share mode 0 keeps locked.prm open with no sharing for as long as the handle lives.
    HANDLE hLocked = CreateFileA((m_dir + "\\locked.prm").c_str(), GENERIC_READ | GENERIC_WRITE, 0, NULL,
                                 OPEN_EXISTING, 0, NULL);
    m_hLocked = hLocked != INVALID_HANDLE_VALUE ? hLocked : nullptr;
    // False when any file could not be written or the lock could not be taken.
    return fPlaced && m_hLocked != nullptr;
}

std::string HostileCommandLine(unsigned seed, int index, const std::vector<std::string>& fileNames)
{
    CRandom random(seed, index);
    // One line in five starts with a program path, as a full command line would.
    std::string line = random.Chance(20) ? "C:\\some\\program.exe" : "";
    int nSwitches = random.Below(8);
    // Up to seven switches; none are added once the line reaches kMaxLineChars.
    for (int i = 0; i < nSwitches && line.size() < kMaxLineChars; ++i) {
        line += Junk(random);
        std::string name = SwitchName(random);
        // One switch in twenty opens with a quote before its slash.
        line += (random.Chance(5) ? "\"/" : "/") + name + SwitchNumber(random) + SwitchValue(random, name, fileNames);
    }
    if (random.Chance(10))
        line += " /";
    // Cutting at the limit can end the line inside a quote or a value.
    if (line.size() > kMaxLineChars)
        line.resize(kMaxLineChars);
    return line;
}

const std::vector<std::string>& SpoilKinds()
{
    static const std::vector<std::string> kinds = {"empty", "binary", "truncated", "oversized", "garbage",
                                                   "longline"};
    return kinds;
}

std::string Spoiled(const std::string& good, const std::string& kind, unsigned seed)
{
    // Index 0 makes each kind's text the same for a given seed.
    CRandom random(seed, 0);
    if (kind == "binary") {
        std::string bytes;
        for (int i = 0; i < 65536; ++i)
            bytes += static_cast<char>(random.Below(256));
        return bytes;
    }
    if (kind == "truncated")
        return good.substr(0, good.size() / 2 + random.Below(static_cast<int>(good.size() / 2 + 1)));
    if (kind == "oversized") {
        std::string text = good;
        // Each filler line is 225 bytes, added until the text reaches kOversizedBytes.
        const std::string line = "REGENTER=X1,\"Filler\",\"" + std::string(200, 'F') + "\"\r\n";
        while (text.size() < kOversizedBytes)
            text += line;
        return text;
    }
    if (kind == "garbage") {
        std::string text;
        for (int i = 0; i < 400; ++i)
            text += RandomText(random, random.Below(200), true, true) + "\r\n";
        return text;
    }
    if (kind == "longline")
        return std::string(200000, '[') + "\r\n" + good;
    // "empty" and any name not handled above give an empty text.
    return "";
}

} // namespace reliability
