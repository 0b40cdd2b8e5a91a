// The benchmark's printer and driver (see benchdriver.h).
#include "tests/bench/benchdriver.h"
#include "tests/support/driverfixture.h"
#include <algorithm>

using testsupport::Quoted;

namespace {

const char kDriverKey[] = "HKEY_LOCAL_MACHINE\\Software\\NOVRA\\KIV3\\Driver\\";
const char kModel[] = "BENCHMODEL";

// The model section names the printer DLL and keeps the icon on; no printer-check
// timer, so only the three-second mask check runs while the program idles.
const char kProfile[] =
    "[BENCHMODEL]\r\nPrnDll=prndll.dll\r\nBmpDll=benchres.dll\r\nTrayIconSelected=0\r\nTrayIconEnable=1\r\n"
    "TrayIconEndTime=0\r\n\r\n[Language]\r\nENU=09,01,English (United States)\r\n\r\n[ENU]\r\nResDll=benchres.dll\r\n";

int CountLines(const std::string& text)
{
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

std::string Line(const std::string& tag, const std::string& name, const std::string& data)
{
    return "REGENTER=" + tag + ",\"" + name + "\"," + data + "\r\n";
}

// The values the agent reads: model, installation folder, profile, ink-order
// program, separators and the extra items, whose programs do not name the
// ink-order program, so that every item shows and every id is tested for it.
std::string AgentValues(const std::string& driverName, const std::string& installDir)
{
    std::string text = "REGPATH=D1,\"" + std::string(kDriverKey) + driverName + "\"\r\n";
    text += "REGPATH=M1,\"" + std::string(kDriverKey) + driverName + "\\Menu\"\r\n";
    text += Line("D1", "ModelID", Quoted(kModel));
    text += Line("D1", "InstallPath", Quoted(installDir));
    text += Line("D1", "Profile", Quoted(installDir + "\\benchprofile.ini"));
    text += Line("D1", "DepExe", Quoted(installDir + "\\inkorder.exe"));
    text += Line("M1", "Separators", Quoted("5,10,15"));
    for (int id = 920; id <= kBenchLastItem; ++id)
        text += Line("M1", std::to_string(id), Quoted(installDir + "\\item" + std::to_string(id) + ".exe"));
    return text;
}

// Filler of the kind a driver's setup writes: one key path per 20 lines, then
// text values (some for one platform family only) and numbers.
std::string Filler(const std::string& driverName, int nLines)
{
    if (nLines <= 0)
        return std::string();
    int nPaths = std::max(1, nLines / 20);
    std::string text;
    for (int i = 0; i < nPaths; ++i)
        text += "REGPATH=F" + std::to_string(i) + ",\"" + kDriverKey + driverName + "\\Filler" + std::to_string(i) +
                "\"\r\n";
    for (int i = 0; i < nLines - nPaths; ++i) {
        const std::string tag = "F" + std::to_string(i % nPaths);
        text += i % 3 == 0 ? Line(tag, "Number" + std::to_string(i), std::to_string(i))
                           : Line(tag, "Value" + std::to_string(i),
                                  "DRIVERDIR+\"\\file" + std::to_string(i) + ".dat\",WINNT,WIN9X");
    }
    return text;
}

std::string Suffix(int nLines)
{
    return std::to_string(nLines);
}

} // namespace

std::string BenchInstallData(const std::string& driverName, const std::string& installDir, int nLines)
{
    const std::string head = "; installation data of the start-up benchmark\r\n[Install]\r\n";
    const std::string values = AgentValues(driverName, installDir);
    return head + Filler(driverName, nLines - CountLines(head) - CountLines(values)) + values;
}

int LinesForBytes(int nBytes)
{
    // Names shorter than the printer's own keep the estimate on the safe side: the
    // file as written is at least as long.
    const std::string driverName = "TA Bench Driver 1";
    const std::string installDir = "C:\\t";
    int nLow = 1, nHigh = 1;
    while (static_cast<int>(BenchInstallData(driverName, installDir, nHigh).size()) < nBytes)
        nHigh *= 2;
    while (nLow < nHigh) {
        int nMiddle = nLow + (nHigh - nLow) / 2;
        if (static_cast<int>(BenchInstallData(driverName, installDir, nMiddle).size()) < nBytes)
            nLow = nMiddle + 1;
        else
            nHigh = nMiddle;
    }
    return nLow;
}

CBenchPrinter::CBenchPrinter(int nLines)
    : m_driver("TA Bench Driver " + Suffix(nLines)), m_printer("TA Bench Printer " + Suffix(nLines)), m_nRequested(nLines),
      m_nLines(0), m_nBytes(0)
{
    const char* const dlls[] = {"benchres.dll", "prndll.dll"};
    for (const char* file : dlls) {
        if (!CopyFileA(testsupport::BinFile(file).c_str(), m_install.File(file).c_str(), FALSE))
            m_error = std::string("could not copy ") + file;
    }
    if (!testsupport::WriteTextFile(m_install.File("benchprofile.ini"), kProfile))
        m_error = "could not write the profile file";
    const std::string stem = "tabench" + Suffix(nLines);
    const std::string data = BenchInstallData(m_driver, m_install.Path(), nLines);
    m_nLines = CountLines(data);
    m_nBytes = static_cast<int>(data.size());
    // The auxiliary library under its default name, as a driver that does not name it installs it.
    m_scoped.reset(new testsupport::CScopedDriver(testsupport::AgentDriverFiles({m_driver, stem, data, "", ""})));
    if (!m_scoped->Installed())
        m_error = "could not install the driver " + m_driver;
    else if (!m_scoped->InstallPrinter(m_printer))
        m_error = "could not install the printer " + m_printer;
}

CBenchPrinter::~CBenchPrinter()
{
    const std::string stem = "tabench" + Suffix(m_nRequested);
    const std::string dat = m_scoped->InstalledFile(stem + ".dat");
    const std::string ini = m_scoped->InstalledFile(stem + ".ini");
    m_scoped.reset();
    DeleteFileA(dat.c_str());
    DeleteFileA(ini.c_str());
}

bool CBenchPrinter::Ready(std::string* pError) const
{
    *pError = m_error;
    return m_error.empty();
}

std::string CBenchPrinter::MenuKey() const
{
    return "Software\\NOVRA\\KIV3\\Driver\\" + m_driver + "\\Menu";
}
