// The switch grammar: names, counts, counted and quoted values, quote
// tracking, the value limit, and hostile texts that must neither crash,
// read past their end nor loop.
#include "cmdline/cmdlineparser.h"
#include "cmdline/switchscanner.h"
#include "tests/support/canary.h"
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

// One result of GetSwitch, with the name and value copied out of its buffers; the cases below show
// nResult as the value's length, 0 for a flag or a rejected value.
struct SwitchSeen {
    int nResult;
    std::string name;
    std::string value;
};

// Every switch that GetSwitch gives for the text, up to the first -1.
std::vector<SwitchSeen> AllSwitches(const std::string& text, int cchName = 260, int cchValue = 260)
{
    CCmdLineParser parser;
    // The parser reads the caller's characters through c_str(), so the text must stay alive for as
    // long as the parser is used, which the reference argument guarantees here.
    parser.m_strCmdLine = text.c_str();
    std::vector<SwitchSeen> seen;
    // Both buffers get at least one character so data() points somewhere even for a zero or
    // negative size, but GetSwitch still receives the size as given.
    std::vector<char> name(cchName > 0 ? cchName : 1), value(cchValue > 0 ? cchValue : 1);
    // A text cannot hold more switches than characters, so size+2 calls are enough to reach -1,
    // and the loop ends even if GetSwitch never returns it.
    for (int i = 0; i <= static_cast<int>(text.size()) + 1; ++i) {
        int nResult = parser.GetSwitch(i, name.data(), cchName, value.data(), cchValue);
        // The first negative result ends the list, so a switch after a rejected one never shows;
        // the "ends parsing" cases rely on this.
        if (nResult < 0)
            break;
        seen.push_back({nResult, name.data(), value.data()});
    }
    return seen;
}

// Each switch as [name|result|value], in order; an empty list gives "", so an expected "" means no
// switch was found.
std::string Describe(const std::vector<SwitchSeen>& seen)
{
    std::string text;
    for (const SwitchSeen& s : seen)
        text += "[" + s.name + "|" + std::to_string(s.nResult) + "|" + s.value + "]";
    return text;
}

struct GrammarCase {
    const char* pszWhat;
    std::string text;
    std::string expected;  // Describe() of every switch found
};

} // namespace

TEST(CmdLineGrammar, SwitchesFoundInTexts)
{
    // 259 characters is the longest value accepted; the 260-character value makes GetSwitch fail,
    // so only the switches before it are listed.
    const std::string v259(259, 'v');
    const std::string v260(260, 'w');
    // Traces: in "/P3 \"a\"b\" /R" the count 3 takes exactly a"b past the inner quote and /R
    // follows; in "/P9 \"ab\" /R" the count runs past the value, giving [P|0|] and nothing after;
    // in "/P abc1 \"def\"" the stray 1 becomes a count and takes only d.
    const GrammarCase cases[] = {
        {"quoted values with blanks and slashes",
         "/P \"Printer One\" /D \"drv/x 2\" /O \"LPT1:\" /M \"M-1\"",
         "[P|11|Printer One][D|7|drv/x 2][O|5|LPT1:][M|3|M-1]"},
        {"counted value holding a quote", "/P3 \"a\"b\" /R", "[P|3|a\"b][R|0|]"},
        {"count, blank, quote", "/P 3 \"a\"b\"", "[P|3|a\"b]"},
        {"counted value holding slash and line feed", "/X5 \"a/b\nc\" /R", "[X|5|a/b\nc][R|0|]"},
        {"closing quote of a counted value is not tracked", "/P2 \"a\"\" /R", "[P|2|a\"][R|0|]"},
        {"count without quotes jumps past the end", "/HWND77 /R", "[HWND|0|]"},
        {"count past the end of a quoted value", "/P9 \"ab\" /R", "[P|0|]"},
        {"count with no quote after it at all", "/S /P3 /Rxxxxxxxxxx", "[S|0|]"},
        {"count beyond 32 bits", "/P99999999999999999999 \"abc\" /R", "[P|0|]"},
        {"count of zero is a quoted value", "/P0 \"abc\"", "[P|3|abc]"},
        {"digits after a blank are a count", "/P abc1 \"def\"", "[P|1|d]"},
        {"quoted HWND", "/HWND \"1234\"", "[HWND|4|1234]"},
        {"lone flag at the end", "/P \"x\" /R", "[P|1|x][R|0|]"},
        {"lone slash at the end", "/P \"x\" /", "[P|1|x][|0|]"},
        {"switches glued together", "/R/S/E", "[R|0|][S|0|][E|0|]"},
        {"glued quoted values", "/P\"a\"/D\"b\"", "[P|1|a][D|1|b]"},
        {"names end at tab, return and line feed", "/P\t\"x\"\r\n/D\r\"y\"\n/O\n", "[P|1|x][D|1|y][O|0|]"},
        {"name kept as written", "/qZm \"q\"", "[qZm|1|q]"},
        {"text before the first slash", "C:\\Tools\\agent.exe /P \"x\"", "[P|1|x]"},
        {"quoted program path holding slashes", "\"C:/Program Files/a.exe\" /P \"x\"", "[P|1|x]"},
        {"unbalanced quote before any switch hides them all", "agent \"unclosed /P \"x\" /D \"y\"", ""},
        {"empty quotes are no value", "/P \"\" /D \"d\"", "[P|0|][D|1|d]"},
        {"slash outside quotes ends a quoted value", "/P x/D \"y\"", "[P|0|][D|1|y]"},
        {"slash inside quotes belongs to the value", "/P \"abc /D \"x\" /O \"o\"", "[P|7|abc /D ]"},
        {"unclosed value runs to the line feed and hides the rest", "/P \"abc\n/D \"x\"\n/O \"y\"\n", "[P|3|abc]"},
        {"unclosed value runs to the end", "/P \"abc", "[P|3|abc]"},
        {"unclosed quote right after the name is no value", "/P\"abc\n/D \"x\"", "[P|0|]"},
        {"value of 259 characters", "/P \"" + v259 + "\" /R", "[P|259|" + v259 + "][R|0|]"},
        {"value of 260 characters ends parsing", "/R /P \"" + v260 + "\" /S", "[R|0|]"},
        {"counted value of 260 characters ends parsing", "/R /P260 \"" + v260 + "\" /S", "[R|0|]"},
        {"empty text", "", ""},
        {"no switch at all", "agent.exe \"x\" y", ""},
    };
    // The case's description is streamed in so a failure names the text that broke.
    for (const GrammarCase& c : cases)
        EXPECT_EQ(c.expected, Describe(AllSwitches(c.text))) << c.pszWhat;
}

TEST(CmdLineGrammar, BuffersTooSmallOrIndexOutOfRange)
{
    CCmdLineParser parser;
    // The first switch has a 3-character name and a 5-character value; the second is a flag, so
    // valid indices are 0 and 1.
    parser.m_strCmdLine = "/QZM \"value\" /R";
    char szName[8] = "junk";
    char szValue[8] = "junk";
    // QZM needs 4 characters with its terminator, so 3 is one short; the call must fail, leave
    // both outputs empty and write nothing outside the buffer.
    testsupport::CCanaryBuffer shortName(3);
    EXPECT_EQ(-1, parser.GetSwitch(0, shortName.Data(), shortName.Size(), szValue, 8)) << "name of 3 into 3";
    EXPECT_STREQ("", shortName.Data());
    EXPECT_STREQ("", szValue);
    EXPECT_TRUE(shortName.CanariesIntact());
    testsupport::CCanaryBuffer shortValue(5);
    EXPECT_EQ(-1, parser.GetSwitch(0, szName, 8, shortValue.Data(), shortValue.Size())) << "value of 5 into 5";
    EXPECT_STREQ("", szName);
    EXPECT_STREQ("", shortValue.Data());
    EXPECT_TRUE(shortValue.CanariesIntact());
    // Sizes of exactly length plus terminator (4 for QZM, 6 for value) are enough, so the limits
    // count the terminator.
    EXPECT_EQ(5, parser.GetSwitch(0, szName, 4, szValue, 6));
    EXPECT_STREQ("QZM", szName);
    EXPECT_STREQ("value", szValue);
    // Index 2 is past the last switch; -1, a NULL name buffer and a zero name size are also
    // rejected.
    EXPECT_EQ(-1, parser.GetSwitch(2, szName, 8, szValue, 8));
    EXPECT_EQ(-1, parser.GetSwitch(-1, szName, 8, szValue, 8));
    EXPECT_EQ(-1, parser.GetSwitch(0, NULL, 8, szValue, 8));
    EXPECT_EQ(-1, parser.GetSwitch(1, szName, 0, szValue, 8));
}

TEST(CmdLineGrammar, ParseNumberCollectsDigitsUpToTheStop)
{
    // nPos is where the scan stops: the last character passed over before a quote, slash or line
    // feed, or the start if the text begins with one.
    struct {
        const char* pszText;
        int nNumber;
        int nPos;  // offset of the scan position
    } cases[] = {
        {" 3 \"a", 3, 2},     // ends on the blank before the quote
        {"\"abc\"", 0, 0},    // nothing passed over: stays
        {"12/R", 12, 1},
        {"1x2y3\n4", 123, 4},
        {"", 0, 0},
        {"99999999999\"", 2147483647, 10},
    };
    for (const auto& c : cases) {
        const char* pszPos = NULL;
        EXPECT_EQ(c.nNumber, CCmdLineParser::ParseNumber(c.pszText, &pszPos)) << c.pszText;
        // Offset of the returned position from the start of the text.
        EXPECT_EQ(c.nPos, pszPos - c.pszText) << c.pszText;
    }
}

namespace {

// A text whose terminator is the last byte before an inaccessible page: any read past it faults.
class CGuardedText {
public:
    // Reserves two pages and makes the second one inaccessible, so the last byte of the first page
    // is the last readable one.
    CGuardedText()
    {
        SYSTEM_INFO si;
        GetSystemInfo(&si);
        m_cbPage = si.dwPageSize;
        // VirtualAlloc returns NULL on failure, which Ready reports.
        m_pBase = static_cast<char*>(VirtualAlloc(NULL, 2 * m_cbPage, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        DWORD dwOld = 0;
        VirtualProtect(m_pBase + m_cbPage, m_cbPage, PAGE_NOACCESS, &dwOld);
    }
    // MEM_RELEASE needs a size of 0 and frees both pages at once.
    ~CGuardedText() { VirtualFree(m_pBase, 0, MEM_RELEASE); }
    // Copies the text so its terminator sits on the last readable byte; the text must be shorter
    // than a page, and each call overwrites the one before.
    const char* Place(const std::string& text)
    {
        char* psz = m_pBase + m_cbPage - text.size() - 1;
        memcpy(psz, text.c_str(), text.size() + 1);
        return psz;
    }
    bool Ready() const { return m_pBase != NULL; }

private:
    char* m_pBase;
    SIZE_T m_cbPage;
};

} // namespace

TEST(CmdLineGrammar, HostileTextsStayInBoundsAndEnd)
{
    CGuardedText guard;
    ASSERT_TRUE(guard.Ready());
    // A fixed seed makes any failing text reproducible.
    std::mt19937 rng(20240611);
    // Quote and slash appear more than once to weight them; sizeof minus one leaves out the
    // terminator.
    const char alphabet[] = "/\"\"//PDOMF019 \t\n\r\\xHWND";
    for (int n = 0; n < 20000; ++n) {
        std::string text(rng() % 120, ' ');
        for (char& ch : text)
            ch = (rng() % 8 == 0) ? static_cast<char>(1 + rng() % 255) : alphabet[rng() % (sizeof(alphabet) - 1)];
        const char* pszText = guard.Place(text);
        CSwitchScanner scanner(pszText);
        SwitchSpan span;
        int nFound = 0;
        char szName[80];
        char szValue[260];
        while (scanner.FindNext(&span)) {
            // Every switch starts at a slash, so finding more than the text has characters means
            // the scanner is looping.
            ASSERT_LE(++nFound, static_cast<int>(text.size())) << "more switches than slashes: " << text;
            int nResult = scanner.CopySwitch(&span, szName, sizeof(szName), szValue, sizeof(szValue));
            // A switch that does not fit the buffers is skipped, and scanning goes on past it.
            if (nResult < 0)
                continue;
            ASSERT_EQ(static_cast<size_t>(nResult), strlen(szValue)) << text;
            ASSERT_LE(span.nValueStart + span.nValueLen, static_cast<int>(text.size())) << text;
            // A name ends at a digit, quote, slash or blank, so none can appear in it.
            ASSERT_EQ(nullptr, strpbrk(szName, "0123456789\"/ \t\r\n")) << text;
        }
    }
}
